#include "platform/switch/AllowedVlans.h"

#include "platform/orb/TypeRegistry.h"

namespace Bridging::Input {

namespace {
constexpr char kTypeName[] = "Bridging::Input::AllowedVlans";

Orb::TypeRegistration const registration(kTypeName, [](Orb::Name const& name) {
  return Orb::Ptr<Orb::Entity>(new AllowedVlans(name));
});
}  // namespace

// Defined here so that every user of the type links this file, and with it the registration above.
AllowedVlans::~AllowedVlans() = default;

char const* AllowedVlans::orbTypeName() const { return kTypeName; }

}  // namespace Bridging::Input
