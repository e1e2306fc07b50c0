// The little JSON the control server writes: strings escaped, numbers that
// read back the same in a browser.
#pragma once
#include <string>

// A UTF-8 text as a JSON string, quotes included. Bytes that are not valid
// UTF-8 become U+FFFD, so the answer always parses.
void appendJsonString(std::string* out, const std::string& utf8);
void appendJsonNumber(std::string* out, double value);
std::string jsonError(const std::string& sentence);
