/*
 * Turns the program's arguments into a ClientOptions and that into the line for the daemon.
 * parseClientOptions() starts from the default socket path, reads options up to the first other
 * argument, then gathers the rest as the command; the first error ends it with `error` set.
 * commandLine() relies on the checks made there, since it joins slice and words with blanks and
 * ends the line without any quoting.
 */
#include "client/ClientOptions.h"

#include <cstdlib>

#include "client/Commands.h"
#include "platform/cmdreq/CommandSocketPath.h"

namespace Client {

char const* const kClientSynopsis =
    "usage: guestwatch [--socket PATH] [--slice S] [--timeout SECONDS] [--json] COMMAND...\n"
    "       guestwatch --help | --version\n";

std::string clientUsage() {
  return std::string(kClientSynopsis) +
         "Sends COMMAND to guestwatchd and prints the answer: show guestwatch all as a table, JSON answers\n"
         "pretty-printed on a terminal. The words are joined with single blanks and sent unchanged: quote what\n"
         "the command needs quoted, e.g.\n"
         "  guestwatch show guestwatch vm '\"vm-12\"' Ethernet1 True 'Network adapter 1' vnic counters\n"
         "options:\n"
         "  --socket PATH      the daemon's socket (default: $GUESTWATCH_SOCKET, else " +
         std::string(Agent::kDefaultCommandSocketPath) +
         ")\n"
         "  --slice S          the session slice whose agent answers (default: the first enabled one)\n"
         "  --timeout SECONDS  how long to wait for the answer (default: 10)\n"
         "  --json             show guestwatch all as the agent's JSON document, byte for byte unless on a terminal\n"
         "  --help, --version\n" +
         commandList();
}

namespace {

// A day: longer waits are a typing error.
constexpr double kMaxTimeoutSeconds = 86400.0;

// strtod() stops at the first character it cannot use, so `end` must be at the terminator: "2.5"
// passes, "10s" does not. The range test is negated so that NaN, for which both comparisons are
// false, is refused too.
std::optional<double> seconds(std::string const& text) {
  char* end = nullptr;
  double const v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v >= 0 && v <= kMaxTimeoutSeconds)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<ClientOptions> parseClientOptions(std::vector<std::string> const& args, std::string& error) {
  ClientOptions options;
  options.socketPath = Agent::commandSocketPath();
  std::size_t i = 0;
  // An option after the first word belongs to the command: in `dump --json` the second word is
  // sent.
  for (; i < args.size() && args[i].starts_with("-"); ++i) {
    std::string const& option = args[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option == "-h" || option == "--help" || option == "--version") {
      (option == "--version" ? options.version : options.help) = true;
      return options;
    }
    if (option == "--json") {
      options.json = true;
      continue;
    }
    if (option != "--socket" && option != "--slice" && option != "--timeout") {
      error = "unknown option " + option;
      return std::nullopt;
    }
    // Steps onto the value, whatever it starts with: "--timeout -1" hands "-1" to seconds()
    // instead of reading it as an option.
    if (++i == args.size()) {
      error = option + " needs a value";
      return std::nullopt;
    }
    if (option == "--socket") {
      options.socketPath = args[i];
    } else if (option == "--slice") {
      // The slice becomes one word of a blank-separated line, so a blank would shift the command's
      // words and a newline would end the line early.
      if (args[i].empty() || args[i].find_first_of(" \n") != std::string::npos) {
        error = "bad --slice value " + args[i];
        return std::nullopt;
      }
      options.slice = args[i];
    } else if (auto const t = seconds(args[i])) {
      options.timeoutSeconds = *t;
    } else {
      error = "bad --timeout value " + args[i];
      return std::nullopt;
    }
  }
  for (; i < args.size(); ++i) {
    if (args[i].find('\n') != std::string::npos) {
      error = "a command word cannot hold a newline";
      return std::nullopt;
    }
    options.command += (options.command.empty() ? "" : " ") + args[i];
    options.words.push_back(args[i]);
  }
  // Also reached when the only word is an empty one.
  if (options.command.empty()) {
    error = "no command given";
    return std::nullopt;
  }
  return options;
}

std::string commandLine(ClientOptions const& options) {
  return (options.slice.empty() ? "" : "slice " + options.slice + " ") + options.command + "\n";
}

}  // namespace Client
