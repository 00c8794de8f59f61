/*
 * Ends the process in a fixed order: flush hook, held error lines, C++ and C streams, then the
 * handler or _exit. The hook and handler sit in a mutex-guarded state that is never destroyed, so
 * it stays usable until the end. A failed assertion is reported first and then takes the same
 * path.
 */
#include "platform/orb/Exit.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/orb/ErrorLines.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("Exit");

namespace Orb {

namespace {

struct ExitState {
  std::mutex mutex;
  std::function<void(int)> handler;
  std::function<void()> flushHook;
};

ExitState& state() {
  static ExitState* const s = new ExitState;
  return *s;
}

// "/src/session/GuestWatchSessSm.cpp" -> "GuestWatchSessSm"
std::string shortName(std::string const& path) {
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole path.
  std::string name = path.substr(path.find_last_of('/') + 1);
  return name.substr(0, name.find('.'));
}

}  // namespace

void exitProcess(int status) {
  std::function<void()> flush;
  {
    // Copied under the lock but called after it, so a hook may itself install another without
    // deadlock.
    std::lock_guard lock(state().mutex);
    flush = state().flushHook;
  }
  if (flush) flush();
  // Follows the hook so that lines the hook logs go out too; _exit flushes no stream.
  errorLinesFlush();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::function<void(int)> handler;
  {
    std::lock_guard lock(state().mutex);
    handler = state().handler;
  }
  if (handler) handler(status);
  _exit(status);
}

void exitHandlerIs(std::function<void(int)> handler) {
  std::lock_guard lock(state().mutex);
  state().handler = std::move(handler);
}

void exitFlushHookIs(std::function<void()> hook) {
  std::lock_guard lock(state().mutex);
  state().flushHook = std::move(hook);
}

void throwProcessExit(int status) { throw ProcessExit{status}; }

void assertionFailed(char const* text, char const* file, U32 line, char const* function) {
  if (traceHandle().levelEnabled(0) || traceCoverageActive())
    traceHelper(traceHandle(), text, 0, shortName(file).c_str(), line, function);
  std::string const report = "Assertion failed: " + std::string(text) + " (" + shortName(file) + ":" +
                             std::to_string(line) + " " + function + ")\n";
  errorLineWrite(report);
  exitProcess(kAssertionExitStatus);
}

}  // namespace Orb
