// The JSON builder: the text rule, shared children, replacement under one key, and reference counts.
#include "cli/JsonBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using GuestWatch::JsonBuilder;

std::string text(JsonBuilder const& b) {
  std::unique_ptr<char, decltype(&std::free)> const dumped(json_dumps(b.handle(), 0), &std::free);
  return dumped.get();
}

TEST(JsonBuilder, EmptyTextIsNullAndKeysKeepTheirOrder) {
  JsonBuilder b;
  b.add("z", Orb::String8("x%sy"));
  b.add("empty", Orb::String8());
  b.set("fixed", json_string(""));
  b.set("big", json_integer(json_int_t{4294967295U}));
  b.set("on", json_boolean(true));
  EXPECT_EQ(text(b), R"({"z": "x%sy", "empty": null, "fixed": "", "big": 4294967295, "on": true})");
}

TEST(JsonBuilder, ALaterAddUnderOneKeyWins) {
  JsonBuilder b;
  JsonBuilder first;
  b.add("k", first);
  b.add("k", Orb::String8("second"));
  EXPECT_EQ(text(b), R"({"k": "second"})");
  // The parent let the first child go; only its builder holds it.
  EXPECT_EQ(first.handle()->refcount, 1U);
}

TEST(JsonBuilder, AChildIsSharedNotCopied) {
  JsonBuilder root;
  JsonBuilder other;
  {
    JsonBuilder child;
    root.add("a", child);
    other.add("b", child);
    child.add("late", Orb::String8("seen"));
    EXPECT_EQ(child.handle()->refcount, 3U);
  }
  EXPECT_EQ(text(root), R"({"a": {"late": "seen"}})");
  EXPECT_EQ(text(other), R"({"b": {"late": "seen"}})");
  root.add("c", other);
  EXPECT_EQ(text(root), R"({"a": {"late": "seen"}, "c": {"b": {"late": "seen"}}})");
}

}  // namespace
