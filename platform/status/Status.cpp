#include "platform/status/Status.h"

#include "platform/orb/TypeRegistry.h"

namespace GuestWatch {

namespace {

Orb::TypeRegistration const registration(Status::kOrbTypeName,
                                         [](Orb::Name const& name) { return Orb::Ptr<Orb::Entity>(new Status(name)); });

// Breaks the port group <-> role cycle of a port group the status no longer holds.
void release(PortGroup& pg) {
  if (pg.role() && pg.role()->kind() != PortGroupRole::kStandardKind) pg.roleDel();
}

// Owning collections make the owner an entry's parent.
template <class Holder>
Orb::Ptr<Holder const> holder(Orb::Entity const& entry) {
  // A null parent, or one of another type, casts to null, so the result is empty.
  return Orb::Ptr<Holder const>(dynamic_cast<Holder const*>(entry.parent()));
}

}  // namespace

VmwareVI::VS::Ptr publishedVs(Orb::Entity const& owner) {
  auto const* status = dynamic_cast<Status const*>(&owner);
  return status ? status->vs() : VmwareVI::VS::Ptr();
}

Status::~Status() {
  // Runs before the base class is destroyed, while its collection can still be walked.
  for (auto it = portGroupIterator(); it; ++it) release(*it);
}

PortGroup::Ptr Status::portGroupDel(Orb::Name const& k) {
  PortGroup::Ptr pg = StatusModel::portGroupDel(k);
  // An unknown key gives a null pg; otherwise pg keeps the removed port group alive while its role
  // is cleared.
  if (pg) release(*pg);
  return pg;
}

void Status::portGroupDelAll() {
  for (auto it = portGroupIterator(); it; ++it) portGroupDel(it);
}

IntfStatusIndex const& Status::intfStatusIndex() {
  if (!intfStatusIndex_) intfStatusIndex_ = std::make_unique<IntfStatusIndex>(*this);
  return *intfStatusIndex_;
}

void Status::intfStatusNotify(Orb::Name const& key) {
  if (intfStatusIndex_) intfStatusIndex_->intfStatusIs(key);
}

FTStatus ftStatusOf(VmwareVI::FTStatus ft) {
  switch (ft) {
    case VmwareVI::FTStatus::primary:
      return FTStatus::primary;
    case VmwareVI::FTStatus::secondary:
      return FTStatus::secondary;
    default:
      return FTStatus::notConfigured;
  }
}

StandardRole::Ptr standardRoleFactory(Orb::Name const& name) { return StandardRole::Ptr(new StandardRole(name)); }

PortGroupSegment::PtrConst holdingSegment(VmEntry const& entry) { return holder<PortGroupSegment>(entry); }

LogicalSwitch::PtrConst holdingSwitch(LogicalSwitchRole const& role) { return holder<LogicalSwitch>(role); }

}  // namespace GuestWatch
