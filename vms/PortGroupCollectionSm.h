#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vms/PortGroupSm.h"

namespace GuestWatch {

class GuestWatchSessSm;

// Follows one port-group collection: the inventory's distributed port groups, or one host's standard ones,
// with one port-group machine per port group.
class PortGroupCollectionSm : public Orb::StateMachine<PortGroupCollectionSm> {
 public:
  using Ptr = Orb::Ptr<PortGroupCollectionSm>;
  using PortGroupSmMap = Orb::ChildMap<Orb::Name, PortGroupSm>;
  using PortGroupSmIterator = PortGroupSmMap::Iterator<PortGroupCollectionSm>;

  // Either input may be empty; without a collection there is no reactor.
  struct Inputs {
    Orb::Ptr<VmwareVI::PortGroupCollection const> portGroupCollection;
    GuestWatchSessSm* guestWatchSm = nullptr;
    bool operator==(Inputs const&) const = default;
  };

  class OrbPortGroupCollection
      : public Orb::Reactor<PortGroupCollectionSm, VmwareVI::PortGroupCollection::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onPortGroup(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handlePortGroup(n); });
    }
    void onPortGrouporbImmediate() override {
      forward([](auto& sm) { sm.handlePortGroup(); });
    }

   protected:
    void orbReplay() override { onPortGrouporbImmediate(); }
  };

  explicit PortGroupCollectionSm(Inputs const& in);
  // Every port-group machine goes, and with it what it mirrors.
  ~PortGroupCollectionSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbPortGroupCollection_, portGroupSm_); }
  Inputs inputs() const { return {portGroupCollection(), guestWatchSm()}; }

  // The collection the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::PortGroupCollection const> portGroupCollection() const {
    return orbPortGroupCollection_.notifier();
  }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

  // Port-group machines, one per name: kept on the same port group and session, refused on others
  // (Orb::NameInUseException). The handlers first drop a machine whose port group was replaced.
  Orb::Ptr<PortGroupSm> portGroupSm(Orb::Name const& name) const { return portGroupSm_(name); }
  Orb::Ptr<PortGroupSm> portGroupSmIs(Orb::Ptr<VmwareVI::PortGroup const> const& viPortGroup,
                                      GuestWatchSessSm* guestWatchSm) {
    return portGroupSm_.is(Orb::validPtr(viPortGroup)->name(), PortGroupSm::Inputs{viPortGroup, guestWatchSm});
  }
  Orb::Ptr<PortGroupSm> portGroupSmDel(Orb::Name const& name) { return portGroupSm_.del(name); }
  Orb::Ptr<PortGroupSm> portGroupSmDel(PortGroupSmIterator& it) { return portGroupSm_.del(it.key()); }
  void portGroupSmDelAll() { portGroupSm_.delAll(Ptr(this)); }
  PortGroupSmIterator portGroupSmIterator() { return portGroupSm_.iterator(Ptr(this)); }
  std::size_t portGroupSms() const { return portGroupSm_.size(); }

  void handleInitialized();
  void handlePortGroup(Orb::String8 const& name);
  // Whole-collection pass: enters every present port group, removes none.
  void handlePortGroup();

 private:
  Orb::ReactorSlot<OrbPortGroupCollection> orbPortGroupCollection_;
  GuestWatchSessSm* guestWatchSm_;
  PortGroupSmMap portGroupSm_;
};

inline PortGroupCollectionSm::Ptr portGroupCollectionSmFactory(PortGroupCollectionSm::Inputs const& in) {
  return Orb::make<PortGroupCollectionSm>(in);
}

}  // namespace GuestWatch
