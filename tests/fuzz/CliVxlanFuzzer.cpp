// "show guestwatch vxlan" texts, through the callback's entry point, on a transport zone with two segments.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/orb/TestLoop.h"
#include "tests/fuzz/CliAsk.h"
#include "vshield/VShieldCallback.h"
#include "vshield/VxlanTestModel.h"

namespace {

struct VxlanWorld {
  VxlanWorld() {
    m.scope("vdnscope-1", "tz-lab", "Lab transport zone");
    m.dvs("dvs-7", "dvs-lab");
    m.pg("dvportgroup-1", "vxw-vmknicPg-dvs-7-120", "dvs-7", 120);
    m.pg("dvportgroup-2", "vxw-dvs-7-virtualwire-1-sid-5000-web-tier", "dvs-7");
    m.segment("virtualwire-1", "web-tier", "vdnscope-1", {"dvportgroup-2"});
    m.segment("virtualwire-2", "db-tier", "vdnscope-1", {"dvportgroup-2=false"});
    m.cluster("domain-c1", "cluster-a", "dvs-7");
    m.host("host-1", "esx-01", "domain-c1");
    m.vmk("host-1", "vmk1", "dvportgroup-1", "10.20.30.11/24", 1600);
    m.vm("vm-1", "web-01", "host-1", {"dvportgroup-2"});
    callback->viIs(m.vi);
    callback->vsIs(m.vs);
  }
  Orb::TestLoop loop;
  GuestWatch::VxlanTest::Model m;
  GuestWatch::VShieldCallback::Ptr callback = GuestWatch::vShieldCallbackFactory("GuestWatch", "VShieldCallback");
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static VxlanWorld world;
  cliAsk(*world.callback, std::string(reinterpret_cast<char const*>(data), size));
  return 0;
}
