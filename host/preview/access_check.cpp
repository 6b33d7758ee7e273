/*
 * Makes the token of a run and decides whether a request's token and Host header match. The
 * functions keep no state: the caller holds the token and hands it back for each comparison.
 */
#include "host/preview/access_check.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace horizel::host {

std::string newAccessToken() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may return fewer bytes than asked, so each turn resumes at bytes + got until all
    // 16 are filled.
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw std::runtime_error(std::string("cannot read the random source: ") +
                               std::strerror(errno));
    got += size_t(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xa7 becomes "a7".
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return token;
}

bool tokenMatches(const std::string &given, const std::string &token) {
  if (given.size() != token.size()) return false;
  // Gathers the differing bits of all positions, with no early exit; one mismatch anywhere leaves
  // it nonzero.
  unsigned char differ = 0;
  for (size_t i = 0; i < token.size(); ++i)
    differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  return differ == 0;
}

bool hostHeaderAllowed(const std::string &host, int port) {
  // Port 8080 gives ":8080", so a bare "localhost" does not match.
  const std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

}  // namespace horizel::host
