#include "vlan/VlanSm.h"

#include <string>

#include "platform/orb/Trace.h"

GW_TRACE_FILE("VlanSm");

namespace GuestWatch::Vlan {

VlanSm::VlanSm(Inputs const& in) : StateMachine(in) {
  if (in_.dynAllowedVlans && in_.vlanIdSet) restored_ = RestoredVlans::of(*in_.dynAllowedVlans, *in_.vlanIdSet);
}

void VlanSm::handleInitialSync() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleInitialized()");
  initializedIs(true);
  sessAllowedVlans_ = BrixUtils::VlanIdSet::Ptr(new BrixUtils::VlanIdSet());
  handleAutoVlan();
}

void VlanSm::handleAutoVlan() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleAutoVlan() autoVlan " << (in_.viConfig->autoVlan() ? 1 : 0));
  if (!initialized()) return;
  if (in_.viConfig->autoVlan()) {
    handleAllowedVlans();
    handleIntfStatus();
    doClearStaleOutputs();
    handleInitialNetworkHints();
    return;
  }
  restored_.reset();
  intfStatusSm_.delAll(Ptr(this));
  in_.dynAllowedVlans->vlansDelAll();
  in_.vlanMembersTable->vlanMembersDelAll();
  in_.vlanIdSet->vlansIs("");
}

void VlanSm::doClearStaleOutputs() {
  for (auto it = in_.dynAllowedVlans->vlansIterator(); it; ++it) {
    if (intfStatusSm_(it.key().name())) continue;
    BrixUtils::VlanIdSet::Ptr const kept(new BrixUtils::VlanIdSet());
    doAddRestoredVlans(it.key(), *kept);
    if (kept->empty())
      in_.dynAllowedVlans->vlansByIntfIdDel(it.key());
    else
      in_.dynAllowedVlans->vlansByIntfIdIs(it.key(), BrixUtils::vlanSetToString(kept));
  }
  doUpdateVlans();
}

void VlanSm::doAddRestoredVlans(Lan::IntfId const& id, BrixUtils::VlanIdSet& set) const {
  if (restored_) restored_->doAddIntfVlans(id, set, *sessAllowedVlans_);
}

void VlanSm::handleAllowedVlans() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleSessAllowedVlans()");
  if (!initialized()) return;
  sessAllowedVlans_->doClear();
  BrixUtils::computeVlanSet(sessAllowedVlans_, in_.viConfig->allowedVlans());
  intfStatusSm_.forEach(Ptr(this), [](IntfStatusSm& sm) { sm.doUpdateAllowedVlans(); });
  // What no watcher computes is kept within the new range too.
  if (restored_) doClearStaleOutputs();
}

void VlanSm::handleInitialNetworkHints() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleInitialNetworkHints()");
  if (!initialized() || !restored_ || !in_.vi->initialNetworkHints()) return;
  restored_.reset();
  intfStatusSm_.forEach(Ptr(this), [](IntfStatusSm& sm) { sm.doUpdateAllowedVlans(); });
  doClearStaleOutputs();
}

void VlanSm::handleIntfStatus(Orb::Name const& name) {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleIntfStatus(Orb::Name)");
  if (!initialized()) return;
  auto const entry = in_.status->intfStatus(name);
  if (!entry) {
    GW_TRACE(8, "Delete vlan intfStatusSm " << name.stringValue());
    if (auto const gone = intfStatusSm_.del(name)) gone->destroy();
    return;
  }
  if (!in_.viConfig->autoVlan()) return;
  GW_TRACE(8, "Create vlan intfStatusSm " << name.stringValue());
  intfStatusSm_.replace(name, {.intfStatus = entry, .parent = this}, Orb::switchedOff);
}

void VlanSm::handleIntfStatus() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleIntfStatus()");
  if (!initialized()) return;
  for (auto it = in_.status->intfStatusIteratorConst(); it; ++it) handleIntfStatus(it.key());
}

void VlanSm::doUpdateVlans() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::doUpdateVlans()");
  if (!initialized()) return;
  std::string text;
  auto const append = [&](Orb::U16 id) {
    if (!text.empty()) text += ',';
    text += std::to_string(id);
  };
  if (restored_) {
    BrixUtils::VlanIdSet inUse;
    for (auto it = in_.vlanMembersTable->vlanMembersIteratorConst(); it; ++it) inUse.doAdd(it.key());
    restored_->doAddInUse(inUse, *sessAllowedVlans_);
    for (Orb::U16 id = ::Vlan::VlanId::kMin; id <= ::Vlan::VlanId::kMax; ++id)
      if (inUse.vlan(id)) append(id);
  } else {
    for (auto it = in_.vlanMembersTable->vlanMembersIteratorConst(); it; ++it) append(it.key());
  }
  GW_TRACE(9, "VlansIs " << text);
  in_.vlanIdSet->vlansIs(text);
}

}  // namespace GuestWatch::Vlan
