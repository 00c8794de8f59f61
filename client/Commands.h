#pragma once

#include <optional>
#include <string>
#include <vector>

// The commands guestwatchd answers, with their arguments, as the switch CLI's grammar would hold them:
// for the help, for a usage line when a command's form is wrong, and for what to say when the agent had
// nothing for a well-formed one.
namespace Client {

struct CommandForm {
  char const* syntax;  // the words and the arguments
  char const* what;    // what it answers
};

// Every command, in the order the help lists them.
std::vector<CommandForm> const& commandForms();

// The list of commands as the help and the refusal of an unknown command print it.
std::string commandList();

enum class Family { showAll, debug, interface, vm, vxlanPool, vxlanVm, dump, other };

struct CommandCheck {
  Family family = Family::other;
  std::string wrongForm;  // empty when the form is right (or unknown here): else what is wrong
  std::string usage;      // the usage of the command's family
};

// Sorts the words into their command and checks their form.
CommandCheck checkCommand(std::vector<std::string> const& words);

// What to tell when the agent answered nothing to these (well-formed) words.
std::string nothingFor(Family family, std::vector<std::string> const& words);

}  // namespace Client
