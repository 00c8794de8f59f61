#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vms/PortGroupSm.h"

namespace GuestWatch {

class GuestWatchSessSm;

// Either input may be empty; without a collection there is no reactor.
struct PortGroupCollectionSmInputs {
  Orb::Ptr<VmwareVI::PortGroupCollection const> portGroupCollection;
  GuestWatchSessSm* guestWatchSm = nullptr;
  bool operator==(PortGroupCollectionSmInputs const&) const = default;
};

// Follows one port-group collection: the inventory's distributed port groups, or one host's standard ones,
// with one port-group machine per port group. Another collection replays the whole-collection pass.
class PortGroupCollectionSm : public Orb::StateMachine<PortGroupCollectionSm, PortGroupCollectionSmInputs,
                                                       Orb::Watch<&PortGroupCollectionSmInputs::portGroupCollection,
                                                                  VmwareVI::PortGroupCollection::kPortGroupAttr>> {
 public:
  using Ptr = Orb::Ptr<PortGroupCollectionSm>;
  using PortGroupSmMap = Orb::ChildMap<Orb::Name, PortGroupSm>;

  using StateMachine::StateMachine;
  // Every port-group machine goes, and with it what it mirrors.
  ~PortGroupCollectionSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(portGroupSm_); }

  // Port-group machines, one per name: kept on the same port group and session, refused on others
  // (Orb::NameInUseException). The handlers first drop a machine whose port group was replaced.
  Orb::Ptr<PortGroupSm> portGroupSm(Orb::Name const& name) const { return portGroupSm_(name); }
  Orb::Ptr<PortGroupSm> portGroupSmIs(Orb::Ptr<VmwareVI::PortGroup const> const& viPortGroup,
                                      GuestWatchSessSm* guestWatchSm) {
    return portGroupSm_.is(Orb::validPtr(viPortGroup)->name(), PortGroupSm::Inputs{viPortGroup, guestWatchSm});
  }
  Orb::Ptr<PortGroupSm> portGroupSmDel(Orb::Name const& name) { return portGroupSm_.del(name); }
  std::size_t portGroupSms() const { return portGroupSm_.size(); }

  void handleInitialized();
  void handlePortGroup(Orb::String8 const& name);
  // Whole-collection pass: enters every present port group, removes none.
  void handlePortGroup();

 private:
  // The machine of a port group the collection holds; the machine of an object it replaced goes first.
  void enterPortGroup(Orb::Name const& name, Orb::Ptr<VmwareVI::PortGroup const> const& pg);

  PortGroupSmMap portGroupSm_;
};

inline PortGroupCollectionSm::Ptr portGroupCollectionSmFactory(PortGroupCollectionSm::Inputs const& in) {
  return Orb::make<PortGroupCollectionSm>(in);
}

}  // namespace GuestWatch
