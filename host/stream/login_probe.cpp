/*
 * Tries a source login on a streaming server and gives back the first line of its answer. It
 * connects to the first address that accepts, sends the headers of a PUT with the login in them,
 * reads until a line is complete and closes the connection; no audio is sent. The result is empty
 * when no connection is made or the request does not go out whole.
 */
#include "host/stream/login_probe.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using Socket = SOCKET;
// The Windows socket type is unsigned, so a failure is told by this value and not by a test for
// below zero.
constexpr Socket kNoSocket = INVALID_SOCKET;
static void closeSocket(Socket s) { closesocket(s); }
#else
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
using Socket = int;
constexpr Socket kNoSocket = -1;
static void closeSocket(Socket s) { close(s); }
#endif

#include <cstring>

// Base64 of "user:password": three bytes make one 24-bit number, written as four digits of 6 bits.
// "a:b" gives "YTpi"; a last group of one byte ends in "==", one of two bytes in "=".
std::string basicCredentials(const std::string& user, const std::string& password) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string in = user + ":" + password, out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Without the uint8_t cast a byte from 128 up could be negative and spread ones over the
        // higher bits.
        uint32_t n = uint32_t(uint8_t(in[i])) << 16;
        if (i + 1 < in.size()) n |= uint32_t(uint8_t(in[i + 1])) << 8;
        if (i + 2 < in.size()) n |= uint8_t(in[i + 2]);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < in.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

namespace {

Socket connectTo(const ServerAddress& address) {
    addrinfo hints = {}, *found = nullptr;
    // The address family stays zero, so both IPv4 and IPv6 addresses are found.
    hints.ai_socktype = SOCK_STREAM;
    std::string port = std::to_string(address.port);
    if (getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found) != 0) return kNoSocket;
    Socket s = kNoSocket;
    for (addrinfo* a = found; a && s == kNoSocket; a = a->ai_next) {
        s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == kNoSocket) continue;
#ifdef _WIN32
        // Windows takes the timeout in milliseconds, other systems as a timeval; both are 3 s.
        DWORD wait = 3000;
#else
        timeval wait = {3, 0};
#endif
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
        if (connect(s, a->ai_addr, int(a->ai_addrlen)) != 0) {
            closeSocket(s);
            // Reset so that the loop goes on to the next address and a closed socket is never
            // returned.
            s = kNoSocket;
        }
    }
    freeaddrinfo(found);
    return s;
}

}  // namespace

std::string sourceLoginAnswer(const ServerAddress& address, const std::string& password, const char* contentType) {
#ifdef _WIN32
    WSADATA wsa;
    // Nothing was started in this case, so WSACleanup is not owed; every later path reaches it.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return "";
#endif
    std::string answer;
    Socket s = connectTo(address);
    if (s != kNoSocket) {
        // Expect: 100-continue makes the server judge the login before any body.
        std::string request = "PUT " + address.mount + " HTTP/1.1\r\nHost: " + address.host + ":" +
                              std::to_string(address.port) + "\r\nAuthorization: Basic " +
                              basicCredentials(address.user, password) + "\r\nContent-Type: " + contentType +
                              "\r\nExpect: 100-continue\r\nUser-Agent: standin-host\r\n\r\n";
        if (send(s, request.data(), int(request.size()), 0) == int(request.size())) {
            char bytes[512];
            size_t got = 0;
            // Ends at a line feed, at a full buffer, or when recv reports a close, an error or the
            // timeout. Testing for a full buffer keeps the length passed to recv above zero.
            for (;;) {
                int n = recv(s, bytes + got, int(sizeof bytes - got), 0);
                if (n <= 0) break;
                got += size_t(n);
                if (got == sizeof bytes || std::memchr(bytes, '\n', got)) break;
            }
            answer = httpStatusLine(bytes, got);
        }
        closeSocket(s);
    }
#ifdef _WIN32
    WSACleanup();
#endif
    return answer;
}
