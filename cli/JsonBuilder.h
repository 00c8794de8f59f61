#pragma once

#include <jansson.h>

#include "platform/orb/Types.h"

namespace GuestWatch {

// Holds one reference of one JSON object, given up when the builder goes, so a document is freed with its
// builders also when an exception passes. A child added to a parent is shared, not copied: later adds to
// the child show in the parent. Not copyable: a copy would give up the one reference twice.
class JsonBuilder {
 public:
  JsonBuilder() : handle_(json_object()) {}
  ~JsonBuilder() { json_decref(handle_); }
  JsonBuilder(JsonBuilder const&) = delete;
  JsonBuilder& operator=(JsonBuilder const&) = delete;

  // An empty text is JSON null.
  void add(char const* key, Orb::String8 const& value) {
    set(key, value.empty() ? json_null() : json_string(value.charPtr()));
  }
  void add(char const* key, JsonBuilder& child) { set(key, json_incref(child.handle_)); }
  // Takes the value's reference; a later value under the same key replaces the earlier one.
  void set(char const* key, json_t* value) { json_object_set_new(handle_, key, value); }

  json_t* handle() const { return handle_; }

 private:
  json_t* handle_;
};

}  // namespace GuestWatch
