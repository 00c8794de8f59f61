#pragma once

#include "cli/VnicCountersTestInventory.h"
#include "platform/vmwarevi/DvPortCounters.h"
#include "session/SessionTestInputs.h"

// A session on the inventory of the counters tests. vCenter gives no counters: each counters request is
// answered with a failure, as a session that is not logged in does.
namespace GuestWatch::Fuzz {

class NoCounters : public VmwareVI::SoapRequestHandler {
 public:
  explicit NoCounters(VmwareVI::VI::Ptr vi) : SoapRequestHandler("noCounters"), vi_(std::move(vi)) {}
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const& request) override {
    auto const* r = dynamic_cast<VmwareVI::RefreshDvPortRequest const*>(request.ptr());
    if (!r) return {};
    auto const held = std::make_shared<VmwareVI::HeldSocket>(r->socket());
    return [vi = vi_, ask = VmwareVI::dvPortAskOf(*r), held](VmwareVI::Worker& w) {
      held->taken();
      w.post([vi, ask] { VmwareVI::dvPortFailureIs(vi.ptr(), ask, "not logged in"); });
    };
  }

 private:
  VmwareVI::VI::Ptr vi_;
};

struct SessionWorld {
  SessionWorld() {
    inputs.soapThread = VmwareVI::soapThreadFactory(Orb::Ptr(new NoCounters(inputs.vi)));
    CountersTest::inventoryIs(*inputs.vi, *inputs.status);
    session = inputs.session();
  }

  SessionTest::Inputs inputs;
  GuestWatchSessSm::Ptr session;
};

// Built at the first input, kept for the run.
inline SessionWorld& sessionWorld() {
  static SessionWorld world;
  return world;
}

}  // namespace GuestWatch::Fuzz
