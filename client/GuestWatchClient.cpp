#include "client/GuestWatchClient.h"

#include <jansson.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "client/ClientOptions.h"
#include "client/Commands.h"
#include "client/ShowAllView.h"
#include "platform/cmdreq/UnixSocket.h"
#include "platform/orb/JsonOwner.h"

namespace Client {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kUnknownCommand = "% Unknown command";

#ifdef GW_VERSION
constexpr char const* kVersion = GW_VERSION;
#else
constexpr char const* kVersion = "unknown";
#endif

std::string textOf(json_t const* v) { return json_is_string(v) ? json_string_value(v) : ""; }

// Seconds since the epoch as the operator's clock shows them.
std::string localTime(double seconds) {
  std::time_t const t = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[64];
  if (seconds <= 0 || !localtime_r(&t, &local) || !std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local))
    return "the daemon's start";
  return text;
}

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() { close(fd_); }
  Connection(Connection const&) = delete;
  Connection& operator=(Connection const&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

enum class Outcome { answered, timedOut, broken };

// Reads until the daemon closes the connection or the deadline passes. A daemon that hangs up without
// reading our command (a refusal) resets the connection, but only once all it wrote has been read: after
// an answer, the reset ends it as a close would.
Outcome readAnswer(int fd, SteadyClock::time_point deadline, std::string& answer) {
  for (;;) {
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    pollfd p{fd, POLLIN, 0};
    int const ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Outcome::broken;
    if (ready == 0) return Outcome::timedOut;
    // Large answers (hundreds of KiB) come in few reads.
    char buffer[64 * 1024];
    ssize_t const n = recv(fd, buffer, sizeof(buffer), 0);
    if (n == 0) return Outcome::answered;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ECONNRESET && !answer.empty()) return Outcome::answered;
    if (n < 0) return Outcome::broken;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
}

// Where the answer's last line starts when it is a refusal ("% "); npos otherwise.
std::size_t refusalStart(std::string const& answer) {
  std::size_t const end = answer.ends_with('\n') ? answer.size() - 1 : answer.size();
  std::size_t const newline = end == 0 ? std::string::npos : answer.rfind('\n', end - 1);
  std::size_t const start = newline == std::string::npos ? 0 : newline + 1;
  return answer.compare(start, 2, "% ") == 0 ? start : std::string::npos;
}

int failed(std::ostream& err, int status, std::string const& path, std::string const& what, int errnum) {
  err << "guestwatch: " << what << " the GuestWatch daemon at " << path;
  if (errnum) err << " (" << std::strerror(errnum) << ")";
  err << "\n";
  return status;
}

struct Answer {
  Outcome outcome = Outcome::broken;
  std::string text;
  int error = 0;          // errno of a broken exchange
  bool reached = false;   // connected to the socket
  int foreignOwner = -1;  // the user owning a socket that is not the daemon's
};

// One command and its whole answer.
Answer exchange(ClientOptions const& options, std::string const& command, SteadyClock::time_point deadline) {
  std::string const& path = options.socketPath;
  Answer a;
  // Anybody could have put a socket there: only root's or our own is the daemon.
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && st.st_uid != 0 && st.st_uid != geteuid()) {
    a.foreignOwner = static_cast<int>(st.st_uid);
    return a;
  }
  int const fd = Agent::connectUnix(path);
  if (fd < 0) {
    a.error = errno;
    return a;
  }
  Connection const connection(fd);
  a.reached = true;
  bool const sent = Agent::sendAll(fd, command);
  int const sendError = errno;
  a.outcome = readAnswer(fd, deadline, a.text);
  a.error = a.outcome == Outcome::broken ? errno : 0;
  // A daemon that refuses at once (too many clients) may hang up before the command is all written: what
  // it said is still there to read.
  if (!sent) {
    a.outcome = a.text.empty() ? Outcome::broken : Outcome::answered;
    a.error = sendError;
  }
  return a;
}

// The answer to a command of the client's own (the switch's names, its port-channels); empty when none.
std::string lookUp(ClientOptions const& options, std::string const& words, SteadyClock::time_point deadline) {
  ClientOptions o = options;
  o.command = words;
  Answer const a = exchange(o, commandLine(o), deadline);
  return a.outcome == Outcome::answered && refusalStart(a.text) == std::string::npos ? a.text : std::string();
}

SwitchContext switchContext(ClientOptions const& options, SteadyClock::time_point deadline) {
  SwitchContext context;
  Orb::JsonOwner const net(json_loads(lookUp(options, "dump cell/0/sys/net/status", deadline).c_str(), 0, nullptr));
  std::string const host = textOf(json_object_get(net.get(), "hostname"));
  std::string const domain = textOf(json_object_get(net.get(), "domainName"));
  if (!host.empty()) context.names.push_back(host);
  if (!host.empty() && !domain.empty()) context.names.push_back(host + "." + domain);
  Orb::JsonOwner const lags(json_loads(lookUp(options, "dump interface/status/eth/lag", deadline).c_str(), 0, nullptr));
  char const* name;
  json_t* lag;
  json_object_foreach(json_object_get(lags.get(), "intfStatus"), name, lag) {
    auto& members = context.portChannels[name];
    char const* m;
    json_t* ignored;
    json_object_foreach(json_object_get(lag, "member"), m, ignored) members.emplace_back(m);
  }
  return context;
}

// A session that is not connected shows what the inventory still held: say so, and since when. Only the
// sessions' vCenter state is asked for: their whole status holds every interface's entries.
void noteSession(ClientOptions const& options, SteadyClock::time_point deadline, std::ostream& err) {
  Orb::JsonOwner const sessions(json_loads(
      lookUp(options, "dump guestwatch/status/session/*/vCenterSessionStatus", deadline).c_str(), 0, nullptr));
  char const* slice;
  json_t* vc;
  json_object_foreach(sessions.get(), slice, vc) {
    json_int_t const state = json_integer_value(json_object_get(vc, "sessionState"));
    if (state == 2) continue;
    err << "guestwatch: the vCenter session of slice " << slice << " is "
        << (state == 1 ? "not logged in" : "not connected") << " since "
        << localTime(json_real_value(json_object_get(vc, "lastStateChangeTime")))
        << ": the answer shows what the inventory held then; see the daemon's log\n";
  }
}

// The JSON text as the agent wrote it, or indented when it is one document and `terminal`.
std::string jsonForReader(std::string const& text, bool terminal) {
  if (!terminal) return text;
  Orb::JsonOwner const doc(json_loads(text.c_str(), JSON_DECODE_ANY, nullptr));
  if (!doc) return text;
  char* pretty = json_dumps(doc.get(), JSON_INDENT(2) | JSON_ENCODE_ANY);
  std::string out = pretty ? std::string(pretty) + "\n" : text;
  std::free(pretty);
  return out;
}

int unreachable(std::ostream& err, ClientOptions const& options, Answer const& a) {
  std::string const& path = options.socketPath;
  if (a.foreignOwner >= 0)
    return failed(err, kExitUnreachable, path, "refusing a socket of user " + std::to_string(a.foreignOwner) + " as",
                  0);
  switch (a.outcome) {
    case Outcome::timedOut: {
      std::ostringstream what;
      what << "no answer within " << options.timeoutSeconds << " seconds from";
      return failed(err, kExitTimeout, path, what.str(), 0);
    }
    case Outcome::broken:
      return failed(err, kExitUnreachable, path, a.reached ? "lost the connection to" : "cannot reach", a.error);
    case Outcome::answered:
      break;
  }
  return kExitOk;
}

}  // namespace

int runGuestWatch(std::vector<std::string> const& args, std::ostream& out, std::ostream& err, bool terminal) {
  std::string error;
  auto const options = parseClientOptions(args, error);
  if (!options) {
    err << "guestwatch: " << error << "\n" << kClientSynopsis << "(guestwatch --help lists the commands)\n";
    return kExitUsage;
  }
  if (options->help) {
    out << clientUsage();
    return kExitOk;
  }
  if (options->version) {
    out << "guestwatch " << kVersion << "\n";
    return kExitOk;
  }
  CommandCheck const check = checkCommand(options->words);
  if (!check.wrongForm.empty()) {
    err << "guestwatch: " << check.wrongForm << "\n" << check.usage;
    return kExitUsage;
  }
  auto const deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(options->timeoutSeconds));
  Answer const answer = exchange(*options, commandLine(*options), deadline);
  if (answer.outcome != Outcome::answered) return unreachable(err, *options, answer);
  std::string const& text = answer.text;
  if (text.empty()) {
    err << "guestwatch: " << nothingFor(check.family, options->words) << "\n";
    return kExitErrorAnswer;
  }
  // The daemon's own refusals start with "% ", also after the headings it wrote before it knew it had to.
  std::size_t const refusal = refusalStart(text);
  if (refusal != std::string::npos) {
    out << text.substr(0, refusal);
    err << text.substr(refusal) << (text.ends_with('\n') ? "" : "\n");
    if (text.compare(refusal, kUnknownCommand.size(), kUnknownCommand) == 0) err << commandList();
    return kExitErrorAnswer;
  }
  std::string printed;
  if (check.family == Family::showAll && !options->json) {
    auto const view = showAllView(text, switchContext(*options, deadline));
    printed = view ? *view : text;
  } else if (check.family == Family::showAll || check.family == Family::debug) {
    printed = jsonForReader(text, terminal);
  } else {
    printed = text;
  }
  out << printed;
  // The agent ends its JSON documents and a few texts without a line end.
  if (!printed.ends_with('\n')) out << '\n';
  if (check.family == Family::showAll) noteSession(*options, deadline, err);
  return kExitOk;
}

}  // namespace Client
