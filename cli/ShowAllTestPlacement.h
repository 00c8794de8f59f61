#pragma once

// Tests and benchmarks: a placement that fills and resolves as the published status does, for inventories
// built by hand (distributed ports by the vNIC's own switch id and port group, standard ports by the host's
// port group of that display name).

#include "cli/ShowAllSnapshot.h"

namespace GuestWatch::ShowAllTest {

inline VmwareVI::PortGroup::PtrConst hostPortGroup(VmwareVI::Vnic const& vnic, VmwareVI::EsxHost const& host) {
  for (auto pg = host.portGroupIteratorConst(); pg; ++pg)
    if (pg->pgName() == vnic.portGroup()) return pg.ptr();
  return nullptr;
}

inline ShowAllPlacement placement() {
  return {
      .updateHostInfo =
          [](IntfStatus::Ptr intf, VmwareVI::EsxHost::PtrConst host, VmwareVI::Pnic::PtrConst pnic) {
            auto const* vi = dynamic_cast<VmwareVI::VI const*>(host->parent());
            intf->hostRefIs(host->name());
            intf->switchIdIs(pnic->switchId());
            intf->hostNameIs(host->hostName());
            bool const standard = pnic->dvsName().empty();
            intf->switchNameIs(standard ? host->vswitch(pnic->switchId()) : pnic->dvsName());
            intf->uplinkNameIs(standard ? pnic->deviceName() : pnic->uplinkName());
            intf->datacenterIs(vi ? vi->dcRefTodcName(host->dcRef()) : Orb::String8());
          },
      .findSwitchId =
          [](VmwareVI::Vnic::PtrConst vnic, VmwareVI::EsxHost::PtrConst host, VmwareVI::VI::PtrConst) {
            if (!vnic->portKey().empty()) return vnic->switchId();
            auto const pg = hostPortGroup(*vnic, *host);
            return pg ? Orb::String8(pg->switchRef().stringValue() + host->name().stringValue()) : Orb::String8();
          },
      .findPortGroupKey =
          [](VmwareVI::Vnic::PtrConst vnic, VmwareVI::EsxHost::PtrConst host, VmwareVI::VI::PtrConst) {
            if (!vnic->portKey().empty()) return vnic->portGroup();
            auto const pg = hostPortGroup(*vnic, *host);
            return pg ? Orb::String8(pg->name().stringValue()) : Orb::String8();
          },
  };
}

}  // namespace GuestWatch::ShowAllTest
