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
    return;
  }
  intfStatusSm_.delAll(Ptr(this));
  dynAllowedVlans_->vlansDelAll();
  vlanMembersTable_->vlanMembersDelAll();
  vlanIdSet_->vlansIs("");
}

void VlanSm::doClearStaleOutputs() {
  for (auto it = dynAllowedVlans_->vlansIterator(); it; ++it)
    if (!intfStatusSm_(it.key().name())) dynAllowedVlans_->vlansByIntfIdDel(it.key());
  doUpdateVlans();
}

void VlanSm::handleSessAllowedVlans() {
  GW_TRACE(8, "void GuestWatch::Vlan::VlanSm::handleSessAllowedVlans()");
  if (!initialized()) return;
  sessAllowedVlans_->doClear();
  BrixUtils::computeVlanSet(sessAllowedVlans_, viConfig()->allowedVlans());
  intfStatusSm_.forEach(Ptr(this), [](IntfStatusSm& sm) { sm.doUpdateAllowedVlans(); });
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
  for (auto it = vlanMembersTable_->vlanMembersIteratorConst(); it; ++it) {
    if (!text.empty()) text += ',';
    text += std::to_string(it.key());
  }
  GW_TRACE(9, "VlansIs " << text);
  vlanIdSet_->vlansIs(text);
}

}  // namespace GuestWatch::Vlan
