#pragma once

#include <functional>

#include "platform/orb/Types.h"

namespace Orb {

// Status of a process ended by a failed assertion, as a shell shows an aborted one.
constexpr int kAssertionExitStatus = 134;

// What the test exit handler throws. Not a std::exception, so that no handler catches it by accident.
struct ProcessExit {
  int status;
};

// The one way out of the process: flushes traces and logs, then ends the process at once with
// `status` (no static destructors, no atexit handlers: worker threads may still run). An installed
// handler is called instead of ending the process; when it returns, the process ends all the same.
[[noreturn]] void exitProcess(int status);
// Empty: end the process.
void exitHandlerIs(std::function<void(int)> handler);
// Run by exitProcess before anything else, e.g. to write state that must outlive the process.
void exitFlushHookIs(std::function<void()> hook);
// The usual handler of tests: throws ProcessExit{status}.
[[noreturn]] void throwProcessExit(int status);

// Reports the text (trace level 0 and standard error), then exitProcess(kAssertionExitStatus).
[[noreturn]] void assertionFailed(char const* text, char const* file, U32 line, char const* function);

}  // namespace Orb

// GW_ASSERT(cond, "text") reports "text"; GW_ASSERT(cond) reports the condition as written.
#define GW_ASSERT(...) GW_ASSERT_PICK(__VA_ARGS__, GW_ASSERT_TEXT, GW_ASSERT_COND, unused)(__VA_ARGS__)
#define GW_ASSERT_PICK(a, b, macro, ...) macro
#define GW_ASSERT_COND(cond) GW_ASSERT_TEXT(cond, #cond)
#define GW_ASSERT_TEXT(cond, text) ((cond) ? void() : ::Orb::assertionFailed(text, __FILE__, __LINE__, __func__))
