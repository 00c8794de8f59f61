/*
 * Ends the process when a vCenter connection setting changes and, once initialised, keeps a
 * watcher on the vCenter session state. The setting callbacks all go through one replay into
 * handleViConfig, which exits with status 0 instead of reconnecting in place. handleInitialized
 * creates the session watcher from the status object. Switching notification on or off is passed
 * on to the parts held here.
 */
#include "agent/ViConfigSm.h"

#include "agent/ViSessionStatusSm.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

void ViConfigSm::OrbViConfig::onUrl() { orbReplay(); }
void ViConfigSm::OrbViConfig::onUsername() { orbReplay(); }
void ViConfigSm::OrbViConfig::onPassword() { orbReplay(); }
void ViConfigSm::OrbViConfig::onCaFile() { orbReplay(); }
void ViConfigSm::OrbViConfig::onInsecureSkipVerify() { orbReplay(); }

void ViConfigSm::OrbViConfig::orbReplay() {
  forward([](ViConfigSm& sm) { sm.handleViConfig(); });
}

ViConfigSm::ViConfigSm(Orb::Ptr<VmwareVI::ViConfig const> const& viConfig, Orb::Ptr<GuestWatch::Status> const& status,
                       RootSm* root)
    : status_(status), root_(root) {
  // Without settings there is nothing to watch and the reactor stays empty, which is why the
  // destructor and the switches below test it before use.
  if (!viConfig) return;
  orbViConfig_.reactorIs(Orb::Ptr<OrbViConfig>(new OrbViConfig(viConfig, this)));
  orbViConfig_->hasNotificationActiveIs(true);
}

ViConfigSm::~ViConfigSm() {
  orbDoZombieReactors(true);
  // The reactor is reference-counted and may outlive this object, so its pointer back is cleared.
  if (orbViConfig_) orbViConfig_->ownerIs(nullptr);
  viSessionStatusSmDel();
}

Orb::Ptr<ViSessionStatusSm> ViConfigSm::viSessionStatusSmIs(Orb::Ptr<VmwareVI::SessionStatus const> const& notifier,
                                                            Orb::Ptr<VmwareVI::ViConfig const> const& viConfig,
                                                            RootSm* root) {
  if (viSessionStatusSm_) viSessionStatusSm_->notifierIs(notifier);
  return viSessionStatusSm_.is(
      [&](ViSessionStatusSm const& held) { return held.viConfig() == viConfig && held.root() == root; },
      [&] {
        ViSessionStatusSm::Ptr watcher =
            Orb::validPtr(ViSessionStatusSm::Ptr(new ViSessionStatusSm(notifier, viConfig, root)));
        // Notification starts only once the watcher is fully built and held by a pointer.
        watcher->hasNotificationActiveIs(true);
        return watcher;
      });
}

Orb::Ptr<ViSessionStatusSm> ViConfigSm::viSessionStatusSmDel() { return viSessionStatusSm_.del(); }

// Any change of the connection settings means a new session: the launcher restarts the agent with them.
void ViConfigSm::handleViConfig() {
  GW_TRACE(5, "void GuestWatch::ViConfigSm::handleViConfig()");
  Orb::exitProcess(0);
}

void ViConfigSm::handleInitialized() {
  GW_TRACE(5, "void GuestWatch::ViConfigSm::handleInitialized()");
  // Set before the watcher is made, so that code reached from the next call already sees this
  // machine as initialised.
  initializedIs(true);
  viSessionStatusSmIs(status_->vCenterSessionStatus(), viConfig(), root_);
}

void ViConfigSm::hasNotificationActiveIs(bool on) {
  if (on == hasNotificationActive()) return;
  PtrInterface::hasNotificationActiveIs(on);
  if (orbViConfig_) orbViConfig_->hasNotificationActiveIs(on);
  if (viSessionStatusSm_) viSessionStatusSm_->hasNotificationActiveIs(on);
}

void ViConfigSm::orbDoZombieReactors(bool on) {
  // The mark doubles as the guard: a second call with the same value returns before it reaches the
  // reactor.
  if (on == orbMarkedForDeletion()) return;
  if (orbViConfig_) orbViConfig_->orbDoZombieReactors(on);
  orbMarkedForDeletionIs(on);
}

}  // namespace GuestWatch
