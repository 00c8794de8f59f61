#pragma once

#include <jansson.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/orb/Types.h"
#include "platform/vmwarevi/sim/ScenarioError.h"

namespace VmwareVI::Sim {

// A value of a JSON document with its place in the document, for messages. Every accessor refuses a value
// of another type with a ScenarioError.
class JsonValue {
 public:
  // Parses the file; refuses a file that cannot be read or is no JSON object.
  static JsonValue load(std::string const& file);

  std::string const& place() const { return place_; }
  [[noreturn]] void fail(std::string const& reason) const;

  bool has(char const* key) const;
  JsonValue member(char const* key) const;
  std::optional<JsonValue> optionalMember(char const* key) const;
  // Refuses an object with a key not in the list (a misspelt key would otherwise be ignored).
  void onlyKeys(std::initializer_list<char const*> keys) const;
  // The one key of `keys` that the object has; refuses none or several.
  std::string oneOf(std::initializer_list<char const*> keys) const;

  bool isNull() const;
  std::string text() const;
  bool boolean() const;
  double number() const;
  Orb::S64 integer(Orb::S64 min, Orb::S64 max) const;
  // A whole number >= 0, or its decimal text where JSON integers end: any 64-bit counter.
  Orb::U64 counter() const;
  std::vector<JsonValue> elements() const;

  // Optional members with a default.
  std::string text(char const* key, std::string const& otherwise) const;
  bool boolean(char const* key, bool otherwise) const;
  Orb::S64 integer(char const* key, Orb::S64 min, Orb::S64 max, Orb::S64 otherwise) const;
  // An optional array member; empty when absent.
  std::vector<JsonValue> elements(char const* key) const;

 private:
  JsonValue(std::shared_ptr<json_t> document, json_t const* value, std::shared_ptr<std::string const> file,
            std::string place)
      : document_(std::move(document)), value_(value), file_(std::move(file)), place_(std::move(place)) {}
  JsonValue child(json_t const* value, std::string place) const { return JsonValue(document_, value, file_, place); }
  void expect(bool ok, char const* what) const;

  std::shared_ptr<json_t> document_;
  json_t const* value_;
  std::shared_ptr<std::string const> file_;
  std::string place_;
};

}  // namespace VmwareVI::Sim
