#pragma once

#include <memory>

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vms/VnicSm.h"

namespace GuestWatch {

class GuestWatchSessSm;
class VmSmHostIndex;

// The back pointer does not own the session: the session's destructor takes its children down.
struct VmSmInputs {
  Orb::Input<"vm", Orb::Ptr<VmwareVI::Vm const>> vm;
  Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
  bool operator==(VmSmInputs const&) const = default;
};

// The state machine of one VM of the inventory: one vNIC machine per vNIC of the VM. Another VM files the
// machine under its host, then replays the vMotion flag and the vNIC pass.
class VmSm : public Orb::StateMachine<VmSm, VmSmInputs,
                                      Orb::Watch<&VmSmInputs::vm, VmwareVI::Vm::kHostRefAttr,
                                                 VmwareVI::Vm::kInVmotionAttr, VmwareVI::Vm::kVnicAttr>> {
 public:
  using Ptr = Orb::Ptr<VmSm>;
  using VnicSmMap = Orb::ChildMap<Orb::Name, VnicSm>;
  using VnicSmIterator = VnicSmMap::Iterator<VmSm>;
  using VnicSmIteratorConst = VnicSmMap::Iterator<VmSm const>;

  // Files the machine under its VM's host in the session's index.
  explicit VmSm(Inputs const& in);
  ~VmSm() override;
  auto orbParts() { return std::tie(vnicSm_); }

  Orb::Name name() const { return in_.vm.value ? in_.vm->name() : Orb::Name(); }

  // One child per vNIC, keyed by its name (the handlers enter them); Del does not switch the removed child off.
  Orb::Ptr<VnicSm> vnicSm(Orb::Name const& name) const { return vnicSm_(name); }
  Orb::Ptr<VnicSm> vnicSmDel(Orb::Name const& name) { return vnicSm_.del(name); }
  VnicSmIterator vnicSmIterator() { return vnicSm_.iterator(Ptr(this)); }
  VnicSmIteratorConst vnicSmIteratorConst() const { return vnicSm_.iterator(Orb::Ptr<VmSm const>(this)); }
  std::size_t vnicSms() const { return vnicSm_.size(); }

  // The machine's place in the session's host index: the order in which the machines were made.
  Orb::U64 hostIndexOrder() const { return hostIndexOrder_; }

  void handleInitialized();
  void handleHostRef();
  void handleInVmotion();
  void handleVnic(Orb::String8 const& name);
  void handleVnic();

 private:
  // The child of a vNIC the VM holds; the child of an object the inventory replaced goes first.
  void enterVnic(Orb::Ptr<VmwareVI::Vnic const> const& vnic);
  // Files the machine under the VM's host in the session's index (nowhere without a VM).
  void fileUnder(Orb::Ptr<VmwareVI::Vm const> const& vm);

  VnicSmMap vnicSm_;
  std::weak_ptr<VmSmHostIndex> hostIndex_;
  Orb::U64 hostIndexOrder_ = 0;
  Orb::Name filedHost_;
};

inline VmSm::Ptr vmSmFactory(VmSm::Inputs const& in) { return Orb::make<VmSm>(in); }

}  // namespace GuestWatch
