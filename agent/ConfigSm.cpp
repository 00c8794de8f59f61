#include "agent/ConfigSm.h"

#include "agent/BuildSm.h"
#include "agent/RootSm.h"
#include "agent/ViConfigSm.h"
#include "agent/VsConfigSm.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vshield/VShieldSessionAgentSm.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

namespace {
constexpr char kViConfig[] = "viConfig";
constexpr char kVsConfig[] = "vsConfig";
}  // namespace

void ConfigSm::OrbConfigDir::onEntityPtr(Orb::Name const& name) {
  forward([&](ConfigSm& sm) { sm.handleConfigDirEntry(name); });
}

void ConfigSm::OrbConfigDir::onEntityPtrorbImmediate() { orbReplay(); }

void ConfigSm::OrbConfigDir::orbReplay() {
  forward([](ConfigSm& sm) { sm.handleConfigDirEntry(); });
}

ConfigSm::ConfigSm(Orb::Ptr<Orb::Dir const> const& configDir, Orb::Ptr<GuestWatch::Status> const& status, RootSm* root,
                   Orb::Ptr<Orb::Dir> const& cliRequestDir,
                   Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus)
    : status_(status), root_(root), cliRequestDir_(cliRequestDir), cliRequestStatus_(cliRequestStatus) {
  if (!configDir) return;
  orbConfigDir_.reactorIs(Orb::Ptr<OrbConfigDir>(new OrbConfigDir(configDir, this)));
  orbConfigDir_->hasNotificationActiveIs(true);
}

ConfigSm::~ConfigSm() {
  orbDoZombieReactors(true);
  if (orbConfigDir_) orbConfigDir_->ownerIs(nullptr);
  viConfigSmDel();
  vsConfigSmDel();
}

Orb::Ptr<ViConfigSm> ConfigSm::viConfigSmIs(Orb::Ptr<VmwareVI::ViConfig const> const& viConfig,
                                            Orb::Ptr<GuestWatch::Status> const& status, RootSm* root) {
  return viConfigSm_.is(
      [&](ViConfigSm const& held) {
        return sameInputs(std::tuple(held.viConfig(), held.status(), held.root()), viConfig, status, root);
      },
      [&] { return buildSm<ViConfigSm>(viConfig, status, root); });
}

Orb::Ptr<ViConfigSm> ConfigSm::viConfigSmDel() { return viConfigSm_.del(); }

Orb::Ptr<VsConfigSm> ConfigSm::vsConfigSmIs(Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig,
                                            Orb::Ptr<GuestWatch::Status> const& status, RootSm* root,
                                            Orb::Ptr<Orb::Dir> const& cliRequestDir,
                                            Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus) {
  return vsConfigSm_.is(
      [&](VsConfigSm const& held) {
        return sameInputs(
            std::tuple(held.vsConfig(), held.status(), held.root(), held.cliRequestDir(), held.cliRequestStatus()),
            vsConfig, status, root, cliRequestDir, cliRequestStatus);
      },
      [&] { return buildSm<VsConfigSm>(vsConfig, status, root, cliRequestDir, cliRequestStatus); });
}

Orb::Ptr<VsConfigSm> ConfigSm::vsConfigSmDel() { return vsConfigSm_.del(); }

void ConfigSm::handleConfigDirEntry(Orb::Name const& name) {
  GW_TRACE(5, "ConfigSm::handleConfigDirEntry(" << name << ")");
  if (!initialized_) return;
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
    if (auto const viConfig = dir.entityPtr<VmwareVI::ViConfig const>(name)) viConfigSmIs(viConfig, status_, root_);
  } else if (name == kVsConfig) {
    if (auto const vsConfig = dir.entityPtr<VmwareVI::VsConfig const>(name))
      vsConfigSmIs(vsConfig, status_, root_, cliRequestDir_, cliRequestStatus_);
  }
}

void ConfigSm::doVShieldSessionDown() {
  if (Orb::Ptr<VShieldSessionAgentSm> const driver = root_->vShieldSessionAgentSm())
    driver->restThread()->clearWebServiceRequests();
  root_->vShieldSessionAgentSmDel();
  status_->vsDel();
  status_->vsIs("VS");
  status_->vShieldSessionStatus()->sessionStateIs(VmwareVI::kSessionDown);
}

void ConfigSm::handleConfigDirEntry() {
  GW_TRACE(5, "ConfigSm::handleConfigDirEntry()");
  if (!initialized_) return;
  Orb::Ptr<Orb::Dir const> const dir = configDir();
  if (!dir) return;
  for (auto it = dir->entryIteratorConst(); it; ++it) handleConfigDirEntry(it.key());
}

void ConfigSm::handleInitialized() {
  GW_TRACE(5, "ConfigSm::handleInitialized");
  initializedIs(true);
  handleConfigDirEntry();
}

void ConfigSm::hasNotificationActiveIs(bool on) {
  if (on == hasNotificationActive()) return;
  PtrInterface::hasNotificationActiveIs(on);
  if (orbConfigDir_) orbConfigDir_->hasNotificationActiveIs(on);
  if (viConfigSm_) viConfigSm_->hasNotificationActiveIs(on);
  if (vsConfigSm_) vsConfigSm_->hasNotificationActiveIs(on);
}

void ConfigSm::orbDoZombieReactors(bool on) {
  if (on == orbMarkedForDeletion()) return;
  if (orbConfigDir_) orbConfigDir_->orbDoZombieReactors(on);
  orbMarkedForDeletionIs(on);
}

}  // namespace GuestWatch
