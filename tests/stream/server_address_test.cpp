#include "host/stream/server_address.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerUrl, TakesTheUrlApart) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* mount;
        const char* user;
    } cases[] = {
        {"http://127.0.0.1:8123/live.mp3", "127.0.0.1", 8123, "/live.mp3", "source"},
        {"radio.example:80/a/b", "radio.example", 80, "/a/b", "source"},
        {"http://host/stream", "host", 8000, "/stream", "source"},
        {"http://dj@host:9000/x", "host", 9000, "/x", "dj"},
    };
    for (const Case& c : cases) {
        ServerAddress a;
        std::string why;
        ASSERT_TRUE(parseServerUrl(c.url, &a, &why)) << c.url << ": " << why;
        EXPECT_EQ(c.host, a.host) << c.url;
        EXPECT_EQ(c.port, a.port) << c.url;
        EXPECT_EQ(c.mount, a.mount) << c.url;
        EXPECT_EQ(c.user, a.user) << c.url;
    }
    ServerAddress a;
    std::string why;
    ASSERT_TRUE(parseServerUrl("http://h:1/m", &a, &why));
    EXPECT_EQ("http://h:1/m", serverUrlText(a));
}

TEST(ServerUrl, RefusesWhatItCannotUseAndNeverEchoesAPassword) {
    struct Case {
        const char* url;
        const char* says;
    } cases[] = {
        {"https://host:8000/live", "only http://"},
        {"http://source:secret@host:8000/live", "--password-file"},
        {"http://host:0/live", "port"},
        {"http://host:65536/live", "port"},
        {"http://host:80x/live", "port"},
        {"http://host:8000", "mount"},
        {"http://host:8000/", "mount"},
        {"http://host:8000/a b", "mount"},
        {"http://host:8000/a?b", "mount"},
        {"http://:8000/live", "host"},
        {"http://ho st:8000/live", "host"},
        {"http://@host/live", "user"},
        {"", "host"},
    };
    for (const Case& c : cases) {
        ServerAddress a;
        std::string why;
        EXPECT_FALSE(parseServerUrl(c.url, &a, &why)) << c.url;
        EXPECT_NE(std::string::npos, why.find(c.says)) << c.url << ": " << why;
        EXPECT_EQ(std::string::npos, why.find("secret")) << why;
    }
}

TEST(PasswordFile, TakesTheFirstLineOnly) {
    struct Case {
        std::string text;
        bool ok;
        const char* password;
    } cases[] = {
        {"hackme\n", true, "hackme"},
        {"hack me\r\nsecond line\n", true, "hack me"},
        {"no line end", true, "no line end"},
        {"\nhackme\n", false, ""},
        {"", false, ""},
        {std::string("ab\x01" "cd\n"), false, ""},
        {std::string(5000, 'x'), false, ""},
    };
    for (const Case& c : cases) {
        std::string password, why;
        EXPECT_EQ(c.ok, passwordFromText(c.text, &password, &why)) << c.text.substr(0, 20);
        if (c.ok) EXPECT_EQ(c.password, password);
        else EXPECT_EQ(std::string::npos, why.find("ab")) << why;  // no part of the file in the message
    }
}

TEST(HttpStatus, ReadsOnlyAPlainFirstLineWithinItsBound) {
    struct Case {
        std::string bytes;
        const char* line;
    } cases[] = {
        {"HTTP/1.0 401 Authentication Required\r\nWWW-Authenticate: x\r\n", "HTTP/1.0 401 Authentication Required"},
        {"HTTP/1.1 403 Mountpoint in use\n", "HTTP/1.1 403 Mountpoint in use"},
        {"HTTP/1.0 200", "HTTP/1.0 200"},
        {"ICY 200 OK\r\n", ""},
        {"HTTP/1.0\x01 401\r\n", ""},
        {"HTTP/1.0 401 " + std::string(300, 'a'), nullptr},  // cut at 200 characters
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string want = c.line ? c.line : c.bytes.substr(0, 200);
        EXPECT_EQ(want, httpStatusLine(c.bytes.data(), c.bytes.size())) << c.bytes.substr(0, 30);
    }
}

}  // namespace

#include "host/stream/login_probe.h"

namespace {

TEST(BasicCredentials, EncodesUserAndPasswordAsBase64) {
    struct Case {
        const char *user, *password, *encoded;
    } cases[] = {
        {"Aladdin", "open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {"source", "", "c291cmNlOg=="},
        {"s", "ab", "czphYg=="},
        {"s", "\xff\xfe", "czr//g=="},
    };
    for (const Case& c : cases) EXPECT_EQ(c.encoded, basicCredentials(c.user, c.password)) << c.user;
}

}  // namespace
