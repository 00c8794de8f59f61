#pragma once

#include <string_view>

namespace Orb {

// The one way traces and event-log lines reach standard error: each line whole (one write never ends
// inside it) and in the order given, from any thread. While a pass of the loop holds them, the lines the
// loop thread gives wait and go out together, a few kilobytes a write, when the pass ends or sooner when
// that much is waiting; a line given anywhere else is written at once, after those waiting. exitProcess
// writes what waits.
void errorLineWrite(std::string_view line);
void errorLinesFlush();

// Holds the calling thread's lines while it lives; the activity loop makes one per pass.
class ErrorLinesHeld {
 public:
  ErrorLinesHeld();
  ~ErrorLinesHeld();
  ErrorLinesHeld(ErrorLinesHeld const&) = delete;
  ErrorLinesHeld& operator=(ErrorLinesHeld const&) = delete;

 private:
  bool wasHeld_;
};

}  // namespace Orb
