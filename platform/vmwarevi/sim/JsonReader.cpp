/*
 * Wraps a Jansson document in values that check themselves as they are read. load() parses the
 * file, and member() and elements() then hand out children that carry the file name and their own
 * place in the document. Any mismatch goes through fail(), which throws a ScenarioError with both,
 * so callers need no checks of their own for missing keys or wrong types.
 */
#include "platform/vmwarevi/sim/JsonReader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "platform/orb/JsonOwner.h"

namespace VmwareVI::Sim {

JsonValue JsonValue::load(std::string const& file) {
  auto const name = std::make_shared<std::string const>(file);
  json_error_t error{};
  // A key given twice in one object is an error here; by default the later value would silently
  // replace the earlier one.
  json_t* const root = json_load_file(file.c_str(), JSON_REJECT_DUPLICATES, &error);
  if (!root) {
    // A negative line means there is no position to report, as when the file cannot be opened.
    if (error.line < 0) throw ScenarioError(file, "file", error.text);
    throw ScenarioError(file, "line " + std::to_string(error.line) + ", column " + std::to_string(error.column),
                        error.text);
  }
  // The root gets its owner before its type is checked, so it is released when that check throws.
  JsonValue doc(std::shared_ptr<json_t>(Orb::JsonOwner(root)), root, name, "document");
  doc.expect(json_is_object(root), "an object");
  return doc;
}

void JsonValue::fail(std::string const& reason) const { throw ScenarioError(*file_, place_, reason); }

void JsonValue::expect(bool ok, char const* what) const {
  if (!ok) fail(std::string("must be ") + what);
}

bool JsonValue::isNull() const { return json_is_null(value_); }

// True for a key whose value is null, and false, without failing, when this value is no object.
bool JsonValue::has(char const* key) const { return json_is_object(value_) && json_object_get(value_, key); }

JsonValue JsonValue::member(char const* key) const {
  expect(json_is_object(value_), "an object");
  json_t const* v = json_object_get(value_, key);
  if (!v) fail(std::string("\"") + key + "\" is missing");
  // The word "document" is left out of longer places: a top-level member "list" is at "list", its
  // third element at "list[2]" and the "at" in there at "list[2].at".
  return child(v, place_ == "document" ? key : place_ + "." + key);
}

std::optional<JsonValue> JsonValue::optionalMember(char const* key) const {
  if (!has(key)) return std::nullopt;
  return member(key);
}

void JsonValue::onlyKeys(std::initializer_list<char const*> keys) const {
  expect(json_is_object(value_), "an object");
  char const* key;
  json_t* v;
  json_object_foreach(const_cast<json_t*>(value_), key, v) {
    // The string_view makes this compare the characters and not the pointers.
    if (std::none_of(keys.begin(), keys.end(), [&](char const* k) { return std::string_view(k) == key; }))
      fail(std::string("unknown key \"") + key + "\"");
  }
}

std::string JsonValue::oneOf(std::initializer_list<char const*> keys) const {
  std::string found;
  for (char const* k : keys) {
    if (!has(k)) continue;
    // The search goes on after the first match to find a second one. An event with "powerOn" and
    // "migrate" fails, naming both.
    if (!found.empty()) fail("\"" + found + "\" and \"" + k + "\" exclude each other");
    found = k;
  }
  if (found.empty()) {
    std::string list;
    for (char const* k : keys) list += (list.empty() ? "\"" : ", \"") + std::string(k) + "\"";
    fail("needs one of " + list);
  }
  return found;
}

std::string JsonValue::text() const {
  expect(json_is_string(value_), "a string");
  return json_string_value(value_);
}

bool JsonValue::boolean() const {
  expect(json_is_boolean(value_), "true or false");
  return json_is_true(value_);
}

double JsonValue::number() const {
  expect(json_is_number(value_), "a number");
  return json_number_value(value_);
}

Orb::S64 JsonValue::integer(Orb::S64 min, Orb::S64 max) const {
  // A number written with a fraction, such as 5.0, is refused here although number() takes it.
  // Both limits are allowed values.
  expect(json_is_integer(value_), "a whole number");
  Orb::S64 const v = json_integer_value(value_);
  if (v < min || v > max) fail("must lie in " + std::to_string(min) + ".." + std::to_string(max));
  return v;
}

Orb::U64 JsonValue::counter() const {
  // Jansson's integers are signed 64-bit, so counts above 9223372036854775807 can only be given as
  // text.
  if (json_is_integer(value_)) return static_cast<Orb::U64>(integer(0, std::numeric_limits<Orb::S64>::max()));
  expect(json_is_string(value_), "a whole number >= 0 or its decimal text");
  std::string const digits = json_string_value(value_);
  Orb::U64 value = 0;
  auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The parse must use up all the text: "12x" stops at the x and is refused, and so are a sign, a
  // leading space and a value too big for 64 bits.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    fail("\"" + digits + "\" is no decimal count up to 18446744073709551615");
  return value;
}

std::vector<JsonValue> JsonValue::elements() const {
  expect(json_is_array(value_), "an array");
  std::vector<JsonValue> out;
  out.reserve(json_array_size(value_));
  for (std::size_t i = 0; i < json_array_size(value_); ++i)
    out.push_back(child(json_array_get(value_, i), place_ + "[" + std::to_string(i) + "]"));
  return out;
}

// The default stands in for a missing key only; a null or a value of the wrong type still fails.
// The other overloads with a key work the same way.
std::string JsonValue::text(char const* key, std::string const& otherwise) const {
  return has(key) ? member(key).text() : otherwise;
}

bool JsonValue::boolean(char const* key, bool otherwise) const { return has(key) ? member(key).boolean() : otherwise; }

Orb::S64 JsonValue::integer(char const* key, Orb::S64 min, Orb::S64 max, Orb::S64 otherwise) const {
  // The limits are not applied to `otherwise`, so a default may lie outside them.
  return has(key) ? member(key).integer(min, max) : otherwise;
}

std::vector<JsonValue> JsonValue::elements(char const* key) const {
  return has(key) ? member(key).elements() : std::vector<JsonValue>();
}

}  // namespace VmwareVI::Sim
