#pragma once

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/orb/TraceSpec.h"
#include "platform/orb/Types.h"

namespace Orb {

// The trace switches of one source file: the facility's flag and one flag per level 0-9. Every handle
// of a facility follows the trace settings: the environment variable GUESTWATCH_TRACE at start, then
// traceSettingsIs. A handle whose facility the settings do not name keeps the flag it was built with
// and no level. Flags may be read from any thread.
class TraceHandle {
 public:
  TraceHandle(String8 facility, bool enabled);
  ~TraceHandle();
  TraceHandle(TraceHandle const&) = delete;
  TraceHandle& operator=(TraceHandle const&) = delete;

  String8 const& facility() const { return facility_; }
  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
  void enabledIs(bool on) { enabled_.store(on, std::memory_order_relaxed); }
  bool level(U32 l) const { return l < kTraceLevelCount && (levels_.load(std::memory_order_relaxed) >> l & 1u); }
  void levelIs(U32 l, bool on);
  // What a trace site tests before it formats.
  bool levelEnabled(U32 l) const { return enabled() && level(l); }

 private:
  friend class TraceRegistry;
  void settingsIs(TraceSpec const& spec);

  String8 facility_;
  bool const builtEnabled_;
  std::atomic<bool> enabled_;
  std::atomic<TraceLevels> levels_{0};
};

struct TraceRecord {
  String8 facility;
  U32 level;
  bool enabled;
  String8 file;
  U32 line;
  String8 function;
  String8 message;
};
using TraceSink = std::function<void(TraceRecord const&)>;

// Writes one message: to the sink (standard error by default) when the handle's level is enabled, and
// to the coverage stream, when one is set, in any case. Sinks run under the trace lock and must not trace.
void traceHelper(TraceHandle const& handle, std::string const& message, U32 level, char const* file, U32 line,
                 char const* shortFunctionName);

// Replaces the settings of every handle, present and future.
void traceSettingsIs(std::string_view spec);
// Applies GUESTWATCH_TRACE again (it is read once when the first handle is built).
void traceSettingsFromEnvironment();
// An empty sink writes to standard error. Both return the one they replace.
TraceSink traceSinkIs(TraceSink sink);
// While set, every trace site formats its message, enabled or not, and hands it over here.
TraceSink traceCoverageStreamIs(TraceSink stream);
bool traceCoverageActive();

// The stream a trace message is built in.
std::ostringstream traceStream();

// Tests: collects what reaches the sink while it lives.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(TraceCapture const&) = delete;
  TraceCapture& operator=(TraceCapture const&) = delete;
  std::vector<TraceRecord> const& records() const { return records_; }

 private:
  std::vector<TraceRecord> records_;
  TraceSink previous_;
};

}  // namespace Orb

// Declares the trace handle of a source file: GW_TRACE_FILE("GuestWatchSessSm");
#define GW_TRACE_FILE(fileName)                                      \
  namespace {                                                        \
  [[maybe_unused]] constexpr char const* gwTraceFileName = fileName; \
  [[maybe_unused]] ::Orb::TraceHandle& traceHandle() {               \
    static ::Orb::TraceHandle handle("GuestWatch", false);           \
    return handle;                                                   \
  }                                                                  \
  }                                                                  \
  static_assert(true)

// Whether this file's traces of `level` are written (or handed to the coverage stream): work done only to
// be traced runs when this holds.
#define GW_TRACING(level) (traceHandle().levelEnabled(level) || ::Orb::traceCoverageActive())

// GW_TRACE(8, "handleVm " << name); the expression is only evaluated when the message is written.
#define GW_TRACE(level, expr)                                                                             \
  do {                                                                                                    \
    if (GW_TRACING(level)) {                                                                              \
      std::ostringstream gwTraceStream = ::Orb::traceStream();                                            \
      gwTraceStream << expr;                                                                              \
      ::Orb::traceHelper(traceHandle(), gwTraceStream.str(), level, gwTraceFileName, __LINE__, __func__); \
    }                                                                                                     \
  } while (false)
