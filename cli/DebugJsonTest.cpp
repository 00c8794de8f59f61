// The debug objects of single inventory entities, as serialised text: key order, null for empty texts,
// integer widths, reals, enumeration texts and nested collections.
#include "cli/DebugJson.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "cli/ShowAll.h"
#include "cli/ShowDebug.h"
#include "platform/orb/Json.h"
#include "platform/orb/JsonOwner.h"
#include "platform/orb/TestLoop.h"

namespace {

using namespace GuestWatch;

// Runs one populate function on a fresh builder and gives the object as a single line. The
// functions are passed by their own names because the overloaded populateDebugJson could not be
// deduced here. Callers compare the whole string, so key order and spacing count as well as the
// values.
template <class Populate, class Entity>
std::string text(Populate populate, Entity const& entity) {
  JsonBuilder json;
  populate(json, entity);
  // The JsonText temporary frees the buffer with std::free at the end of this statement, after the
  // returned string has copied it.
  return JsonText(json_dumps(json.handle(), 0), &std::free).get();
}

// Collects the top-level keys alone, without their order; the keys of nested objects are not
// entered. An empty object gives an empty set, because its iterator is null from the start.
std::set<std::string> keysOf(json_t* object) {
  std::set<std::string> keys;
  for (void* it = json_object_iter(object); it; it = json_object_iter_next(object, it))
    keys.insert(json_object_iter_key(it));
  return keys;
}

std::set<std::string> keysOf(std::string const& text) {
  // The named owner keeps the parsed tree alive while its keys are read. Text that does not parse
  // leaves it null, and the set then comes out empty, which fails a comparison that expects at
  // least objType and name.
  Orb::JsonOwner const parsed(json_loads(text.c_str(), 0, nullptr));
  return keysOf(parsed.get());
}

// Built anew for each test, so names such as "host-1" can recur without the tests meeting. The
// loop is declared first and therefore outlives the inventory.
struct DebugJsonTest : ::testing::Test {
  Orb::TestLoop loop;
  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
};

TEST_F(DebugJsonTest, PortGroupWritesVlansAsIntegersTheAccessVlanAsTextAndNoTrunkListAsNull) {
  auto const pg = vi->portGroupIs("dvportgroup-11");
  pg->pgNameIs("web");
  pg->vlanIdIs(100);
  pg->accessVlanIdIs("100");
  pg->switchRefIs("dvs-1");
  // The lowest 32-bit value shows that the sign survives: taken as unsigned it would print
  // 2147483648. The end of the range is left unset and prints as 0, not null, since only texts
  // have an empty form.
  pg->sVlanIdIs(std::numeric_limits<Orb::S32>::min());
  pg->activeIs(true);
  EXPECT_EQ(text(populatePortGroupJson, pg),
            R"({"objType": "VmwareVI::PortGroup", "name": "dvportgroup-11", "pgName": "web", "vlanId": 100, )"
            R"("accessVlanId": "100", "switchRef": "dvs-1", "trunk": false, "trunkAllowedVlans": null, )"
            R"("sVlanId": -2147483648, "eVlanId": 0, "active": true})");
}

TEST_F(DebugJsonTest, InterfaceMapWidensTheSmallCountersWithoutSign) {
  auto const entry = vi->intfToEsxMapIs("Ethernet5");
  entry->lagNameIs("Port-Channel10");
  entry->cleanupIntfStatusIs(true);
  // All bits set in both counters: widened with sign, the 255 here and the 65535 below would each
  // print as -1.
  entry->cleanupAfterIs(std::numeric_limits<Orb::U8>::max());
  entry->nwInfoRspCntIs(std::numeric_limits<Orb::U16>::max());
  entry->nwInfoReqCntIs(1);
  EXPECT_EQ(text(populateIntfToEsxMapJson, entry),
            R"({"objType": "VmwareVI::IntfToEsxMap", "name": "Ethernet5", "lagName": "Port-Channel10", )"
            R"("cleanupIntfStatus": true, "cleanupAfter": 255, "hostRef": null, "vmnicKey": null, "linkUp": false, )"
            R"("nwInfoRspCnt": 65535, "nwInfoReqCnt": 1})");
}

TEST_F(DebugJsonTest, DistributedSwitch) {
  auto const dvs = vi->dvsIs("dvs-1");
  dvs->dvsNameIs("dvs-lab");
  // The uuId was never set, yet its key stays, with null as the value.
  EXPECT_EQ(text(populateDvsJson, dvs),
            R"({"objType": "VmwareVI::DVS", "name": "dvs-1", "uuId": null, "dvsName": "dvs-lab"})");
}

// The expected text also separates two kinds of unset number: an untouched real prints as 0.0,
// while an untouched integer prints as 0.
TEST_F(DebugJsonTest, NicWithoutNeighbourHasFourNullsAndARealRefreshTimeAtZero) {
  auto const pnic = vi->esxHostIs("host-1")->pnicIs("vmnic0");
  pnic->pnicIdIs(std::numeric_limits<Orb::U8>::max());
  pnic->macAddressIs("00:50:56:01:02:03");
  pnic->duplexIs(Interface::EthDuplex::full);
  pnic->speedIs(Interface::EthSpeed::speed10Gbps);
  pnic->mtuIs(9000);
  // Needs more than a signed 32-bit integer on the way to JSON, where 4294967295 would turn into
  // -1.
  pnic->configIdIs(std::numeric_limits<Orb::U32>::max());
  // The expected text is built with the same valueToStrep call, so this test fixes that the
  // counters appear as that one quoted text, not how the text is laid out.
  pnic->statsIs({.inOctets = 7});
  pnic->linkStatusIs(static_cast<Interface::LinkStatus>(9));  // no text: null
  EXPECT_EQ(text(populatePnicJson, pnic),
            R"({"objType": "VmwareVI::Pnic", "name": "vmnic0", "pnicId": 255, "macAddress": "00:50:56:01:02:03", )"
            R"("uplinkPortKey": null, "switchId": null, "dvsName": null, "label": null, "uplinkName": null, )"
            R"("deviceName": null, "duplex": "full", "speed": "speed10Gbps", "mtu": 9000, "peerIntf": null, )"
            R"("peerDevId": null, "peerMgmtAddr": null, "peerSysName": null, "vendor": null, "model": null, )"
            R"("active": false, "configId": 4294967295, "stats": ")" +
                Interface::valueToStrep({.inOctets = 7}).stringValue() +
                R"(", "counterRefreshTime": 0.0, "operStatus": "unknown", "linkStatus": null})");
}

TEST_F(DebugJsonTest, VnicWithoutAddressShowsTheUnsetAddress) {
  auto const vnic = vi->vmIs("vm-1")->vnicIs("4000");
  vnic->macAddressIs("00:50:56:aa:01:01");
  vnic->labelIs("Network adapter 1");
  // 12.5 has an exact binary form, so the printed real is short and the comparison does not hang
  // on rounding.
  vnic->counterRefreshTimeIs(12.5);
  vnic->operStatusIs(Interface::IntfOperStatus::up);
  vnic->linkStatusIs(Interface::LinkStatus::up);
  vnic->vnicTypeIs(VmwareVI::PeerType::vmNic);
  EXPECT_EQ(text(populateVnicJson, vnic),
            R"({"objType": "VmwareVI::Vnic", "name": "4000", "macAddress": "00:50:56:aa:01:01", )"
            R"("ipAddrWithMask": "0.0.0.0/0", "portKey": null, "dvsName": null, "switchId": null, )"
            R"("label": "Network adapter 1", "portGroup": null, "vmotionPg": null, "active": false, "configId": 0, )"
            R"("stats": ")" +
                Interface::valueToStrep({}).stringValue() +
                R"(", "counterRefreshTime": 12.5, "operStatus": "up", "linkStatus": "up", "mtu": 0, )"
                R"("vnicType": "vmNic"})");
}

TEST_F(DebugJsonTest, VmWithoutVnicsHasAnEmptyVnicObjectAndNoVmType) {
  auto const vm = vi->vmIs("vm-12");
  vm->vmNameIs("web-01");
  vm->hostRefIs("host-1");
  vm->ftStatusIs(VmwareVI::FTStatus::primary);
  vm->powerStateIs(true);
  // Set on purpose: the missing key then shows that the member is left out, and not merely skipped
  // for having a default value.
  vm->vmTypeIs(VmwareVI::VmType::vmTemplate);
  EXPECT_EQ(text(populateVmJson, vm),
            R"({"objType": "VmwareVI::Vm", "name": "vm-12", "vmName": "web-01", "hostRef": "host-1", )"
            R"("hostName": null, "ftStatus": "primary", "vmotionDst": null, "inVmotion": false, )"
            R"("vmotionFailed": false, "powerState": true, "vnic": {}})");
}

TEST_F(DebugJsonTest, VmNestsEachVnicAsItsOwnObject) {
  auto const vm = vi->vmIs("vm-12");
  auto const vnic = vm->vnicIs("4000");
  vnic->portKeyIs("17");
  // The inner object is produced by populateVnicJson itself, so this checks the nesting and the
  // key, which is the vNIC's name "4000". What the inner object contains is checked by the vNIC
  // test above. Of the two closing braces, one ends the collection and one the VM.
  EXPECT_EQ(text(populateVmJson, vm), R"({"objType": "VmwareVI::Vm", "name": "vm-12", "vmName": null, )"
                                      R"("hostRef": null, "hostName": null, "ftStatus": "notConfigured", )"
                                      R"("vmotionDst": null, "inVmotion": false, "vmotionFailed": false, )"
                                      R"("powerState": false, "vnic": {"4000": )" +
                                          text(populateVnicJson, vnic) + "}}");
}

TEST_F(DebugJsonTest, HostWithEmptyCollectionsAndNoVm) {
  auto const host = vi->esxHostIs("host-1");
  // The same 32 set bits as numCpus below, but in a signed member: this one must print as -1 and
  // that one as 4294967295.
  host->hostIdIs(-1);
  host->hostNameIs("esx-01");
  host->numCpusIs(std::numeric_limits<Orb::U32>::max());
  host->pnicIdIs(2);
  // Empty collections stay as {}, whereas the absent VM becomes null. portGroup stands between
  // pnic and vnic although the host inherits it, and pnicId comes after vmname.
  EXPECT_EQ(text(populateEsxHostJson, host),
            R"({"objType": "VmwareVI::EsxHost", "name": "host-1", "hostId": -1, "hostName": "esx-01", )"
            R"("networkId": null, "dcRef": null, "parentRef": null, "cpuDescription": null, )"
            R"("numCpus": 4294967295, "numCores": 0, "vendor": null, "model": null, "serviceTag": null, )"
            R"("pnic": {}, "portGroup": {}, "vnic": {}, "vswitch": {}, "vmname": null, "pnicId": 2})");
}

TEST_F(DebugJsonTest, HostNestsItsCollectionsAndNamesItsVmByVmName) {
  auto const host = vi->esxHostIs("host-1");
  auto const pnic = host->pnicIs("vmnic0");
  // The key holds dots, a hyphen and a blank, and must reach the JSON unchanged.
  auto const pg = host->portGroupIs("key-vim.host.PortGroup-VM Network");
  pg->pgNameIs("VM Network");
  auto const vmk = host->vnicIs("vmk0");
  host->vswitchIs("vs0host-1", "vSwitch0");
  // The virtual switches are a map of texts and not entities, so each value is a bare string, and
  // an empty one turns into null like any other empty text.
  host->vswitchIs("vs1host-1", "");
  auto const vm = vi->vmIs("vm-12");
  vm->vmNameIs("vcsa");
  host->vmIs(vm);
  // Puts the host's own members and the order of its collections in literal text, and takes the
  // nested objects from their own populate functions. A change to a NIC's members therefore shows
  // up in the NIC's test and not here.
  std::string const expected =
      R"({"objType": "VmwareVI::EsxHost", "name": "host-1", "hostId": 0, "hostName": null, "networkId": null, )"
      R"("dcRef": null, "parentRef": null, "cpuDescription": null, "numCpus": 0, "numCores": 0, "vendor": null, )"
      R"("model": null, "serviceTag": null, "pnic": {"vmnic0": )" +
      text(populatePnicJson, pnic) + R"(}, "portGroup": {"key-vim.host.PortGroup-VM Network": )" +
      text(populatePortGroupJson, pg) + R"(}, "vnic": {"vmk0": )" + text(populateVnicJson, vmk) +
      R"(}, "vswitch": {"vs0host-1": "vSwitch0", "vs1host-1": null}, "vmname": "vcsa", "pnicId": 0})";
  EXPECT_EQ(text(populateEsxHostJson, host), expected);
  // The VM is still attached but has lost its name. The result is the same null as for a host
  // without a VM, so a reader of the document cannot tell the two apart by this key.
  vm->vmNameIs("");
  EXPECT_NE(text(populateEsxHostJson, host).find(R"("vmname": null)"), std::string::npos);
}

// Each object shows every member the entity's state dump holds (the schema's whole list, written by other
// generated code), but for the few it names otherwise or leaves out: a member the debug view missed fails.
TEST_F(DebugJsonTest, EachObjectShowsEveryMemberOfItsEntityButTheNamedExceptions) {
  auto const host = vi->esxHostIs("host-1");
  auto const vm = vi->vmIs("vm-1");
  // One comparison: the keys the debug view shows against those of the entity's dump, corrected by
  // the two sets of exceptions.
  struct Row {
    char const* type;
    std::string shown;
    // A reference into the inventory, which goes on holding the entity after the pointer used to
    // look it up is gone.
    Orb::Entity const& entity;
    std::set<std::string> leftOut;
    // Keys that the view writes under a name the dump does not have, such as vmname in place of
    // vm.
    std::set<std::string> added;
  } const rows[] = {
      {"PortGroup", text(populatePortGroupJson, vi->portGroupIs("pg")), *vi->portGroup("pg"), {}, {}},
      {"IntfToEsxMap",
       text(populateIntfToEsxMapJson, vi->intfToEsxMapIs("Ethernet1")),
       *vi->intfToEsxMap("Ethernet1"),
       {},
       {}},
      {"DVS", text(populateDvsJson, vi->dvsIs("dvs-1")), *vi->dvs("dvs-1"), {}, {}},
      {"Pnic", text(populatePnicJson, host->pnicIs("vmnic0")), *host->pnic("vmnic0"), {}, {}},
      {"Vnic", text(populateVnicJson, vm->vnicIs("4000")), *vm->vnic("4000"), {}, {}},
      {"Vm", text(populateVmJson, vm), *vm, {"vmType"}, {}},
      {"EsxHost", text(populateEsxHostJson, host), *host, {"vm"}, {"vmname"}},
      {"VI", debugAllText(*vi), *vi, {"initialNetworkHints", "responsesWithCallback"}, {}},
  };
  for (auto const& row : rows) {
    Orb::JsonOwner const dump(Orb::dumpJson(row.entity));
    std::set<std::string> expected = keysOf(dump.get());
    // Erasing must remove exactly one key. An exception for a member that no longer exists thus
    // fails too, and the lists cannot go stale unnoticed.
    for (auto const& key : row.leftOut) EXPECT_EQ(expected.erase(key), 1u) << row.type << ": no member " << key;
    expected.insert(row.added.begin(), row.added.end());
    // Added for every row; where the dump already has one of them, the set simply stays as it is.
    expected.insert({"objType", "name"});
    // Equality works both ways: a member missing from the view fails, and so does a key the view
    // invents. For the host, the expected set is the dump's keys without vm, plus vmname, objType
    // and name.
    EXPECT_EQ(keysOf(row.shown), expected) << row.type;
  }
}

}  // namespace
