#pragma once

#include <jansson.h>

#include <memory>

namespace Orb {

struct JsonRelease {
  void operator()(json_t* j) const { json_decref(j); }
};

// Holds one reference to a jansson value; null when the value could not be made or read.
using JsonOwner = std::unique_ptr<json_t, JsonRelease>;

}  // namespace Orb
