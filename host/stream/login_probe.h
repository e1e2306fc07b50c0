// libshout says only "login failed"; to name the server's own answer, the
// source request is made once more by hand and the first line of the answer
// read (at most 512 bytes, three seconds), then the connection is dropped
// before any audio is sent.
#pragma once
#include <string>

#include "host/stream/server_address.h"

// The server's status line ("HTTP/1.0 401 Authentication Required"), or
// empty when it cannot be had.
std::string sourceLoginAnswer(const ServerAddress& address, const std::string& password, const char* contentType);

// user:password in base64, as HTTP basic authentication wants it.
std::string basicCredentials(const std::string& user, const std::string& password);
