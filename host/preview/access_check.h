// Who may use the preview server: a request must carry the token made for this run, and
// name the server by its loopback address or "localhost" with its port in its Host header,
// so that a page of another site, even one whose name a DNS answer points at 127.0.0.1,
// cannot reach it.
#pragma once

#include <string>

namespace horizel::host {

// A new token from the kernel's random source: 32 hexadecimal digits (128 bits). Throws
// std::runtime_error when the source cannot be read.
std::string newAccessToken();

// True when `given` is `token`, compared in a time that does not depend on where they differ.
bool tokenMatches(const std::string &given, const std::string &token);

// True when `host` (a Host header) is "127.0.0.1:PORT" or "localhost:PORT" for `port`.
bool hostHeaderAllowed(const std::string &host, int port);

}  // namespace horizel::host
