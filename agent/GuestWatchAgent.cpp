#include "agent/GuestWatchAgent.h"

#include "platform/orb/Json.h"

#include "agent/MountPaths.h"
#include "platform/agentfw/AgentFactory.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

namespace {

// The mounts requested before the session id is known, in the order of the mount table.
Ledger::Mount const kMountsBeforeSessionId[] = {
    {MountPaths::kStatusSession, "Orb::Dir", "wi"},
    {MountPaths::kConfigSession, "Orb::Dir", "ri"},
    {MountPaths::kSliceEnable, "Orb::Dir", "ri"},
    {MountPaths::kSliceRunning, "Orb::Dir", "wi"},
    {MountPaths::kCdpConfig, "Cdp::CdpConfig", "r"},
    {MountPaths::kBridgingConfig, "Bridging::Config", "r"},
    {MountPaths::kBridgingInputConfig, "Orb::Dir", "ri"},
    {MountPaths::kEthPhySlice, "Orb::Dir", "ri"},
    {MountPaths::kEthPhyAll, "Interface::AllEthPhyIntfStatusDir", "r"},
    {MountPaths::kEthLag, "Interface::EthLagIntfStatusDir", "r"},
    {MountPaths::kDynAllowedVlan, "Orb::Dir", "wi"},
    {MountPaths::kDynVlan, "Orb::Dir", "wi"},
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
  group->doMount({MountPaths::netStatus(), "System::NetStatus", "r"});
  group->doMount({MountPaths::kEventTrigger, "Event::Trigger", "w"});
  group->doMount({MountPaths::cliRequestDir(cellPath(), sessionId()), "Orb::Dir", "ci"});
  group->doMount({MountPaths::cliRequestStatus(cellPath(), sessionId()), "Agent::AgentCommandRequestStatus", "wc"});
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
  rootSm_ = Orb::make<RootSm>(inputs, this);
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
