// Where the operator's page is served: --control HOST:PORT. The loopback
// address needs no token; any other address is taken only with one.
#pragma once
#include <string>

struct ControlAddress {
    std::string host;  // a numeric IPv4 address
    int port = 0;
    bool loopback = false;
};

// "127.0.0.1:8090", "localhost:8090", "192.168.1.5:8090", "0.0.0.0:8090".
bool parseControlAddress(const std::string& text, ControlAddress* address, std::string* whyNot);

// The Host header values a loopback server answers: its own address and
// port under the loopback names. A page fetched under any other name (a
// name that a foreign site made resolve to 127.0.0.1) is refused.
bool hostHeaderAllowed(const ControlAddress& address, const std::string& hostHeader);
