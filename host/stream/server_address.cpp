/*
 * Cuts a server URL, a password file's text and an HTTP answer into checked values, or refuses
 * them. The URL and password parsers write their result only once every check has passed, so on
 * failure the caller's value is unchanged and whyNot holds the reason. The status line comes with
 * no reason: a bad one is simply returned empty.
 */
#include "host/stream/server_address.h"

#include <cstdlib>

namespace {

bool allDigits(const std::string& text) {
    // Five digits hold any port and keep strtol far from overflow; 99999 passes here and falls to
    // the range check.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Host names and IPv4 addresses; no spaces, controls or URL punctuation.
bool plainHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (unsigned char c : host)
        if (c <= ' ' || c >= 127 || std::string("/?#@:[]\\\"'").find(char(c)) != std::string::npos) return false;
    return true;
}

bool plainMount(const std::string& mount) {
    if (mount.size() < 2 || mount.size() > 200 || mount[0] != '/') return false;
    for (unsigned char c : mount)
        if (c <= ' ' || c >= 127 || c == '?' || c == '#' || c == '%' || c == '\\') return false;
    return true;
}

}  // namespace

// Cuts from the outside in: the scheme, the mount from the first '/', the user up to the last '@',
// then the port after the first ':'. So dj@radio:8100/live.mp3 gives user dj, host radio, port
// 8100 and mount /live.mp3. Without a user or a port, the defaults in ServerAddress stay.
bool parseServerUrl(const std::string& url, ServerAddress* address, std::string* whyNot) {
    std::string rest = url;
    if (rest.compare(0, 7, "http://") == 0) {
        rest.erase(0, 7);
    } else if (rest.find("://") != std::string::npos) {
        *whyNot = "--server: only http:// servers are supported (" + url.substr(0, url.find("://") + 3) + " given)";
        return false;
    }
    size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    std::string mount = slash == std::string::npos ? "" : rest.substr(slash);
    ServerAddress out;
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        std::string user = authority.substr(0, at);
        // Tested before plainHost, which also refuses ':', so that a password gets its own
        // message.
        if (user.find(':') != std::string::npos) {
            *whyNot = "--server: the URL holds a password, which would show in the process list; give it with "
                      "--password-file instead";
            return false;
        }
        if (user.empty() || !plainHost(user)) {
            *whyNot = "--server: the user name before '@' is empty or holds characters a URL cannot carry";
            return false;
        }
        out.user = user;
        authority.erase(0, at + 1);
    }
    size_t colon = authority.find(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
        std::string port = authority.substr(colon + 1);
        // An empty or non-numeric port becomes 0, which the range check below refuses.
        long value = allDigits(port) ? std::strtol(port.c_str(), nullptr, 10) : 0;
        if (value < 1 || value > 65535) {
            *whyNot = "--server: the port must be a number from 1 to 65535";
            return false;
        }
        out.port = int(value);
    }
    if (!plainHost(out.host)) {
        *whyNot = "--server wants http://HOST:PORT/MOUNT; the host is missing or holds characters a URL cannot carry";
        return false;
    }
    if (!plainMount(mount)) {
        *whyNot = "--server wants http://HOST:PORT/MOUNT; the mount (such as /live.mp3) is missing or holds spaces, "
                  "'?', '#' or '%'";
        return false;
    }
    out.mount = mount;
    *address = out;
    return true;
}

std::string serverUrlText(const ServerAddress& address) {
    return "http://" + address.host + ":" + std::to_string(address.port) + address.mount;
}

bool passwordFromText(const std::string& text, std::string* password, std::string* whyNot) {
    if (text.size() > 4096) {
        *whyNot = "the password file is larger than 4 KiB; it should hold the password on its first line";
        return false;
    }
    size_t end = text.find_first_of("\r\n");
    std::string first = text.substr(0, end);
    if (first.empty()) {
        *whyNot = "the password file's first line is empty";
        return false;
    }
    // Read as unsigned, so the bytes of UTF-8 letters, 128 and up, pass; as signed char they would
    // be negative and count as controls.
    for (unsigned char c : first)
        if (c < ' ' || c == 127) {
            *whyNot = "the password file's first line holds a control character";
            return false;
        }
    *password = first;
    return true;
}

std::string httpStatusLine(const char* bytes, size_t size) {
    std::string line;
    for (size_t i = 0; i < size && i < 200; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' || c == '\n') break;
        // One unprintable byte voids the whole line, while reaching 200 bytes or the end of the
        // data merely cuts it.
        if (c < ' ' || c >= 127) return "";
        line += char(c);
    }
    if (line.compare(0, 5, "HTTP/") != 0 || line.find(' ') == std::string::npos) return "";
    return line;
}
