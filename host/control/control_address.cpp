/*
 * Takes HOST:PORT apart and later compares Host headers with the result. parseControlAddress
 * splits at the last colon, checks the port, then the host, and fills address only when both pass.
 * It writes whyNot on failure without testing the pointer, so a caller must supply a string.
 */
#include "host/control/control_address.h"

#include <cstdlib>

namespace {

bool parsePort(const std::string& text, int* port) {
    // Five digits cannot overflow atoi; 99999 gets past here and fails the range test below.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *port = std::atoi(text.c_str());
    return *port >= 1 && *port <= 65535;
}

// Four decimal parts of 0 to 255, no leading zeros beyond a lone 0.
bool parseIpv4(const std::string& text, int* first) {
    int parts = 0;
    size_t at = 0;
    // Runs on at the very end of the text so that a trailing dot is caught: "1.2.3." yields an
    // empty fourth part and fails.
    while (at <= text.size()) {
        size_t end = text.find('.', at);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(at, end - at);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        int value = std::atoi(part.c_str());
        if (value > 255) return false;
        if (parts == 0) *first = value;
        ++parts;
        at = end + 1;
        if (end == text.size()) break;
    }
    return parts == 4;
}

}  // namespace

bool parseControlAddress(const std::string& text, ControlAddress* address, std::string* whyNot) {
    size_t colon = text.rfind(':');
    int port = 0, first = 0;
    if (colon == std::string::npos || !parsePort(text.substr(colon + 1), &port)) {
        *whyNot = "--control wants HOST:PORT, e.g. 127.0.0.1:8090 (a port from 1 to 65535)";
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host == "localhost") host = "127.0.0.1";
    if (!parseIpv4(host, &first)) {
        *whyNot = "--control wants a numeric IPv4 address before the port, e.g. 127.0.0.1:8090";
        return false;
    }
    address->host = host;
    address->port = port;
    address->loopback = first == 127;
    return true;
}

bool hostHeaderAllowed(const ControlAddress& address, const std::string& hostHeader) {
    std::string port = ":" + std::to_string(address.port);
    // The port must match too: on port 8090, "localhost:8090" passes and "localhost:8091" does
    // not.
    for (const char* name : {"localhost", "127.0.0.1"})
        if (hostHeader == name + port) return true;
    return hostHeader == address.host + port;
}
