#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Client {

// Exit statuses of guestwatch.
inline constexpr int kExitOk = 0;
inline constexpr int kExitErrorAnswer = 1;  // the daemon refused the command or had nothing to show
inline constexpr int kExitUsage = 2;
inline constexpr int kExitUnreachable = 3;  // no daemon, or the connection broke
inline constexpr int kExitTimeout = 4;

inline constexpr double kDefaultTimeoutSeconds = 10.0;

struct ClientOptions {
  std::string socketPath;
  double timeoutSeconds = kDefaultTimeoutSeconds;
  std::string slice;               // empty: the daemon's default slice
  std::string command;             // the words, joined by single blanks
  std::vector<std::string> words;  // as given
  bool json = false;               // the show-all document as the agent wrote it, not rendered
  bool help = false;
  bool version = false;
};

// Options come before the words; "--" ends them. Empty with `error` set on a usage error.
std::optional<ClientOptions> parseClientOptions(std::vector<std::string> const& args, std::string& error);

// The options and every command, for --help.
std::string clientUsage();
// The short form, after a usage error.
extern char const* const kClientSynopsis;

// What goes to the daemon: the words, addressed to the slice when one is given.
std::string commandLine(ClientOptions const& options);

}  // namespace Client
