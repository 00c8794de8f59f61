#pragma once

// The GuestWatch::Status family: the generated types and what the generator cannot express.
#include <memory>

#include "platform/status/GuestWatchStatus.h"
#include "platform/status/IntfStatusIndex.h"

namespace GuestWatch {

// The published status of one session, registered under its type name "GuestWatch::Status".
// A port group and its VTEP or logical-switch role hold each other; a port group that leaves the status
// (removed, or the status itself goes) lets such a role go, so neither outlives its last user.
class Status : public StatusModel {
 public:
  using Ptr = Orb::Ptr<Status>;
  using PtrConst = Orb::Ptr<Status const>;

  using StatusModel::StatusModel;
  ~Status() override;

  // The generated removals, and the removed port group lets a role that holds it go (notified as onRole()).
  PortGroup::Ptr portGroupDel(Orb::Name const& k);
  PortGroup::Ptr portGroupDel(PortGroupIterator& it) { return portGroupDel(it.key()); }
  void portGroupDelAll();

  // The interface entries by host and by the VM entries they hold; made on first use (a status that is
  // only built and read, as a command's snapshot, never pays for it) and kept up to date from then on.
  IntfStatusIndex const& intfStatusIndex();

 protected:
  void intfStatusNotify(Orb::Name const& key) override;

 private:
  std::unique_ptr<IntfStatusIndex> intfStatusIndex_;
};

// A VM's fault-tolerance state as published: primary and secondary kept, every other value not configured.
FTStatus ftStatusOf(VmwareVI::FTStatus ft);

// The vShield model `owner` publishes now, when it is a status (a VmwareVI::VsModelLocator): a vShield
// connection fills that one, also after the status replaced the model it was given.
VmwareVI::VS::Ptr publishedVs(Orb::Entity const& owner);

// A new standard role named after the port group `name`.
StandardRole::Ptr standardRoleFactory(Orb::Name const& name);

// The segment whose vmEntry collection holds `entry`; null when no segment holds it.
PortGroupSegment::PtrConst holdingSegment(VmEntry const& entry);

// The logical switch whose role collection holds `role`; null when no switch holds it.
LogicalSwitch::PtrConst holdingSwitch(LogicalSwitchRole const& role);

}  // namespace GuestWatch
