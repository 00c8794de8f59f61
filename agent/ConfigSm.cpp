/*
 * Turns entries of a configuration directory into child watchers and removes them again. Directory
 * notifications and the initial pass meet in the by-name handler, which asks the directory for its
 * present content to choose between building and removing. Nothing is handled until
 * handleInitialized() has run. Losing "vsConfig" also changes the root and the shared status.
 */
#include "agent/ConfigSm.h"

#include "agent/RootSm.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vshield/VShieldSessionAgentSm.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

namespace {
constexpr char kViConfig[] = "viConfig";
constexpr char kVsConfig[] = "vsConfig";
}  // namespace

ConfigSm::ConfigSm(Inputs const& in)
    : status_(in.status), root_(in.root), cliRequestDir_(in.cliRequestDir), cliRequestStatus_(in.cliRequestStatus) {
  orbConfigDir_.is(in.configDir, this);
}

ConfigSm::~ConfigSm() { orbTearDown(); }

void ConfigSm::handleConfigDirEntry(Orb::Name const& name) {
  GW_TRACE(5, "ConfigSm::handleConfigDirEntry(" << name << ")");
  if (!initialized()) return;
  Orb::Ptr<Orb::Dir const> const dir = configDir();
  if (dir && dir->listed(name))
    doEntryPresent(*dir, name);
  else
    doEntryGone(name);
}

void ConfigSm::doEntryGone(Orb::Name const& name) {
  GW_TRACE(6, name << " entry deleted");
  if (name == kViConfig) {
    viConfigSmDel();
  } else if (name == kVsConfig) {
    // The session goes down while the VsConfigSm still exists; ConfigSmTest checks this order.
    doVShieldSessionDown();
    vsConfigSmDel();
  }
}

void ConfigSm::doEntryPresent(Orb::Dir const& dir, Orb::Name const& name) {
  // A name can be listed while its entity is null; no watcher is built until the entity arrives.
  if (!dir.entityPtr(name)) {
    GW_TRACE(6, name << " subdir added but not instantiated");
    return;
  }
  GW_TRACE(6, name << " entry added");
  if (name == kViConfig) {
    if (auto const viConfig = dir.entityPtr<VmwareVI::ViConfig const>(name))
      viConfigSmIs({.viConfig = viConfig, .status = status_, .root = root_});
  } else if (name == kVsConfig) {
    // The typed lookup gives null for an entity of another type, so a "vsConfig" made as an
    // Orb::Dir builds nothing.
    if (auto const vsConfig = dir.entityPtr<VmwareVI::VsConfig const>(name))
      vsConfigSmIs({.vsConfig = vsConfig,
                    .status = status_,
                    .root = root_,
                    .cliRequestDir = cliRequestDir_,
                    .cliRequestStatus = cliRequestStatus_});
  }
}

void ConfigSm::doVShieldSessionDown() {
  if (Orb::Ptr<VShieldSessionAgentSm> const driver = root_->vShieldSessionAgentSm())
    driver->restThread()->clearWebServiceRequests();
  root_->vShieldSessionAgentSmDel();
  // Deleting first matters when the model is already called "VS": setting the same name would keep
  // it with its segments.
  status_->vsDel();
  status_->vsIs("VS");
  status_->vShieldSessionStatus()->sessionStateIs(VmwareVI::kSessionDown);
}

void ConfigSm::handleConfigDirEntry() {
  GW_TRACE(5, "ConfigSm::handleConfigDirEntry()");
  if (!initialized()) return;
  Orb::Ptr<Orb::Dir const> const dir = configDir();
  if (!dir) return;
  for (auto it = dir->entryIteratorConst(); it; ++it) handleConfigDirEntry(it.key());
}

void ConfigSm::handleInitialized() {
  GW_TRACE(5, "ConfigSm::handleInitialized");
  // Set before the pass, since both handlers return while it is false.
  initializedIs(true);
  handleConfigDirEntry();
}

}  // namespace GuestWatch
