#include "agent/GuestWatchAgent.h"

#include "platform/orb/Json.h"

#include "agent/BuildSm.h"
#include "platform/agentfw/AgentFactory.h"
#include "platform/ledger/StatePaths.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

namespace {

// The mounts requested before the session id is known, in the order of the mount table.
Ledger::Mount const kMountsBeforeSessionId[] = {
    {StatePaths::kStatusSession, "Orb::Dir", "wi"},
    {StatePaths::kConfigSession, "Orb::Dir", "ri"},
    {StatePaths::kSliceEnable, "Orb::Dir", "ri"},
    {StatePaths::kSliceRunning, "Orb::Dir", "wi"},
    {StatePaths::kCdpConfig, "Cdp::CdpConfig", "r"},
    {StatePaths::kBridgingConfig, "Bridging::Config", "r"},
    {StatePaths::kBridgingInputConfig, "Orb::Dir", "ri"},
    {StatePaths::kEthPhySlice, "Orb::Dir", "ri"},
    {StatePaths::kEthPhyAll, "Interface::AllEthPhyIntfStatusDir", "r"},
    {StatePaths::kEthLag, "Interface::EthLagIntfStatusDir", "r"},
    {StatePaths::kDynAllowedVlan, "Orb::Dir", "wi"},
    {StatePaths::kDynVlan, "Orb::Dir", "wi"},
};

}  // namespace

Agent::Agent(Orb::Name name) : AgentBase::CAgent(std::move(name)) {}

Agent::~Agent() {
  viDel();
  rootSmDel();
}

Agent::Ptr agentFactory(Orb::Name const& name) { return Orb::validPtr(Agent::Ptr(new Agent(name))); }

void registerAgent() {
  AgentBase::agentFactoryIs("GuestWatch", [](Orb::Name name) { return AgentBase::CAgent::Ptr(agentFactory(name)); });
}

namespace {
[[maybe_unused]] bool const registeredAtLoad = (registerAgent(), true);
}  // namespace

void Agent::doPreInit() {
  GW_TRACE(5, "virtual void GuestWatch::Agent::doPreInit()");
  agentLedgerNameIs("GuestWatch-" + sliceId().stringValue());
}

void Agent::doInit() {
  GW_TRACE(5, "virtual void GuestWatch::Agent::doInit()");
  Ledger::MountGroup::Ptr const group = entityManager()->getMountGroup(this);
  for (Ledger::Mount const& mount : kMountsBeforeSessionId) group->doMount(mount);
  sessionIdIs("guestwatch-" + sliceId().stringValue());
  group->doMount({StatePaths::netStatus(), "System::NetStatus", "r"});
  group->doMount({StatePaths::kEventTrigger, "Event::Trigger", "w"});
  group->doMount({StatePaths::cliRequestDir(cellPath(), sessionId()), "Orb::Dir", "ci"});
  group->doMount({StatePaths::cliRequestStatus(cellPath(), sessionId()), "Agent::AgentCommandRequestStatus", "wc"});
  group->doClose(false, "", 0.0);
}

VmwareVI::VI::Ptr Agent::newVi(Orb::Name const& name) {
  VmwareVI::VI::Ptr const vi = Orb::validPtr(VmwareVI::VI::Ptr(new VmwareVI::VI(name)));
  vi->parentAttrIdIs(kViAttr);
  vi->parentIs(this);
  return vi;
}

VmwareVI::VI::Ptr Agent::viIs(Orb::Name const& name) {
  if (vi_ && vi_->name() == name) return vi_;
  if (vi_) vi_->parentIs(nullptr);
  vi_ = newVi(name);
  return vi_;
}

VmwareVI::VI::Ptr Agent::viDel() {
  VmwareVI::VI::Ptr old = std::move(vi_);
  if (old) old->parentIs(nullptr);
  return old;
}

RootSm::Ptr Agent::rootSmIs(RootSm::Inputs const& inputs) {
  if (rootSm_ && rootSm_->inputs() == inputs) return rootSm_;
  rootSm_ = buildSm<RootSm>(inputs, this);
  return rootSm_;
}

RootSm::Ptr Agent::rootSmDel() {
  RootSm::Ptr old = std::move(rootSm_);
  if (old) old->hasNotificationActiveIs(false);
  return old;
}

void Agent::orbDumpAttributes(json_t* object) const {
  CAgent::orbDumpAttributes(object);
  json_object_set_new(object, "sessionId", Orb::orbJson(sessionId_));
  json_object_set_new(object, "vi", vi_ ? Orb::dumpJson(*vi_) : json_null());
}

std::string Agent::attributeString(Orb::AttributeId id) const {
  switch (id) {
    case kStatusSessionDirAttr:
      return "statusSessionDir";
    case kDynAllowedVlansDirAttr:
      return "dynAllowedVlansDir";
    case kVlanIdSetDirAttr:
      return "vlanIdSetDir";
    case kSessionIdAttr:
      return "sessionId";
    case kViAttr:
      return "vi";
    case kRootSmAttr:
      return "rootSm";
    default:
      return AgentBase::CAgent::attributeString(id);
  }
}

}  // namespace GuestWatch
