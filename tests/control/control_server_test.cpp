// The control server over real sockets: the page, the reads, commands
// handed to the UI thread and its answers, and every refusal.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "host/control/control_server.h"
#include "host/control/media_path.h"
#include "host/control/page_files.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Each test starts a real server through Served, sends it HTTP requests with a client and checks
// status, headers and body. An accepted command travels from the request to takeCommand() on
// Served's own thread, which records it in `seen` and sends back a 200 through answer(). Since
// `seen` has no lock, a test calls stopUi() before reading it. Tables of cases cover the accepted
// and refused requests, and the media folder test builds a small tree of files and links on disk.
std::string same(const std::string& text) { return text; }
// Conversion passes the bytes through unchanged and never fails, so a test can compare command
// text byte for byte with what the client sent.
bool sameBack(const std::string& utf8, std::string* text) {
    *text = utf8;
    return true;
}

// A server on a free loopback port with a UI thread that answers every
// command with what it was, as the desk would after carrying it out.
struct Served {
    ControlServer server;
    // Atomic because the test's thread clears it while the UI thread polls it.
    std::atomic<bool> running{true};
    std::thread ui;
    std::vector<ControlCommand> seen;  // UI thread only until stopUi()

    explicit Served(ControlSettings settings = {}) {
        std::string whyNot;
        settings.address.host = "127.0.0.1";
        // With no port asked for, loopback follows the token: true without one, false with one. A
        // caller that names a port keeps its own loopback setting.
        if (settings.address.port == 0) settings.address.loopback = settings.token.empty();
        settings.toUtf8 = same;
        settings.fromUtf8 = sameBack;
        // Zero counts as unset here, so a test can pass a short timeout of its own, such as 200
        // ms.
        if (!settings.commandTimeoutMs) settings.commandTimeoutMs = 5000;
        EXPECT_TRUE(server.start(settings, &whyNot)) << whyNot;
        auto view = std::make_shared<ControlView>();
        view->version = 7;
        // Published before the constructor returns, so a test's first state read already finds
        // version 7.
        server.publish(view);
        // Started last in the constructor body, when all the members the thread uses exist and the
        // server has been started.
        ui = std::thread([this] {
            while (running) {
                ControlCommand c;
                uint64_t ticket;
                if (!server.takeCommand(&c, &ticket)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                // Recorded before the answer goes out, so once a client has its 200 the command is
                // already in `seen`.
                seen.push_back(c);
                server.answer(ticket, {200, "{\"done\":\"" + c.action + "\"}"});
            }
        });
    }
    ~Served() {
        // The thread uses the server and `seen`, so it is joined before either goes away.
        // Destroying a std::thread that is still joinable would also end the program.
        stopUi();
        server.stop();
    }
    // Ends the UI thread: `seen` may be read, and commands are no longer taken.
    void stopUi() {
        running = false;
        // The joinable() check lets a test stop the thread early and the destructor call this
        // again. The join also makes the thread's writes to `seen` visible to the caller.
        if (ui.joinable()) ui.join();
    }
    httplib::Client client() {
        httplib::Client c("127.0.0.1", server.port());
        // Ten seconds is longer than the default command timeout of 5000 ms, so a command nobody
        // answers ends in the server's reply and not in a client timeout.
        c.set_read_timeout(10, 0);
        return c;
    }
};

httplib::Result post(httplib::Client& c, const std::string& path, const std::string& body,
                     const httplib::Headers& headers = {}) {
    return c.Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
}

TEST(ControlServer, ServesThePageWithItsGuards) {
    Served s;
    auto c = s.client();
    for (int i = 0; i < kPageFileCount; ++i) {
        auto res = c.Get(kPageFiles[i].path);
        ASSERT_TRUE(res) << kPageFiles[i].path;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body.size(), kPageFiles[i].size);
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "default-src 'self'; frame-ancestors 'none'");
    }
    auto state = c.Get("/api/state");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
    EXPECT_EQ(state->get_header_value("Cache-Control"), "no-store");
    // rfind with position 0 matches only at the start of the body, so this is a prefix test; the 7
    // is the version Served published.
    EXPECT_EQ(state->body.rfind("{\"version\":7,", 0), 0u) << state->body;
    EXPECT_TRUE(s.server.watched());
}

TEST(ControlServer, CommandsReachTheUiThreadAndItsAnswerComesBack) {
    Served s;
    auto c = s.client();
    struct Case {
        const char* path;
        const char* body;
    } cases[] = {
        {"/api/skip", ""},
        {"/api/selection", "action=next&items=3,17,18&version=7"},
        {"/api/order", "how=random"},
        {"/api/filter", "text=Caf%C3%A9+%22two+words%22"},
        {"/api/param", "name=IDint&value=12.5"},
    };
    for (const Case& k : cases) {
        auto res = post(c, k.path, k.body);
        ASSERT_TRUE(res) << k.path;
        EXPECT_EQ(res->status, 200) << k.path << " " << res->body;
    }
    s.stopUi();
    // An ASSERT, since the lines below index `seen` up to 4.
    ASSERT_EQ(s.seen.size(), 5u);
    EXPECT_EQ(s.seen[0].kind, ControlCommand::Kind::skip);
    EXPECT_EQ(s.seen[1].action, "next");
    // The list "3,17,18" arrives as three integers in the order sent.
    EXPECT_EQ(s.seen[1].items, (std::vector<int32_t>{3, 17, 18}));
    EXPECT_EQ(s.seen[1].version, 7);
    EXPECT_EQ(s.seen[2].action, "random");
    // Form decoding turns %C3%A9 into the two UTF-8 bytes of the accented letter, "+" into a space
    // and %22 into a quote.
    EXPECT_EQ(s.seen[3].text, "Caf\xc3\xa9 \"two words\"");
    // For a parameter the name travels in `action` and the value in `text`, still as the
    // characters sent.
    EXPECT_EQ(s.seen[4].action, "IDint");
    EXPECT_EQ(s.seen[4].text, "12.5");
}

TEST(ControlServer, RefusesWhatIsNotACommandOfThisPage) {
    Served s;
    auto c = s.client();
    struct Case {
        const char* method;
        const char* path;
        const char* body;
        // Rows that set Host or Origin expect 403 for requests that are otherwise accepted, so the
        // header alone decides.
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"POST", "/api/selection", "action=play&items=1&version=7", {}, 400},
        {"POST", "/api/selection", "action=next&items=&version=7", {}, 400},
        {"POST", "/api/selection", "action=next&items=1,-2&version=7", {}, 400},
        {"POST", "/api/selection", "action=next&items=1", {}, 400},
        {"POST", "/api/order", "how=shuffle", {}, 400},
        {"POST", "/api/param", "name=Xfade&value=5", {}, 400},
        {"POST", "/api/param", "name=IDint&value=ten", {}, 400},
        {"POST", "/api/param", "name=IDint&value=", {}, 400},
        {"POST", "/api/add", "path=a.wav", {}, 404},  // no media folder
        {"GET", "/api/media", "", {}, 404},
        {"POST", "/api/clear", "", {}, 404},          // not offered: it asks in a message box
        {"POST", "/api/skip", "", {{"Host", "evil.example:80"}}, 403},
        {"GET", "/api/state", "", {{"Host", "rebound.example"}}, 403},
        {"POST", "/api/skip", "", {{"Origin", "http://evil.example"}}, 403},
        {"GET", "/api/rows", "", {}, 200},
        {"GET", "/api/rows?from=x", "", {}, 400},
        {"GET", "/nothing", "", {}, 404},
        {"DELETE", "/api/skip", "", {}, 405},
        {"POST", "/api/filter", "", {}, 200},
    };
    for (const Case& k : cases) {
        // Any method other than GET and POST is sent as DELETE.
        httplib::Result res = std::string(k.method) == "GET"    ? c.Get(k.path, k.headers)
                              : std::string(k.method) == "POST" ? post(c, k.path, k.body, k.headers)
                                                                : c.Delete(k.path, k.headers);
        // A result is false only when no HTTP response came back; a refusal is still a result,
        // with its status.
        ASSERT_TRUE(res) << k.path;
        EXPECT_EQ(res->status, k.status) << k.method << " " << k.path << " " << k.body << " -> " << res->body;
        // A refusal must also explain itself: its body starts as a JSON object with an "error"
        // text.
        if (k.status != 200) {
            EXPECT_EQ(res->body.rfind("{\"error\":\"", 0), 0u) << res->body;
        }
    }
    // 70 * 1024 is 71680 characters, 71685 bytes with "text=" in front, and the expected answer is
    // 413.
    std::string longText(70 * 1024, 'a');
    auto res = post(c, "/api/filter", "text=" + longText);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
}

TEST(ControlServer, WithATokenEveryRequestCarriesIt) {
    ControlSettings settings;
    settings.token = "0123456789abcdef";
    Served s(settings);
    auto c = s.client();
    EXPECT_EQ(c.Get("/")->status, 200);  // the page itself asks for the token
    EXPECT_EQ(c.Get("/api/state")->status, 403);
    // This token has the right length and differs only in its last character, so a check of the
    // length or the first part would not be enough.
    EXPECT_EQ(post(c, "/api/skip", "", {{"X-Sembro-Token", "0123456789abcdeX"}})->status, 403);
    EXPECT_EQ(post(c, "/api/skip", "token=0123456789abcdef")->status, 403);  // not from the body
    EXPECT_EQ(c.Get("/api/state?token=0123456789abcdef")->status, 403);      // nor from the address
    EXPECT_EQ(c.Get("/api/state", {{"X-Sembro-Token", "0123456789abcdef"}})->status, 200);
    EXPECT_EQ(post(c, "/api/skip", "", {{"X-Sembro-Token", "0123456789abcdef"}})->status, 200);
}

TEST(ControlServer, AUiThreadThatDoesNotAnswerGivesAClearError) {
    ControlSettings settings;
    settings.commandTimeoutMs = 200;
    Served s(settings);
    // With the thread gone nobody takes the command, so the post waits out the 200 ms and gets
    // 503.
    s.stopUi();
    auto c = s.client();
    auto res = post(c, "/api/skip", "");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    ControlCommand left;
    uint64_t ticket;
    EXPECT_FALSE(s.server.takeCommand(&left, &ticket));  // given up: not carried out later
}

TEST(ControlServer, APortInUseIsSaid) {
    Served s;
    ControlServer second;
    ControlSettings settings;
    settings.address.host = "127.0.0.1";
    // The first server listens on a port that was free when it started; port() tells which, and
    // the second server asks for the same one.
    settings.address.port = s.server.port();
    std::string whyNot;
    EXPECT_FALSE(second.start(settings, &whyNot));
    // The port differs from run to run, so only the text up to the colon is compared.
    EXPECT_NE(whyNot.find("cannot listen on 127.0.0.1:"), std::string::npos) << whyNot;
}

#ifndef _WIN32
// Adds name files under the media folder only, links that stay inside it included.
TEST(ControlServer, AddsOnlyUnderTheMediaFolder) {
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array.
    char made[] = "/tmp/control-media-XXXXXX";
    ASSERT_TRUE(mkdtemp(made));
    std::string root = std::string(made) + "/media", outside = std::string(made) + "/outside";
    // Under media there are jingles/a.wav and three links: "inside" leads to jingles, "away" and
    // "file-away.wav" lead to the outside folder next to media.
    ASSERT_EQ(system(("mkdir -p '" + root + "/jingles' '" + outside + "' && touch '" + root + "/jingles/a.wav' '" +
                      outside + "/secret.wav' && ln -s ../outside '" + root + "/away' && ln -s '" + outside +
                      "/secret.wav' '" + root + "/file-away.wav' && ln -s jingles '" + root + "/inside'")
                         .c_str()),
              0);
    ControlSettings settings;
    settings.mediaRoot = root;
    Served s(settings);
    auto c = s.client();
    struct Case {
        const char* path;
        int status;
    } cases[] = {
        {"path=jingles/a.wav", 200}, {"path=jingles", 200},       {"path=", 200},
        {"path=inside/a.wav", 200},  {"path=away/secret.wav", 403}, {"path=file-away.wav", 403},
        {"path=../outside", 403},    {"path=%2Fetc%2Fpasswd", 403}, {"path=missing.wav", 403},
    };
    for (const Case& k : cases) {
        auto res = post(c, "/api/add", k.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, k.status) << k.path << " -> " << res->body;
    }
    auto listing = c.Get("/api/media?dir=jingles");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->body, "{\"dir\":\"jingles\",\"entries\":[{\"name\":\"a.wav\",\"folder\":false}]}");
    // Listing through a link that leads outside answers 404, while adding through it answers 403.
    EXPECT_EQ(c.Get("/api/media?dir=away")->status, 404);
    s.stopUi();
    // Four rows expect 200, and only those reach the UI thread; the five refused ones leave
    // nothing in `seen`.
    ASSERT_EQ(s.seen.size(), 4u);
    EXPECT_EQ(s.seen[0].text, root + "/jingles/a.wav");
    // The third row sent an empty path, which stands for the media folder itself.
    EXPECT_EQ(s.seen[2].text, root);
    EXPECT_EQ(system(("rm -rf '" + std::string(made) + "'").c_str()), 0);
}
#endif

}  // namespace
