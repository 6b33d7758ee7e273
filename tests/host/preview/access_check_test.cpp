// Who may use the preview server: the Host headers it takes, the token's form and its
// comparison.
#include "host/preview/access_check.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace horizel::host {
namespace {

TEST(AccessCheck, HostHeaderNamesTheServerByItsLoopbackNameAndPort) {
  struct Case {
    const char *host;
    bool allowed;
  };
  const Case cases[] = {
      {"127.0.0.1:8421", true},
      {"localhost:8421", true},
      {"127.0.0.1", false},
      {"localhost", false},  // no port: not what a browser sends
      {"127.0.0.1:8422", false},
      {"localhost:84210", false},
      {"evil.example:8421", false},
      {"127.0.0.1.evil.example:8421", false},
      {"LOCALHOST:8421", false},
      {"[::1]:8421", false},  // the server is not on ::1
      {"", false},
      {"127.0.0.1:8421 ", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(hostHeaderAllowed(cases[i].host, 8421), cases[i].allowed)
        << "case " << i << ": \"" << cases[i].host << "\"";
}

TEST(AccessCheck, TokensAreNewHexadecimalAndComparedWhole) {
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) {
    const std::string token = newAccessToken();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_TRUE(seen.insert(token).second) << "the same token twice: " << token;
  }
  const std::string token = *seen.begin();
  EXPECT_TRUE(tokenMatches(token, token));
  EXPECT_FALSE(tokenMatches("", token));
  EXPECT_FALSE(tokenMatches(token.substr(0, 31), token));
  EXPECT_FALSE(tokenMatches(token + "0", token));
  std::string last = token;
  last.back() = last.back() == '0' ? '1' : '0';
  EXPECT_FALSE(tokenMatches(last, token));
}

}  // namespace
}  // namespace horizel::host
