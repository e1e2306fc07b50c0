// Where the stream goes and who it logs in as: the server's URL taken
// apart, the password read from its file, and the first line of an HTTP
// answer, all checked with bounds.
#pragma once
#include <string>

struct ServerAddress {
    std::string host;
    int port = 8000;
    std::string mount;  // starts with '/'
    std::string user = "source";
};

// "http://HOST[:PORT]/MOUNT" or "HOST[:PORT]/MOUNT", with an optional
// "USER@" before the host. A password in the URL is refused: it would show
// in the process list. False with the reason otherwise.
bool parseServerUrl(const std::string& url, ServerAddress* address, std::string* whyNot);

// "http://host:port/mount", for messages (never with a password).
std::string serverUrlText(const ServerAddress& address);

// The first line of a password file, without its line end; the file may be
// at most 4 KiB. False with the reason (never the password) otherwise.
bool passwordFromText(const std::string& text, std::string* password, std::string* whyNot);

// The status line of an HTTP answer ("HTTP/1.0 401 Authentication Required")
// from the first `size` bytes received: printable text only, at most 200
// characters; empty when the bytes do not start with one.
std::string httpStatusLine(const char* bytes, size_t size);
