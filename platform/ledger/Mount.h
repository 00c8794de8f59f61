#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/orb/Types.h"

namespace Ledger {

// One mount request: the path, the registered type name of the entity expected there and the access
// mode, kept exactly as the mounter wrote them.
struct Mount {
  Orb::String8 path;
  Orb::String8 typeName;
  Orb::String8 mode;

  // Modes with a "w" mark the mounter's outputs: those are the entities a state file keeps.
  bool writable() const { return mode.stringValue().find('w') != std::string::npos; }

  friend bool operator==(Mount const&, Mount const&) = default;
};

inline std::ostream& operator<<(std::ostream& os, Mount const& m) {
  return os << "Mount(\"" << m.path << "\", \"" << m.typeName << "\", \"" << m.mode << "\")";
}

// The outcome of a mount group: empty when every mount was served, else one text per failed mount.
struct MountStatus {
  std::vector<Orb::String8> failures;

  bool ok() const { return failures.empty(); }
};

}  // namespace Ledger
