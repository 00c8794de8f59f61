#include "client/GuestWatchClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include "client/ClientOptions.h"
#include "platform/cmdreq/UnixSocket.h"

namespace Client {

namespace {

using SteadyClock = std::chrono::steady_clock;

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
    char buffer[4096];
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

}  // namespace

int runGuestWatch(std::vector<std::string> const& args, std::ostream& out, std::ostream& err) {
  std::string error;
  auto const options = parseClientOptions(args, error);
  if (!options) {
    err << "guestwatch: " << error << "\n" << kClientUsage;
    return kExitUsage;
  }
  if (options->help) {
    out << kClientUsage;
    return kExitOk;
  }
  std::string const& path = options->socketPath;
  auto const deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(options->timeoutSeconds));
  // Anybody could have put a socket there: only root's or our own is the daemon.
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && st.st_uid != 0 && st.st_uid != geteuid())
    return failed(err, kExitUnreachable, path, "refusing a socket of user " + std::to_string(st.st_uid) + " as", 0);
  int const fd = Agent::connectUnix(path);
  if (fd < 0) {
    int const e = errno;
    return failed(err, kExitUnreachable, path, "cannot reach", e);
  }
  Connection const connection(fd);
  bool const sent = Agent::sendAll(fd, commandLine(*options));
  int const sendError = errno;
  std::string answer;
  Outcome outcome = readAnswer(fd, deadline, answer);
  // A daemon that refuses at once (too many clients) may hang up before the command is all written: what
  // it said is still there to read.
  if (!sent) {
    if (answer.empty()) return failed(err, kExitUnreachable, path, "lost the connection to", sendError);
    outcome = Outcome::answered;
  }
  switch (outcome) {
    case Outcome::timedOut: {
      std::ostringstream what;
      what << "no answer within " << options->timeoutSeconds << " seconds from";
      return failed(err, kExitTimeout, path, what.str(), 0);
    }
    case Outcome::broken: {
      int const e = errno;
      return failed(err, kExitUnreachable, path, "lost the connection to", e);
    }
    case Outcome::answered:
      break;
  }
  if (answer.empty()) {
    err << "guestwatch: nothing to show\n";
    return kExitErrorAnswer;
  }
  // The daemon's own refusals start with "% ", also after the headings it wrote before it knew it had to.
  std::size_t const refusal = refusalStart(answer);
  bool const refused = refusal != std::string::npos;
  out << answer.substr(0, refusal);
  std::ostream& last = refused ? err : out;
  if (refused) err << answer.substr(refusal);
  if (!answer.ends_with('\n')) last << '\n';
  return refused ? kExitErrorAnswer : kExitOk;
}

}  // namespace Client
