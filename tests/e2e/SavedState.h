#pragma once

// What a slice's state file holds, as the slice's next start would read it (platform/ledger/StateFile.h).

#include <jansson.h>

#include <filesystem>
#include <string>

#include "platform/ledger/StateFile.h"
#include "platform/ledger/StateRefusal.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {

// {"entities": {PATH: ENTITY, ...}} as slice `slice` would load it from `path`; null when there is no file or
// the slice would refuse it, the reason then in `refusal`.
inline Json savedState(std::filesystem::path const& path, std::string const& slice, std::string* refusal = nullptr) {
  try {
    auto state = Ledger::stateFileRead(path.string(), slice);
    if (!state) return nullptr;
    return Json(json_pack("{s:o}", "entities", state->entities.release()));
  } catch (Ledger::StateRefusal const& e) {
    if (refusal) *refusal = e.what();
    return nullptr;
  }
}

}  // namespace EndToEnd
