#include "vlan/VlanSm.h"

#include <string>

#include "platform/orb/Trace.h"
#include "vlan/ReplacedChild.h"

GW_TRACE_FILE("VlanSm");

namespace GuestWatch::Vlan {

VlanSm::VlanSm(Inputs const& in)
    : dynAllowedVlans_(in.dynAllowedVlans),
      vlanIdSet_(in.vlanIdSet),
      bridgingConfig_(in.bridgingConfig),
      netStatus_(in.netStatus),
      soapThread_(in.soapThread),
      vlanMembersTable_(in.vlanMembersTable) {
  orbVi_.is(in.vi, this);
  orbViConfig_.is(in.viConfig, this);
  orbStatus_.is(in.status, this);
  if (dynAllowedVlans_ && vlanIdSet_) restored_ = RestoredVlans::of(*dynAllowedVlans_, *vlanIdSet_);
}

VlanSm::~VlanSm() { orbTearDown(); }

void VlanSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleInitialized()");
  initializedIs(true);
  sessAllowedVlans_ = BrixUtils::VlanIdSet::Ptr(new BrixUtils::VlanIdSet());
  handleAutoVlan();
}

void VlanSm::handleAutoVlan() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleAutoVlan() autoVlan " << (viConfig()->autoVlan() ? 1 : 0));
  if (!initialized()) return;
  if (viConfig()->autoVlan()) {
    handleSessAllowedVlans();
    handleIntfStatus();
    doClearStaleOutputs();
    handleInitialNetworkHints();
    return;
  }
  restored_.reset();
  intfStatusSm_.delAll(Ptr(this));
  dynAllowedVlans_->vlansDelAll();
  vlanMembersTable_->vlanMembersDelAll();
  vlanIdSet_->vlansIs("");
}

void VlanSm::doClearStaleOutputs() {
  for (auto it = dynAllowedVlans_->vlansIterator(); it; ++it) {
    if (intfStatusSm_(it.key().name())) continue;
    BrixUtils::VlanIdSet::Ptr const kept(new BrixUtils::VlanIdSet());
    doAddRestoredVlans(it.key(), *kept);
    if (kept->empty())
      dynAllowedVlans_->vlansByIntfIdDel(it.key());
    else
      dynAllowedVlans_->vlansByIntfIdIs(it.key(), BrixUtils::vlanSetToString(kept));
  }
  doUpdateVlans();
}

void VlanSm::doAddRestoredVlans(Lan::IntfId const& id, BrixUtils::VlanIdSet& set) const {
  if (restored_) restored_->doAddIntfVlans(id, set, *sessAllowedVlans_);
}

void VlanSm::handleSessAllowedVlans() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleSessAllowedVlans()");
  if (!initialized()) return;
  sessAllowedVlans_->doClear();
  BrixUtils::computeVlanSet(sessAllowedVlans_, viConfig()->allowedVlans());
  intfStatusSm_.forEach(Ptr(this), [](IntfStatusSm& sm) { sm.doUpdateAllowedVlans(); });
  // What no watcher computes is kept within the new range too.
  if (restored_) doClearStaleOutputs();
}

void VlanSm::handleInitialNetworkHints() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleInitialNetworkHints()");
  if (!initialized() || !restored_ || !vi()->initialNetworkHints()) return;
  restored_.reset();
  intfStatusSm_.forEach(Ptr(this), [](IntfStatusSm& sm) { sm.doUpdateAllowedVlans(); });
  doClearStaleOutputs();
}

void VlanSm::handleIntfStatus(Orb::Name const& name) {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleIntfStatus(Orb::Name)");
  if (!initialized()) return;
  auto const entry = status()->intfStatus(name);
  if (!entry) {
    GW_TRACE(8, "Delete vlan intfStatusSm " << name.stringValue());
    if (auto const gone = intfStatusSm_.del(name)) gone->destroy();
    return;
  }
  if (!viConfig()->autoVlan()) return;
  GW_TRACE(8, "Create vlan intfStatusSm " << name.stringValue());
  replacedChildIs(intfStatusSm_, name,
                  IntfStatusSm::Inputs{.intfStatus = Orb::Ptr<IntfStatus const>(entry), .parent = this});
}

void VlanSm::handleIntfStatus() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleIntfStatus()");
  if (!initialized()) return;
  for (auto it = status()->intfStatusIteratorConst(); it; ++it) handleIntfStatus(it.key());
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
    for (auto it = vlanMembersTable_->vlanMembersIteratorConst(); it; ++it) inUse.doAdd(it.key());
    restored_->doAddInUse(inUse, *sessAllowedVlans_);
    for (Orb::U16 id = ::Vlan::VlanId::kMin; id <= ::Vlan::VlanId::kMax; ++id)
      if (inUse.vlan(id)) append(id);
  } else {
    for (auto it = vlanMembersTable_->vlanMembersIteratorConst(); it; ++it) append(it.key());
  }
  GW_TRACE(9, "VlansIs " << text);
  vlanIdSet_->vlansIs(text);
}

}  // namespace GuestWatch::Vlan
