#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "commands.h"

namespace horizel::app {

CLI::Validator nonEmptyValue() {
  return CLI::Validator(
      [](std::string &text) -> std::string { return text.empty() ? "empty value" : ""; }, "");
}

CLI::Validator wholeNumberIn(int low, int high) {
  const std::string limits = std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [low, high, limits](std::string &text) -> std::string {
        const char *first = text.c_str(), *last = first + text.size();
        if (first != last && *first == '+') ++first;
        long long value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // One wording, as the scene's settings say it, for a value of any other form and for
        // one out of range.
        if (first == last || end != last || error != std::errc() || value < low || value > high)
          return "expected a whole number from " + limits + ", got " + text;
        // Written back in plain decimal: the parser would read "010" as octal.
        text = std::to_string(value);
        return {};
      },
      "");
}

CLI::Validator finiteNumber() {
  return CLI::Validator(
      [](std::string &text) -> std::string {
        char *end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size())
          return "expected a number, got " + text;
        return std::isfinite(value) ? "" : "expected a finite number, got " + text;
      },
      "");
}

}  // namespace horizel::app
