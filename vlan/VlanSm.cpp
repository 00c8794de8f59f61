#include "vlan/VlanSm.h"

#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchSystem.h"
#include "platform/orb/Exception.h"
#include "platform/switch/AllowedVlans.h"
#include "platform/vmwarevi/WebServiceThread.h"

namespace GuestWatch::Vlan {

VlanSm::VlanSm(Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::ViConfig const> const& viConfig,
               Orb::Ptr<GuestWatch::Status const> const& status,
               Orb::Ptr<Bridging::Input::AllowedVlans> const& dynAllowedVlans,
               Orb::Ptr<Bridging::Input::VlanIdSet> const& vlanIdSet,
               Orb::Ptr<Bridging::Config const> const& bridgingConfig,
               Orb::Ptr<System::NetStatus const> const& netStatus, Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
               VlanMembersTable::Ptr const& vlanMembersTable)
    : dynAllowedVlans_(dynAllowedVlans),
      vlanIdSet_(vlanIdSet),
      bridgingConfig_(bridgingConfig),
      netStatus_(netStatus),
      soapThread_(soapThread),
      vlanMembersTable_(vlanMembersTable) {
  if (vi) orbVi_.reactorIs(newVi(vi));
  if (viConfig) orbViConfig_.reactorIs(newViConfig(viConfig));
  if (status) orbStatus_.reactorIs(newStatus(status));
}

VlanSm::~VlanSm() {
  orbDoZombieReactors(true);
  forEachReactor([](auto& reactor) { reactor.ownerIs(nullptr); });
}

Orb::Ptr<VlanSm::OrbVi> VlanSm::newVi(Orb::Ptr<VmwareVI::VI const> const& vi) {
  Orb::Ptr<OrbVi> reactor(new OrbVi(vi, this));
  reactor->hasNotificationActiveIs(true);
  return reactor;
}

Orb::Ptr<VlanSm::OrbViConfig> VlanSm::newViConfig(Orb::Ptr<VmwareVI::ViConfig const> const& viConfig) {
  Orb::Ptr<OrbViConfig> reactor(new OrbViConfig(viConfig, this));
  reactor->hasNotificationActiveIs(true);
  return reactor;
}

Orb::Ptr<VlanSm::OrbStatus> VlanSm::newStatus(Orb::Ptr<GuestWatch::Status const> const& status) {
  Orb::Ptr<OrbStatus> reactor(new OrbStatus(status, this));
  reactor->hasNotificationActiveIs(true);
  return reactor;
}

template <class F>
void VlanSm::forEachReactor(F&& f) {
  if (orbVi_) f(*orbVi_.reactor());
  if (orbViConfig_) f(*orbViConfig_.reactor());
  if (orbStatus_) f(*orbStatus_.reactor());
}

void VlanSm::hasNotificationActiveIs(bool on) {
  if (on == hasNotificationActive()) return;
  PtrInterface::hasNotificationActiveIs(on);
  forEachReactor([on](auto& reactor) { reactor.hasNotificationActiveIs(on); });
}

void VlanSm::orbDoZombieReactors(bool on) {
  if (on == orbMarkedForDeletion()) return;
  forEachReactor([on](auto& reactor) { reactor.orbDoZombieReactors(on); });
  orbMarkedForDeletionIs(on);
}

VlanSm::Ptr vlanSmFactory(Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::ViConfig const> const& viConfig,
                          Orb::Ptr<GuestWatch::Status const> const& status,
                          Orb::Ptr<Bridging::Input::AllowedVlans> const& dynAllowedVlans,
                          Orb::Ptr<Bridging::Input::VlanIdSet> const& vlanIdSet,
                          Orb::Ptr<Bridging::Config const> const& bridgingConfig,
                          Orb::Ptr<System::NetStatus const> const& netStatus,
                          Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                          VlanMembersTable::Ptr const& vlanMembersTable) {
  VlanSm::Ptr sm = Orb::validPtr(VlanSm::Ptr(new VlanSm(vi, viConfig, status, dynAllowedVlans, vlanIdSet,
                                                        bridgingConfig, netStatus, soapThread, vlanMembersTable)));
  sm->hasNotificationActiveIs(true);
  return sm;
}

}  // namespace GuestWatch::Vlan
