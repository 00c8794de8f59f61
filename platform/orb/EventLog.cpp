/*
 * Formats event-log messages, limits how often they are written, and sends them to standard error
 * or syslog. A handle enters itself in a catalogue by name when built and leaves it when
 * destroyed. Raising a message asks the handle's okToLog first, which passes through the current
 * policy to the handle's own rate limiter; only an admitted occurrence reaches LogHandle::log,
 * which builds the line, writes it and hands a copy to the recorder, if one is set. Policy,
 * output, recorder and catalogue share one LogState.
 */
#include "platform/orb/EventLog.h"

#include <syslog.h>

#include <map>
#include <mutex>

#include "platform/orb/Clock.h"
#include "platform/orb/ErrorLines.h"

namespace Orb {

namespace {

// Never destroyed: handles are built and dropped by static initialisation and destruction elsewhere.
struct LogState {
  std::mutex mutex;
  // Points at handles without owning them; each one removes itself in its destructor.
  std::map<std::string, LogHandle*, std::less<>> catalogue;
  std::shared_ptr<LogPolicy> policy = std::make_shared<LogPolicy>();
  LogOutput output = LogOutput::standardError;
  LogRecorder* recorder = nullptr;
};

LogState& state() {
  static LogState* const s = new LogState;
  return *s;
}

LogPolicy& policy() { return *state().policy; }

// The values fill the placeholders as plain text; a value is never read as a format.
std::string filled(std::string const& format, String8 const* values, U32 count) {
  // One pass over the format only, so a "%s" inside a value stays as text. Placeholders beyond the
  // values vanish and surplus values are dropped: "VM %s on %s" with the single value "a" gives
  // "VM a on ".
  std::string text;
  U32 next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next < count) text += values[next++].stringValue();
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

// "%VMWAREVI-3-LOGIN_ERROR: text", the name split at its first underscore.
std::string outputLine(LogHandle const& h, std::string const& text) {
  std::string const& name = h.name().stringValue();
  auto const cut = name.find('_');
  std::string const severity = std::to_string(static_cast<int>(h.severity()));
  // With no underscore there is no second part: the name "BOOT" at severity 3 gives "%BOOT-3:
  // text".
  if (cut == std::string::npos) return "%" + name + "-" + severity + ": " + text;
  return "%" + name.substr(0, cut) + "-" + severity + "-" + name.substr(cut + 1) + ": " + text;
}

}  // namespace

U32 textHash(std::string_view text) {
  U32 h = 2166136261u;
  // Bytes are taken as unsigned, so one above 127 is not sign-extended before the XOR.
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

LogHandle::LogHandle(String8 name, LogSeverity severity, String8 format, String8 explanation, String8 action,
                     double rateInterval, double rateBurst, unsigned char rateLimitArgs)
    : name_(std::move(name)),
      severity_(severity),
      format_(std::move(format)),
      explanation_(std::move(explanation)),
      action_(std::move(action)),
      keyArgs_(rateLimitArgs),
      limiter_(rateInterval, rateBurst) {
  std::lock_guard lock(state().mutex);
  // A later handle of the same name takes over the entry.
  state().catalogue[name_.stringValue()] = this;
}

LogHandle::~LogHandle() {
  std::lock_guard lock(state().mutex);
  auto it = state().catalogue.find(name_.stringValue());
  // The entry may by now belong to a later handle of the same name, which must stay findable.
  if (it != state().catalogue.end() && it->second == this) state().catalogue.erase(it);
}

bool LogHandle::okToLog(U32 key) { return policy().okToLog(*this, key); }

U32 LogHandle::rateLimitArgs() const { return policy().rateLimitArgs(*this); }

U32 LogHandle::idHash() const { return policy().idHash(*this); }

void LogHandle::log(U32 key, String8 const* values, U32 count) {
  std::string const text = filled(format_.stringValue(), values, count);
  std::string const line = outputLine(*this, text);
  if (state().output == LogOutput::syslog)
    syslog(static_cast<int>(severity_), "%s", line.c_str());
  else
    errorLineWrite(line + "\n");
  // The recorder gets the filled text without the name and severity prefix.
  if (LogRecorder* r = state().recorder)
    r->records_.push_back(LogRecord{name_, severity_, key, std::vector<String8>(values, values + count), text});
}

LogHandle* LogHandle::find(String8 const& name) {
  std::lock_guard lock(state().mutex);
  auto it = state().catalogue.find(name.stringValue());
  return it == state().catalogue.end() ? nullptr : it->second;
}

bool LogPolicy::okToLog(LogHandle& handle, U32 key) { return handle.rateLimiter().admit(key, now()); }

U32 LogPolicy::rateLimitArgs(LogHandle const& handle) const { return handle.keyArgs(); }

U32 LogPolicy::idHash(LogHandle const& handle) const { return textHash(handle.name().stringValue()); }

// Never stores null, because policy() dereferences the pointer unchecked.
void logPolicyIs(std::shared_ptr<LogPolicy> p) { state().policy = p ? std::move(p) : std::make_shared<LogPolicy>(); }

void logOutputIs(LogOutput output) { state().output = output; }

// Recorders nest: the newest one gets the records, and its destructor puts the previous one back,
// so they must end in reverse order of creation.
LogRecorder::LogRecorder() : previous_(std::exchange(state().recorder, this)) {}

LogRecorder::~LogRecorder() { state().recorder = previous_; }

void log(LogHandle& handle) {
  if (handle.okToLog(0)) handle.log(0, nullptr, 0);
}

}  // namespace Orb
