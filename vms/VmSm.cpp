#include "vms/VmSm.h"

#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

VmSm::VmSm(Inputs const& in) : StateMachine(in) {
  if (in_.guestWatchSm) {
    hostIndex_ = in_.guestWatchSm->vmSmHostIndexHandle();
    hostIndexOrder_ = in_.guestWatchSm->vmSmHostIndex().nextOrder();
  }
  fileUnder(in_.vm);
}

// Leaves the index first: the index holds plain pointers, and a walk must not count a machine going.
VmSm::~VmSm() {
  fileUnder(nullptr);
  orbTearDown();
}

void VmSm::fileUnder(Orb::Ptr<VmwareVI::Vm const> const& vm) {
  auto const index = hostIndex_.lock();
  if (!index) return;
  Orb::Name const host = vm ? Orb::Name(vm->hostRef()) : Orb::Name();
  index->moveIs(*this, filedHost_, host);
  filedHost_ = host;
}

void VmSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::VmSm::handleInitialized()");
  initializedIs(true);
  GW_TRACE(9, "initialized to true ");
}

// Only the host index follows the host: each vNIC machine places its entries itself.
void VmSm::handleHostRef() { fileUnder(in_.vm); }

// Each vNIC machine follows the flag itself.
void VmSm::handleInVmotion() {
  if (initialized()) GW_TRACE(8, "void GuestWatch::VmSm::handleInVmotion()");
}

void VmSm::enterVnic(Orb::Ptr<VmwareVI::Vnic const> const& vnic) {
  vnicSm_.replace<&VnicSm::Inputs::vnic>(vnic->name(),
                                         {.vm = in_.vm,
                                          .vnic = vnic,
                                          .guestWatchSm = in_.guestWatchSm,
                                          .vi = Orb::Ptr<VmwareVI::VI const>(in_.guestWatchSm->vi())},
                                         Orb::released);
}

void VmSm::handleVnic(Orb::String8 const& name) {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::VmSm::handleVnic( " << name << " )");
  auto const vnic = in_.vm->vnic(name);
  if (!vnic) {
    vnicSmDel(name);
    return;
  }
  GW_TRACE(9, "New NIC added  " << name << " for VM " << in_.vm->vmName());
  GW_TRACE(9, "vnic key " << vnic->name());
  enterVnic(vnic);
}

// Removes nothing: a vNIC gone from the VM loses its child on its own notification.
void VmSm::handleVnic() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::VmSm::handleVnic()");
  GW_TRACE(9, "NICs added   for VM " << in_.vm->vmName());
  for (auto it = in_.vm->vnicIteratorConst(); it; ++it) {
    GW_TRACE(9, " VnicSm " << it.key());
    enterVnic(it.ptr());
  }
}

}  // namespace GuestWatch
