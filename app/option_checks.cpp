/*
 * Supplies the check that turns an empty option value into a parse error.
 */
#include <string>

#include "commands.h"

namespace horizel::app {

CLI::Validator nonEmptyValue() {
  return CLI::Validator(
      [](std::string &text) -> std::string { return text.empty() ? "empty value" : ""; },
      "NONEMPTY");
}

}  // namespace horizel::app
