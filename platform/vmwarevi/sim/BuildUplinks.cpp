#include <algorithm>

#include "platform/vmwarevi/PnicConfigId.h"
#include "platform/vmwarevi/sim/Builder.h"

namespace VmwareVI::Sim {

Data::Pnic& Builder::pnicOf(JsonValue const& j, Data::Host& host) {
  JsonValue const name = j.member("pnic");
  auto const nic =
      std::find_if(host.pnics.begin(), host.pnics.end(), [&](Data::Pnic const& p) { return p.key == name.text(); });
  if (nic == host.pnics.end()) name.fail("the host has no NIC named \"" + name.text() + "\"");
  return *nic;
}

// The NIC leaves its switch for another one: its switch data, and so its configuration id, change.
void Builder::moveUplink(JsonValue const& j, double at) {
  j.onlyKeys({"host", "pnic", "switch", "dvs", "uplink"});
  if (!j.has("switch") && !j.has("dvs")) j.fail("needs \"switch\" or \"dvs\"");
  Data::Host changed = host(j.member("host"), j.member("host").text());
  Data::Pnic& nic = pnicOf(j, changed);
  nic.switchId.clear();
  nic.dvsName.clear();
  nic.uplinkName.clear();
  nic.uplinkPortKey.clear();
  attachPnic(j, nic, changed);
  nic.configId = Data::pnicConfigId(nic);
  change(at, std::move(changed));
}

// The NIC leaves the host: vCenter no longer lists it, and the host query no longer reports its neighbour.
void Builder::removePnic(JsonValue const& j, double at) {
  j.onlyKeys({"host", "pnic"});
  Data::Host changed = host(j.member("host"), j.member("host").text());
  Data::Pnic const& nic = pnicOf(j, changed);
  changed.pnics.erase(changed.pnics.begin() + (&nic - changed.pnics.data()));
  change(at, std::move(changed));
}

// The NIC's cable moves: from then on the host query reports the new neighbour (null: none).
void Builder::recable(JsonValue const& j, double at) {
  j.onlyKeys({"host", "pnic", "neighbour"});
  Data::Host host = this->host(j.member("host"), j.member("host").text());
  std::string const key = pnicOf(j, host).key;
  JsonValue const n = j.member("neighbour");
  out_.recablings.push_back({at, host.key, n.isNull() ? Data::PnicHint{key, {}, {}} : readNeighbour(n, key)});
}

}  // namespace VmwareVI::Sim
