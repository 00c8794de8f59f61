#include "platform/orb/ErrorLines.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

namespace Orb {

namespace {

// Below the size a pipe takes in one piece, so that lines of other processes sharing the descriptor
// never land inside ours.
constexpr std::size_t kChunk = 4096;

thread_local bool held = false;

// Never destroyed: worker threads may write until the process ends.
struct Pending {
  std::mutex mutex;
  std::string text;
};

Pending& pending() {
  static Pending* const p = new Pending;
  return *p;
}

void writeAll(std::string_view text) {
  while (!text.empty()) {
    ssize_t const n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Writes the waiting lines, at most a chunk a write and each write ending at a line's end.
void flushLocked(std::string& text) {
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t cut = rest.size();
    if (cut > kChunk) {
      auto const end = rest.rfind('\n', kChunk - 1);
      cut = end == std::string_view::npos ? rest.find('\n') : end;
      cut = cut == std::string_view::npos ? rest.size() : cut + 1;
    }
    writeAll(rest.substr(0, cut));
    rest.remove_prefix(cut);
  }
  text.clear();
}

}  // namespace

void errorLineWrite(std::string_view line) {
  auto& p = pending();
  std::lock_guard lock(p.mutex);
  if (p.text.size() + line.size() > kChunk) flushLocked(p.text);
  p.text += line;
  if (!held) flushLocked(p.text);
}

void errorLinesFlush() {
  auto& p = pending();
  std::lock_guard lock(p.mutex);
  flushLocked(p.text);
}

ErrorLinesHeld::ErrorLinesHeld() : wasHeld_(std::exchange(held, true)) {}

ErrorLinesHeld::~ErrorLinesHeld() {
  held = wasHeld_;
  if (!held) errorLinesFlush();
}

}  // namespace Orb
