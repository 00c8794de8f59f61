// "show guestwatch vxlan" texts, through the callback's entry point, on the worked example of the pool page
// with a VM on one segment.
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
    m.poolExample();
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
