/*
 * Turns the entries of the configuration directory into child watchers. Changes arrive one name at
 * a time, and initialisation goes over the whole directory; both ways meet in
 * handleEntityPtr(name), which looks at the directory as it is now and either builds or deletes.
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

void ConfigSm::handleEntityPtr(Orb::Name const& name) {
  GW_TRACE(5, "ConfigSm::handleConfigDirEntry(" << name << ")");
  // Nothing is lost by returning here, as handleInitialized goes over all entries later.
  if (!initialized()) return;
  Orb::Ptr<Orb::Dir const> const dir = in_.configDir;
  // Asks for the name, not the object: a name listed with a null object is still present and does
  // not delete its watcher.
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
    // Runs while the settings watcher still exists; ConfigSmTest checks this order.
    doVShieldSessionDown();
    vsConfigSmDel();
  }
}

void ConfigSm::doEntryPresent(Orb::Dir const& dir, Orb::Name const& name) {
  if (!dir.entityPtr(name)) {
    GW_TRACE(6, name << " subdir added but not instantiated");
    return;
  }
  GW_TRACE(6, name << " entry added");
  if (name == kViConfig) {
    // An entry of another type gives null here, so it is traced as added but builds nothing.
    if (auto const viConfig = dir.entityPtr<VmwareVI::ViConfig const>(name))
      viConfigSmIs({.viConfig = viConfig, .status = in_.status, .root = in_.root});
  } else if (name == kVsConfig) {
    if (auto const vsConfig = dir.entityPtr<VmwareVI::VsConfig const>(name))
      vsConfigSmIs({.vsConfig = vsConfig,
                    .status = in_.status,
                    .root = in_.root,
                    .cliRequestDir = in_.cliRequestDir,
                    .cliRequestStatus = in_.cliRequestStatus});
  }
}

void ConfigSm::doVShieldSessionDown() {
  // The queue is reached through the driver, so it has to be cleared before the driver is deleted.
  if (Orb::Ptr<VShieldSessionAgentSm> const driver = in_.root->vShieldSessionAgentSm())
    driver->inputs().restThread->clearWebServiceRequests();
  in_.root->vShieldSessionAgentSmDel();
  in_.status->vsDel();
  in_.status->vsIs("VS");
  in_.status->vShieldSessionStatus()->sessionStateIs(VmwareVI::kSessionDown);
}

void ConfigSm::handleEntityPtr() {
  GW_TRACE(5, "ConfigSm::handleConfigDirEntry()");
  if (!initialized()) return;
  Orb::Ptr<Orb::Dir const> const dir = in_.configDir;
  if (!dir) return;
  for (auto it = dir->entryIteratorConst(); it; ++it) handleEntityPtr(it.key());
}

void ConfigSm::handleInitialized() {
  GW_TRACE(5, "ConfigSm::handleInitialized");
  // Must be set before the pass, which would otherwise return at once and build no children.
  initializedIs(true);
  handleEntityPtr();
}

}  // namespace GuestWatch
