#include "usage_check.h"

#include <algorithm>
#include <cctype>

#include "nearest_name.h"

namespace horizel::app {

namespace {

std::string inQuotes(const std::string &word) {
  return "\"" + word + "\"";
}

// "a, b and c" (or "a, b or c").
std::string listed(const std::vector<std::string> &names, const std::string &last) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " " + last + " " : ", ") + names[i];
  return text;
}

std::vector<std::string> commandNames(const CLI::App &app) {
  std::vector<std::string> names;
  for (const CLI::App *command : app.get_subcommands([](const CLI::App *) { return true; }))
    names.push_back(command->get_name());
  return names;
}

// Every spelling of the command's options: "--width", "-o", "--output", ...
std::vector<std::string> optionNames(const CLI::App &command) {
  std::vector<std::string> names;
  for (const CLI::Option *option : command.get_options()) {
    for (const std::string &name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string &name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

// A word the parser reads as an option's name, not as a value: "-q", "--width", not "-" or
// "-5".
bool looksLikeOption(const std::string &word) {
  return word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1])) &&
         word[1] != '.';
}

bool asksForHelpOrVersion(const CLI::App &command, const CLI::Option *option) {
  return option == command.get_help_ptr() || option == command.get_version_ptr();
}

std::string helpCommand(const CLI::App &command) {
  return command.get_parent() ? "horizel " + command.get_name() + " --help" : "horizel --help";
}

std::string unknownOption(const CLI::App &command, const std::string &word,
                          const std::string &where) {
  std::string message = "unknown option " + inQuotes(word) + where;
  if (std::string near = nearestName(word, optionNames(command)); !near.empty())
    return message + "; did you mean " + inQuotes(near) + "?";
  return message + "; \"" + helpCommand(command) + "\" lists the options";
}

std::string missingValues(const CLI::Option *option, int needed, int given) {
  const std::string name = option->get_name();
  const std::string form =
      option->get_option_text().empty() ? std::string() : " (" + option->get_option_text() + ")";
  if (needed == 1) return name + " needs a value" + form;
  return name + " needs " + std::to_string(needed) + " values" + form + ", got " +
         std::to_string(given);
}

// How many words the command's positional arguments take at most.
size_t positionalRoom(const CLI::App &command) {
  size_t room = 0;
  for (const CLI::Option *option : command.get_options())
    if (option->get_positional()) room += size_t(std::max(0, option->get_items_expected_max()));
  return room;
}

// Checks the words from `at` on, read by `command`; the first word that is not an option
// is the name of a subcommand when the command has subcommands.
std::string problemIn(const CLI::App &command, const std::vector<std::string> &words, size_t at) {
  const std::vector<std::string> commands = commandNames(command);
  size_t positionals = 0;
  bool onlyPositionals = false;
  for (size_t i = at; i < words.size(); ++i) {
    const std::string &word = words[i];
    const bool optionLike = !onlyPositionals && word.size() > 1 && word[0] == '-';
    if (!optionLike) {
      if (!onlyPositionals && word == "--") {
        onlyPositionals = true;
        continue;
      }
      if (!commands.empty()) {
        const CLI::App *sub = nullptr;
        for (const CLI::App *c : command.get_subcommands([](const CLI::App *) { return true; }))
          if (c->check_name(word)) sub = c;
        if (sub) return problemIn(*sub, words, i + 1);
        std::string message = "unknown command " + inQuotes(word);
        if (std::string near = nearestName(word, commands); !near.empty())
          return message + "; did you mean " + inQuotes(near) + "?";
        return message + "; the commands are " + listed(commands, "and");
      }
      if (++positionals > positionalRoom(command))
        return "unexpected argument " + inQuotes(word) + "; \"" + helpCommand(command) +
               "\" says what it takes";
      continue;
    }
    if (word == "--") {
      onlyPositionals = true;
      continue;
    }
    // "--name", "--name=value", "-x", "-xvalue", "-qx" (flags together).
    const bool isLong = word.compare(0, 2, "--") == 0;
    std::vector<std::string> shorts;
    std::string name = word, attached;
    if (isLong) {
      if (const size_t equals = word.find('='); equals != std::string::npos) {
        name = word.substr(0, equals);
        attached = word.substr(equals + 1);
      }
    } else {
      name = word.substr(0, 2);
      attached = word.substr(2);
    }
    for (;;) {
      const CLI::Option *option = command.get_option_no_throw(name);
      if (!option || option->get_positional()) {
        // A short option after flags joined to it is named alone: "-x" in "-qx".
        const bool joined = !isLong && word.compare(0, 2, name) != 0;
        return unknownOption(command, isLong || !joined ? (isLong ? name : word) : name,
                             joined ? " (in " + inQuotes(word) + ")" : "");
      }
      if (asksForHelpOrVersion(command, option)) return {};
      if (option->get_items_expected_max() == 0) {  // a flag: what follows a short one is another
        if (isLong || attached.empty()) break;
        name = "-" + attached.substr(0, 1);
        attached = attached.substr(1);
        continue;
      }
      // A value joined to the name ("--width=8", "-oout.png") is the first of them. One value
      // is taken whatever it looks like ("--time -1"); of several, the parser stops at an
      // option.
      const int wanted = option->get_items_expected_min(), given = attached.empty() ? 0 : 1;
      const int needed = wanted - given;
      int available = 0;
      while (available < needed && i + 1 + size_t(available) < words.size() &&
             (needed == 1 || !looksLikeOption(words[i + 1 + size_t(available)])))
        ++available;
      if (available < needed) return missingValues(option, wanted, given + available);
      i += size_t(std::max(needed, 0));
      // An optional value ("--save [FILE]") is the next word when that is not an option.
      if (wanted == 0 && given == 0 && i + 1 < words.size() && !looksLikeOption(words[i + 1]))
        ++i;
      break;
    }
  }
  if (!command.get_parent()) {
    if (commands.empty()) return {};
    return "a command is needed: " + listed(commands, "or") + "; \"horizel --help\" says more";
  }
  return {};
}

}  // namespace

std::string usageProblem(const CLI::App &app, const std::vector<std::string> &words) {
  return problemIn(app, words, 0);
}

std::vector<std::string> withHelpCommandRead(std::vector<std::string> words) {
  if (words.empty() || words[0] != "help") return words;
  if (words.size() == 1) return {"--help"};
  return {words[1], "--help"};
}

}  // namespace horizel::app
