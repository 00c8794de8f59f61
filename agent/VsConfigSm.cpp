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

VsConfigSm::VsConfigSm(Inputs const& in)
    : status_(in.status), root_(in.root), cliRequestDir_(in.cliRequestDir), cliRequestStatus_(in.cliRequestStatus) {
  orbVsConfig_.is(in.vsConfig, this);
}

void VsConfigSm::handleVsConfig() {
  GW_TRACE(5, "void GuestWatch::VsConfigSm::handleVsConfig()");
  if (!initialized()) return;
  VmwareVI::VsConfig::PtrConst const config = vsConfig();
  if (!config || !complete(*config)) return;
  switch (status_->vShieldSessionStatus()->sessionState()) {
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
  VmwareVI::VmwareVsSm::Ptr const vsSm = VmwareVI::vmwareVsSmFactory(
      status_->restStatus(), status_->vShieldSessionStatus(), config, status_->vs(), true, GuestWatch::publishedVs);
  VmwareVI::RestThread::Ptr const restThread = VmwareVI::restThreadFactory(vsSm);
  Orb::Ptr<Orb::Clock const> const clock = Orb::activityManager()->config()->clock();
  root_->vShieldSessionAgentSmIs({.vsConfig = config,
                                  .sessionStatus = status_->vShieldSessionStatus(),
                                  .vi = root_->vi(),
                                  .vs = status_->vs(),
                                  .restThread = restThread,
                                  .clock = clock,
                                  .cliRequestDir = cliRequestDir_,
                                  .cliRequestStatus = cliRequestStatus_});
}

// The library's vShield machine, its thread and the driver stay; only the published model starts afresh,
// and the driver's views read the new one.
void VsConfigSm::doReinitializeVxlanState() {
  GW_TRACE(6, "Re-initialize Vxlan state");
  ActivityLockHold const hold;
  status_->vsDel();
  status_->vsIs("vs");
  if (Orb::Ptr<VShieldSessionAgentSm> const driver = root_->vShieldSessionAgentSm()) {
    driver->vsIs(status_->vs());
    driver->handleHeartBeat();
  }
}

void VsConfigSm::handleInitialized() {
  GW_TRACE(5, "void GuestWatch::VsConfigSm::handleInitialized()");
  initializedIs(true);
  handleVsConfig();
}

}  // namespace GuestWatch
