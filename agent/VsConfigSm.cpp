#include "agent/VsConfigSm.h"

#include <cerrno>
#include <exception>

#include "agent/RootSm.h"
#include "platform/orb/ActivityLock.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/VmwareVsSm.h"
#include "platform/vmwarevi/VsConfigComplete.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vshield/VShieldSessionAgentSm.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

namespace {

// Holds the framework's activity lock for its life, with the lock's flag set. A thread that already holds
// the lock runs the work without taking or releasing it.
class ActivityLockHold {
 public:
  ActivityLockHold() : lock_(*Orb::ActivityLockAnchor::lock()) {
    int const r = lock_.lock();
    if (r != 0 && r != EDEADLK) throw Orb::ErrnoException(r, "Failed to grab lock");
    taken_ = r == 0;
    savedFlag_ = lock_.flag();
    lock_.flagIs(true);
  }
  ~ActivityLockHold() noexcept(false) {
    lock_.flagIs(savedFlag_);
    if (!taken_) return;
    int const r = lock_.unlock();
    // Not while another exception leaves the work: that one is the failure to report.
    if (r != 0 && std::uncaught_exceptions() == 0) throw Orb::ErrnoException(r, "Failed to release the lock");
  }
  ActivityLockHold(ActivityLockHold const&) = delete;
  ActivityLockHold& operator=(ActivityLockHold const&) = delete;

 private:
  Orb::ActivityLock& lock_;
  bool taken_ = false;
  bool savedFlag_ = false;
};

}  // namespace

void VsConfigSm::handleVsConfig() {
  GW_TRACE(5, "void GuestWatch::VsConfigSm::handleVsConfig()");
  if (!initialized()) return;
  VmwareVI::VsConfig::PtrConst const config = in_.vsConfig;
  if (!config || !complete(*config)) return;
  switch (in_.status->vShieldSessionStatus()->sessionState()) {
    case VmwareVI::kSessionDown:
      doStartVShieldSession(config);
      break;
    case VmwareVI::kSessionUp:
    case VmwareVI::kSessionConnected:
      doReinitializeVxlanState();
      break;
    default:
      GW_ASSERT(false && "Unexpected session status");
  }
}

// A new vShield state machine and REST thread on every start: the root replaces any earlier driver.
void VsConfigSm::doStartVShieldSession(VmwareVI::VsConfig::PtrConst const& config) {
  GW_TRACE(6, "Initialize Vxlan SMs");
  VmwareVI::VmwareVsSm::Ptr const vsSm =
      VmwareVI::vmwareVsSmFactory(in_.status->restStatus(), in_.status->vShieldSessionStatus(), config,
                                  in_.status->vs(), true, GuestWatch::publishedVs);
  VmwareVI::RestThread::Ptr const restThread = VmwareVI::restThreadFactory(vsSm);
  Orb::Ptr<Orb::Clock const> const clock = Orb::activityManager()->config()->clock();
  in_.root->vShieldSessionAgentSmIs({.vsConfig = config,
                                     .sessionStatus = in_.status->vShieldSessionStatus(),
                                     .vi = in_.root->inputs().vi,
                                     .vs = in_.status->vs(),
                                     .restThread = restThread,
                                     .clock = clock,
                                     .cliRequestDir = in_.cliRequestDir,
                                     .cliRequestStatus = in_.cliRequestStatus});
}

// The library's vShield machine, its thread and the driver stay; only the published model starts afresh,
// and the driver's views read the new one.
void VsConfigSm::doReinitializeVxlanState() {
  GW_TRACE(6, "Re-initialize Vxlan state");
  ActivityLockHold const hold;
  in_.status->vsDel();
  in_.status->vsIs("vs");
  if (Orb::Ptr<VShieldSessionAgentSm> const driver = in_.root->vShieldSessionAgentSm()) {
    driver->vsIs(in_.status->vs());
    driver->handleHeartBeat();
  }
}

void VsConfigSm::handleInitialized() {
  GW_TRACE(5, "void GuestWatch::VsConfigSm::handleInitialized()");
  initializedIs(true);
  handleVsConfig();
}

}  // namespace GuestWatch
