/*
 * Turns the command line into options plus one command, and those into the line sent to the
 * daemon. Parsing takes leading options first and joins the rest into the command; a usage error
 * stops it with a message in `error`. `commandLine` then adds the slice prefix and the final
 * newline, so parsing has to keep newlines out of both parts.
 */
#include "client/ClientOptions.h"

#include <cstdlib>

#include "platform/cmdreq/CommandSocketPath.h"

namespace Client {

char const* const kClientUsage =
    "usage: guestwatch [--socket PATH] [--slice S] [--timeout SECONDS] WORDS...\n"
    "       guestwatch [--slice S] dump PATH\n"
    "       guestwatch dump\n"
    "Sends WORDS to guestwatchd as one command and prints the answer, e.g. guestwatch show guestwatch all.\n"
    "The words are joined with single blanks and sent unchanged: quote what the command needs quoted, e.g.\n"
    "  guestwatch show guestwatch vm '\"vm-12\"' Ethernet1 True 'Network adapter 1' vnic counters\n"
    "dump PATH prints the slice's state database below PATH as JSON; dump alone, the slices and their\n"
    "processes.\n"
    "  --socket PATH      the daemon's socket (default: $GUESTWATCH_SOCKET, else /run/guestwatch/guestwatch.sock)\n"
    "  --slice S          the session slice whose agent answers (default: the first enabled one)\n"
    "  --timeout SECONDS  how long to wait for the answer (default: 10)\n";

namespace {

// A day: longer waits are a typing error.
constexpr double kMaxTimeoutSeconds = 86400.0;

std::optional<double> seconds(std::string const& text) {
  char* end = nullptr;
  double const v = std::strtod(text.c_str(), &end);
  // strtod gives 0 for empty text, stops early at "10s" and accepts "nan"; the negated range test
  // also catches NaN, which fails every comparison.
  if (text.empty() || *end != '\0' || !(v >= 0 && v <= kMaxTimeoutSeconds)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<ClientOptions> parseClientOptions(std::vector<std::string> const& args, std::string& error) {
  ClientOptions options;
  options.socketPath = Agent::commandSocketPath();
  std::size_t i = 0;
  // The first argument without a dash ends the options, so a later "--slice" is a command word.
  for (; i < args.size() && args[i].starts_with("-"); ++i) {
    std::string const& option = args[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option == "-h" || option == "--help") {
      options.help = true;
      return options;
    }
    if (option != "--socket" && option != "--slice" && option != "--timeout") {
      error = "unknown option " + option;
      return std::nullopt;
    }
    // The value is taken even if it starts with a dash: "--timeout -1" fails as a bad value, not
    // as an unknown option.
    if (++i == args.size()) {
      error = option + " needs a value";
      return std::nullopt;
    }
    if (option == "--socket") {
      options.socketPath = args[i];
    } else if (option == "--slice") {
      // A blank would split the prefix: "a b" would send "slice a b show", making "b" part of the
      // command.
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
  }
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
