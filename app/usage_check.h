// The words of a command line checked against the commands and options the parser knows,
// before it parses them, so that a mistake is said in the program's own words: an unknown
// command or option is named, with the name nearest to it when one is near enough; an
// option's missing values and a word no command takes are named too.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace horizel::app {

// Empty when the parser would take `words` (the arguments after the program's name) as they
// are, else the message, without the program's name: `unknown command "rendr"; did you mean
// "render"?`. Words after a request for help or the version are not checked, as the parser
// then reads no further.
std::string usageProblem(const CLI::App &app, const std::vector<std::string> &words);

// `horizel help` is `horizel --help`, and `horizel help COMMAND` is `horizel COMMAND --help`,
// as in other tools with commands; other words are left as they are.
std::vector<std::string> withHelpCommandRead(std::vector<std::string> words);

}  // namespace horizel::app
