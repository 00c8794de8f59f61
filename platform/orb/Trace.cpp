/*
 * Keeps one process-wide registry of trace handles, settings and two sinks, guarded by one mutex.
 * A handle enters itself when built and takes the current settings; later settings are pushed to
 * every registered handle, so that a trace site tests only atomics. A message passes from
 * traceHelper to the registry, which calls the sinks with the mutex held.
 */
#include "platform/orb/Trace.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/orb/ErrorLines.h"

namespace Orb {

namespace {

// Mirrors whether coverage_ is set, so that trace sites can ask without the mutex. write() tests
// coverage_ itself again under the lock.
std::atomic<bool> coverageActive{false};

std::string_view environmentSettings() {
  char const* text = std::getenv("GUESTWATCH_TRACE");
  return text ? text : "";
}

}  // namespace

// Live handles, the settings and the sinks. Never destroyed, so that handles built or dropped late in
// the process, and traces of worker threads at exit, find it.
class TraceRegistry {
 public:
  static TraceRegistry& instance() {
    static TraceRegistry* const registry = new TraceRegistry;
    return *registry;
  }

  void add(TraceHandle* h) {
    std::lock_guard lock(mutex_);
    handles_.push_back(h);
    h->settingsIs(spec_);
  }
  void remove(TraceHandle* h) {
    std::lock_guard lock(mutex_);
    std::erase(handles_, h);
  }
  void settingsIs(std::string_view text) {
    std::lock_guard lock(mutex_);
    spec_ = parseTraceSpec(text);
    for (TraceHandle* h : handles_) h->settingsIs(spec_);
  }
  TraceSink sinkIs(TraceSink s) {
    std::lock_guard lock(mutex_);
    std::swap(s, sink_);
    return s;
  }
  TraceSink coverageIs(TraceSink s) {
    std::lock_guard lock(mutex_);
    std::swap(s, coverage_);
    coverageActive = static_cast<bool>(coverage_);
    return s;
  }
  void write(TraceRecord const& r) {
    std::lock_guard lock(mutex_);
    // A record of a disabled level can get here for the coverage stream alone, so it must not
    // reach the sink.
    if (r.enabled) {
      if (sink_)
        sink_(r);
      else
        writeStandardError(r);
    }
    if (coverage_) coverage_(r);
  }

 private:
  TraceRegistry() : spec_(parseTraceSpec(environmentSettings())) {}

  static void writeStandardError(TraceRecord const& r) {
    std::string const line = r.facility.stringValue() + "/" + std::to_string(r.level) + " " + r.file.stringValue() +
                             ":" + std::to_string(r.line) + " " + r.function.stringValue() + ": " +
                             r.message.stringValue() + "\n";
    errorLineWrite(line);
  }

  std::mutex mutex_;
  std::vector<TraceHandle*> handles_;
  TraceSpec spec_;
  TraceSink sink_;
  TraceSink coverage_;
};

TraceHandle::TraceHandle(String8 facility, bool enabled)
    : facility_(std::move(facility)), builtEnabled_(enabled), enabled_(enabled) {
  // Comes after the members are initialized, because add() calls settingsIs on this handle, which
  // reads facility_ and builtEnabled_.
  TraceRegistry::instance().add(this);
}

TraceHandle::~TraceHandle() { TraceRegistry::instance().remove(this); }

void TraceHandle::levelIs(U32 l, bool on) {
  if (l >= kTraceLevelCount) return;
  TraceLevels const bit = static_cast<TraceLevels>(1u << l);
  if (on)
    levels_.fetch_or(bit, std::memory_order_relaxed);
  else
    levels_.fetch_and(static_cast<TraceLevels>(~bit), std::memory_order_relaxed);
}

// A named facility is switched on even if built off: "GuestWatch/0-2" gives its handles the bits
// 0x7. Any earlier enabledIs or levelIs on the handle is overwritten.
void TraceHandle::settingsIs(TraceSpec const& spec) {
  auto const it = spec.find(facility_.stringValue());
  enabledIs(it != spec.end() || builtEnabled_);
  levels_.store(it != spec.end() ? it->second : 0, std::memory_order_relaxed);
}

void traceHelper(TraceHandle const& handle, std::string const& message, U32 level, char const* file, U32 line,
                 char const* shortFunctionName) {
  TraceRegistry::instance().write(
      TraceRecord{handle.facility(), level, handle.levelEnabled(level), file, line, shortFunctionName, message});
}

void traceSettingsIs(std::string_view spec) { TraceRegistry::instance().settingsIs(spec); }

void traceSettingsFromEnvironment() { traceSettingsIs(environmentSettings()); }

TraceSink traceSinkIs(TraceSink sink) { return TraceRegistry::instance().sinkIs(std::move(sink)); }

TraceSink traceCoverageStreamIs(TraceSink stream) { return TraceRegistry::instance().coverageIs(std::move(stream)); }

bool traceCoverageActive() { return coverageActive.load(std::memory_order_relaxed); }

// At the default six digits 1234567.5 would be written as 1.23457e+06; twelve keep it whole.
std::ostringstream traceStream() {
  std::ostringstream s;
  s.precision(12);
  return s;
}

// records_ is declared before previous_, so it exists by the time this initializer installs the
// sink that fills it.
TraceCapture::TraceCapture() : previous_(traceSinkIs([this](TraceRecord const& r) { records_.push_back(r); })) {}

// Nested captures must end in reverse order, as each puts back the sink it found.
TraceCapture::~TraceCapture() { traceSinkIs(std::move(previous_)); }

}  // namespace Orb
