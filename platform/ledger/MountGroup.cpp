/*
 * Collects the mounts of one mounter and serves them together in one later pass of the activity
 * loop. Closing the group posts its completion, which creates the entities, gathers the failures,
 * lists the group with the entity manager and finally tells the mounter. Because that step is
 * posted, the mounter is not called back from inside doClose.
 */
#include "platform/ledger/MountGroup.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/ledger/EntityManager.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("MountGroup");

namespace Ledger {

namespace {

// The two placeholders take the mounter's name and the text of the exception.
Orb::LogHandle mountFailed("LEDGER_MOUNT_FAILED", Orb::LogSeverity::error, "Mount for %s failed: %s",
                           "The state database could not provide an entity that an agent asked for; the agent "
                           "runs without it.",
                           Orb::CallSupportIfPersists, 0.0, 0.0, 0);

}  // namespace

MountGroup::MountGroup(Orb::Ptr<EntityManager> entityManager, Mounter::Ptr mounter)
    : entityManager_(std::move(entityManager)), mounter_(std::move(mounter)) {}

void MountGroup::refuseWhenClosed(char const* operation) const {
  if (closed_) throw Orb::OperationNotSupportedException(std::string(operation) + " on a closed mount group");
}

void MountGroup::doMount(Mount const& mount) {
  refuseWhenClosed("doMount");
  mounts_.push_back(mount);
}

void MountGroup::doClose(bool, Orb::String8 const&, double) {
  refuseWhenClosed("doClose");
  // Set before posting, so a second doClose is refused and the completion cannot be posted twice.
  closed_ = true;
  // The captured reference keeps the group alive until complete has run, even when the caller has
  // dropped its own.
  Orb::activityManager()->post([self = Ptr(this)] { self->complete(); });
}

void MountGroup::complete() {
  GW_TRACE(6, "MountGroup::complete() " << *mounter_ << " " << mounts_.size() << " mounts");
  for (Mount const& mount : mounts_) {
    // Caught for each mount, so one failure does not keep the later mounts from being served.
    try {
      entityManager_->entityIs(mount.path, mount.typeName.stringValue());
    } catch (std::exception const& e) {
      Orb::String8 const failure(std::string(e.what()));
      status_.failures.push_back(failure);
      Orb::log(mountFailed, mounter_->name(), failure);
    }
  }
  // Set before the manager and the mounter get to see the group, since the status is final from
  // here on.
  completed_ = true;
  // Released before the mounter is told: it may end the process or drop the last reference elsewhere.
  Orb::Ptr<EntityManager> const entityManager = std::move(entityManager_);
  // The locals keep both objects alive for the calls below. With the members emptied, the
  // manager's list of groups and the group no longer hold each other in a cycle.
  Mounter::Ptr const mounter = std::move(mounter_);
  entityManager->mountGroupCompleteIs(PtrConst(this));
  mounter->handleMountStatus(status_, entityManager);
}

}  // namespace Ledger
