/*
 * Turns a NIC's packet and byte counts into a PortCounters sample stamped with `at` and filed
 * under the switch's key and the NIC's port key.
 */
#include "platform/vmwarevi/sim/Builder.h"

namespace VmwareVI::Sim {

namespace {

// Three packet classes: unicast, multicast, broadcast.
void readClasses(JsonValue const& j, char const* key, Orb::U64 (&into)[3]) {
  auto const list = j.optionalMember(key);
  // Without a list, `into` stays as the caller had it.
  if (!list) return;
  auto const classes = list->elements();
  if (classes.size() != 3) list->fail("must list 3 counts: unicast, multicast, broadcast");
  for (std::size_t i = 0; i < 3; ++i) into[i] = classes[i].counter();
}

Orb::U64 readCount(JsonValue const& j, char const* key) {
  auto const v = j.optionalMember(key);
  return v ? v->counter() : 0;
}

}  // namespace

void Builder::portCountersIs(JsonValue const& j, Data::Vnic const& nic, double at) {
  j.onlyKeys({"packetsOut", "packetsIn", "bytesOut", "bytesIn"});
  // bindVnic sets portKey only on a distributed port group, so the NIC must be bound before this
  // is called.
  if (nic.portKey.empty()) j.fail("only a NIC on a distributed port group has port counters");
  std::string dvsKey;
  // The NIC carries the switch's uuId while samples go by its key, hence the search.
  work_.dvses.forEach([&](Data::Dvs const& d) {
    if (d.uuId == nic.switchId) dvsKey = d.key;
  });
  OrbDvPortStat stat;
  readClasses(j, "packetsOut", stat.packetsOut);
  readClasses(j, "packetsIn", stat.packetsIn);
  stat.bytesOut = readCount(j, "bytesOut");
  stat.bytesIn = readCount(j, "bytesIn");
  out_.counters.push_back(PortCounters{at, dvsKey, nic.portKey, stat});
}

}  // namespace VmwareVI::Sim
