#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

// Tests only: a server or tool the tests run beside them. Every wait on it is bounded.
namespace VmwareVI::WireTest {

// A child process with its standard output on a pipe.
class Child {
 public:
  Child(std::vector<std::string> const& argv, bool feedStdin) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int const rc = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    out_ = out[0];
    in_ = in[1];
    if (!feedStdin) closeStdin();
  }

  ~Child() { end(std::chrono::seconds(5)); }
  Child(Child const&) = delete;
  Child& operator=(Child const&) = delete;

  // Writes `text` to the child's standard input (started with `feedStdin`).
  bool write(std::string const& text) {
    return in_ >= 0 && ::write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Output up to a newline, or what came before `deadline`.
  std::string line(std::chrono::steady_clock::time_point deadline) {
    std::string text;
    char c;
    while (waitReadable(deadline) && ::read(out_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }

  // All output until the child closes it; false when `deadline` came first.
  bool rest(std::chrono::steady_clock::time_point deadline, std::string& text) {
    char buffer[4096];
    for (;;) {
      if (!waitReadable(deadline)) return false;
      ssize_t const n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) return true;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Asks the child to end (SIGTERM), kills it when it has not within `grace`; returns its wait status.
  int end(std::chrono::seconds grace) {
    if (pid_ <= 0) return status_;
    closeStdin();
    ::kill(pid_, SIGTERM);
    std::string ignored;
    if (!rest(std::chrono::steady_clock::now() + grace, ignored)) ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    ::close(out_);
    pid_ = -1;
    return status_;
  }

  // Waits for the child to finish on its own.
  int wait(std::chrono::steady_clock::time_point deadline, std::string& output) {
    if (!rest(deadline, output)) ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    ::close(out_);
    pid_ = -1;
    return status_;
  }

 private:
  bool waitReadable(std::chrono::steady_clock::time_point deadline) {
    pollfd p{out_, POLLIN, 0};
    auto const left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) > 0;
  }

  void closeStdin() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  int status_ = 0;
};

}  // namespace VmwareVI::WireTest
