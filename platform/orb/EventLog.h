#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/orb/RateLimiter.h"
#include "platform/orb/Types.h"
#include "platform/orb/ValueText.h"

namespace Orb {

// The syslog priorities.
enum class LogSeverity : U8 { emergency = 0, alert, critical, error, warning, notice, informational, debug };

inline constexpr char const* CallSupportIfPersists = "If the problem persists, contact customer support.";
inline constexpr char const* NoActionRequired = "No action is required.";

// 32-bit FNV-1a.
U32 textHash(std::string_view text);

// One named message of the event log, registered by name while it lives. The two numbers are the rate
// limit (at most `rateBurst` written occurrences per key in `rateInterval` seconds; 0 seconds: no
// limit) and the byte is how many leading values form an occurrence's key. Loop thread only.
class LogHandle {
 public:
  LogHandle(String8 name, LogSeverity severity, String8 format, String8 explanation, String8 action,
            double rateInterval, double rateBurst, unsigned char rateLimitArgs);
  ~LogHandle();
  LogHandle(LogHandle const&) = delete;
  LogHandle& operator=(LogHandle const&) = delete;

  String8 const& name() const { return name_; }
  LogSeverity severity() const { return severity_; }
  String8 const& format() const { return format_; }
  String8 const& explanation() const { return explanation_; }
  String8 const& action() const { return action_; }
  unsigned char keyArgs() const { return keyArgs_; }
  RateLimiter& rateLimiter() { return limiter_; }

  // Answered by the log policy.
  bool okToLog(U32 key);
  U32 rateLimitArgs() const;
  U32 idHash() const;

  // Writes one occurrence: the format's %s filled with the values in order.
  void log(U32 key, String8 const* values, U32 count);

  // The live handle of that name, or null.
  static LogHandle* find(String8 const& name);

 private:
  String8 name_;
  LogSeverity severity_;
  String8 format_;
  String8 explanation_;
  String8 action_;
  unsigned char keyArgs_;
  RateLimiter limiter_;
};

// Decides for every handle; the default admits through the handle's rate limiter on the activity
// clock, keys by the handle's byte and hashes the handle's name.
class LogPolicy {
 public:
  virtual ~LogPolicy() = default;
  virtual bool okToLog(LogHandle& handle, U32 key);
  virtual U32 rateLimitArgs(LogHandle const& handle) const;
  virtual U32 idHash(LogHandle const& handle) const;
};
// Null restores the default.
void logPolicyIs(std::shared_ptr<LogPolicy> policy);

enum class LogOutput { standardError, syslog };
void logOutputIs(LogOutput output);

struct LogRecord {
  String8 name;
  LogSeverity severity;
  U32 key;
  std::vector<String8> values;
  String8 text;
};

// Tests: keeps every occurrence written while it lives, besides the output.
class LogRecorder {
 public:
  LogRecorder();
  ~LogRecorder();
  LogRecorder(LogRecorder const&) = delete;
  LogRecorder& operator=(LogRecorder const&) = delete;
  std::vector<LogRecord> const& records() const { return records_; }

 private:
  friend class LogHandle;
  std::vector<LogRecord> records_;
  LogRecorder* previous_;
};

// Raises a message without values: its key is 0.
void log(LogHandle& handle);

// Raises a message with values. The key is the hash of the texts of the first rateLimitArgs() values
// XOR idHash(); the other values become text only when the occurrence is admitted.
template <class... V>
requires(sizeof...(V) > 0) void log(LogHandle& handle, V const&... values) {
  constexpr U32 count = sizeof...(V);
  std::array<String8, count> texts;
  U32 const keyCount = std::min(handle.rateLimitArgs(), count);
  auto fill = [&](bool keyPart) {
    U32 i = 0;
    ((((i < keyCount) == keyPart ? void(texts[i] = String8(valueToString(values))) : void()), ++i), ...);
  };
  fill(true);
  std::string keyText;
  for (U32 i = 0; i < keyCount; ++i) keyText += texts[i].stringValue();
  U32 const key = textHash(keyText) ^ handle.idHash();
  if (!handle.okToLog(key)) return;
  fill(false);
  handle.log(key, texts.data(), count);
}

}  // namespace Orb
