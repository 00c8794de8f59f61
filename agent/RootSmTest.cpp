// The root state machine: what it builds at start, in which order, and how its children are kept,
// replaced, switched and released.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "agent/AgentWorld.h"
#include "agent/ConfigSm.h"
#include "hosts/HostNwInfoSm.h"
#include "session/SessAgentSm.h"
#include "vlan/VlanSm.h"
#include "vshield/VShieldSessionAgentSm.h"

namespace GuestWatch::Test {
namespace {

struct RootSmTest : AgentWorld {
  RootSmTest() {
    configure();
    start();
  }
  // Position of the first record with exactly this message. If there is none, find_if returns the
  // end and the result equals the number of records, so callers check for a smaller value before
  // they compare positions.
  std::size_t traceIndex(std::string const& message) const {
    auto const& records = capture.records();
    auto it = std::find_if(records.begin(), records.end(), [&](auto const& r) { return r.message == message; });
    return static_cast<std::size_t>(it - records.begin());
  }
};

TEST_F(RootSmTest, StartBuildsTheChildrenInOrderOnTheFirstConnection) {
  std::vector<std::string> const order = {
      "RootSm::handleInitialized()",
      "CdpThread void GuestWatch::SessAgentSm::handleInitialized()",
      "void GuestWatch::GuestWatchSessSm::handleInitialized()",
      "void GuestWatch::HostNwInfoSm::handleInitialized()",
      "ConfigSm::handleInitialized",
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_LT(traceIndex(order[i]), capture.records().size()) << order[i];
    if (i > 0) {
      EXPECT_LT(traceIndex(order[i - 1]), traceIndex(order[i])) << order[i];
    }
  }

  RootSm& r = *root();
  Status::Ptr const s = status();
  VmwareVI::SoapThread::Ptr const soap = r.cdpSessAgentSm()->inputs().soapThread;
  ASSERT_TRUE(soap);
  EXPECT_EQ(soap->wakeUpTime(), 1000.0);
  EXPECT_EQ(r.cdpSessAgentSm()->inputs().instance, "CdpThread");
  EXPECT_EQ(r.cdpSessAgentSm()->inputs().sessionStatus, s->vCenterSessionStatus());
  EXPECT_EQ(r.vlanSm()->inputs().soapThread, soap);
  EXPECT_EQ(r.vlanSm()->inputs().vlanMembersTable->name(), "vlantable");
  EXPECT_EQ(r.vlanSm()->inputs().viConfig, sessionConfig()->entityPtr("viConfig"));
  EXPECT_TRUE(r.vlanSm()->hasNotificationActive());
  EXPECT_FALSE(r.vlanSm()->initialized());
  EXPECT_EQ(r.guestWatchSessSm()->soapThread(), soap);
  EXPECT_FALSE(r.guestWatchSessSm()->inputs().restThread);
  EXPECT_EQ(r.hostNwInfoSm()->inputs().guestWatchSessSm, r.guestWatchSessSm());
  EXPECT_EQ(r.hostNwInfoSm()->inputs().soapThread, soap);
  EXPECT_EQ(r.configSm()->inputs().root, &r);
  EXPECT_FALSE(r.vShieldSessionAgentSm());
  EXPECT_FALSE(r.updateSessAgentSm());
  EXPECT_TRUE(r.hasNotificationActive());
}

// Given a child's inputs again with one changed (or none): whether the root kept the child.
template <class Sm>
bool keptOn(RootSm& r, Orb::Ptr<Sm> const& (RootSm::*child)() const,
            Orb::Ptr<Sm> (RootSm::*childIs)(typename Sm::Inputs const&),
            std::function<void(typename Sm::Inputs&)> change) {
  // Has to be a copy and not a reference, because the accessor returns the slot's own pointer,
  // which changes on replacement. The copy also keeps the old child alive, so a new child cannot
  // reuse its address and look like the kept one.
  Orb::Ptr<Sm> const held = (r.*child)();
  EXPECT_TRUE(held);
  // ASSERT_TRUE cannot be used in a function that returns a value, hence the check followed by an
  // explicit return.
  if (!held) return false;
  // A copy, so the change below leaves the inputs of the held child alone.
  typename Sm::Inputs in = held->inputs();
  change(in);
  Orb::Ptr<Sm> const now = (r.*childIs)(in);
  EXPECT_EQ((r.*child)(), now);
  EXPECT_TRUE(now->hasNotificationActive());
  EXPECT_TRUE(held->hasNotificationActive());  // a replaced child is released, not switched off
  return now == held;
}

// Runs through the children with unchanged inputs, with a replaced input and, for the poll
// drivers, with a session status that is rebound in place.
TEST_F(RootSmTest, EachChildIsKeptOnItsInputsAndReplacedOnAnyOther) {
  // These two steps bring the vShield machine and the update poll driver into being; without them
  // keptOn would find empty slots for both.
  vsConfigIs("sim:vshield", "admin", "secret");
  status()->vCenterSessionStatus()->sessionStateIs(VmwareVI::kSessionConnected);
  // Generic, so that one lambda serves each Inputs type that has a cliRequestStatus. The new
  // object differs by identity, which is enough for the inputs to be unequal.
  auto const otherStatus = [](auto& in) { in.cliRequestStatus = new ::Agent::AgentCommandRequestStatus("other"); };
  auto const otherSession = [](SessAgentSm::Inputs& in) { in.sessionStatus = VmwareVI::sessionStatusFactory("s"); };
  struct Case {
    char const* child;
    char const* input;  // changed; "" for none
    bool kept;
    std::function<bool(RootSm&)> run;
  };
  auto const same = [](auto&) {};
  // The cases share one root and run in this order, so a later case meets the child an earlier one
  // left behind. That does no harm, because keptOn starts from the inputs of the child held at
  // that moment.
  std::vector<Case> const cases = {
      {"configSm", "", true,
       [&](RootSm& r) { return keptOn<ConfigSm>(r, &RootSm::configSm, &RootSm::configSmIs, same); }},
      {"configSm", "cliRequestStatus", false,
       [&](RootSm& r) { return keptOn<ConfigSm>(r, &RootSm::configSm, &RootSm::configSmIs, otherStatus); }},
      {"vShieldSessionAgentSm", "", true,
       [&](RootSm& r) {
         return keptOn<VShieldSessionAgentSm>(r, &RootSm::vShieldSessionAgentSm, &RootSm::vShieldSessionAgentSmIs,
                                              same);
       }},
      {"vShieldSessionAgentSm", "cliRequestStatus", false,
       [&](RootSm& r) {
         return keptOn<VShieldSessionAgentSm>(r, &RootSm::vShieldSessionAgentSm, &RootSm::vShieldSessionAgentSmIs,
                                              otherStatus);
       }},
      {"cdpSessAgentSm", "", true,
       [&](RootSm& r) { return keptOn<SessAgentSm>(r, &RootSm::cdpSessAgentSm, &RootSm::cdpSessAgentSmIs, same); }},
      {"cdpSessAgentSm", "sessionStatus (rebound)", true,
       [&](RootSm& r) {
         // Kept although an input differs: the root first rebinds the held driver to the new
         // status, after which the slot finds equal inputs.
         return keptOn<SessAgentSm>(r, &RootSm::cdpSessAgentSm, &RootSm::cdpSessAgentSmIs, otherSession);
       }},
      {"cdpSessAgentSm", "soapThread", false,
       [&](RootSm& r) {
         // The thread is not rebound the way the session status is, so a different one means a new
         // driver.
         return keptOn<SessAgentSm>(r, &RootSm::cdpSessAgentSm, &RootSm::cdpSessAgentSmIs,
                                    [&](auto& in) { in.soapThread = newSoapThread(); });
       }},
      {"updateSessAgentSm", "sessionStatus (rebound)", true,
       [&](RootSm& r) {
         return keptOn<SessAgentSm>(r, &RootSm::updateSessAgentSm, &RootSm::updateSessAgentSmIs, otherSession);
       }},
      {"updateSessAgentSm", "instance", false,
       [&](RootSm& r) {
         return keptOn<SessAgentSm>(r, &RootSm::updateSessAgentSm, &RootSm::updateSessAgentSmIs,
                                    [](auto& in) { in.instance = "Other"; });
       }},
      {"hostNwInfoSm", "", true,
       [&](RootSm& r) { return keptOn<HostNwInfoSm>(r, &RootSm::hostNwInfoSm, &RootSm::hostNwInfoSmIs, same); }},
      {"hostNwInfoSm", "soapThread", false,
       [&](RootSm& r) {
         return keptOn<HostNwInfoSm>(r, &RootSm::hostNwInfoSm, &RootSm::hostNwInfoSmIs,
                                     [&](auto& in) { in.soapThread = newSoapThread(); });
       }},
      {"guestWatchSessSm", "", true,
       [&](RootSm& r) {
         return keptOn<GuestWatchSessSm>(r, &RootSm::guestWatchSessSm, &RootSm::guestWatchSessSmIs, same);
       }},
      {"guestWatchSessSm", "cliRequestStatus", false,
       [&](RootSm& r) {
         return keptOn<GuestWatchSessSm>(r, &RootSm::guestWatchSessSm, &RootSm::guestWatchSessSmIs, otherStatus);
       }},
      {"vlanSm", "", true,
       [&](RootSm& r) { return keptOn<Vlan::VlanSm>(r, &RootSm::vlanSm, &RootSm::vlanSmIs, same); }},
      {"vlanSm", "soapThread", false,
       [&](RootSm& r) {
         return keptOn<Vlan::VlanSm>(r, &RootSm::vlanSm, &RootSm::vlanSmIs,
                                     [&](auto& in) { in.soapThread = newSoapThread(); });
       }},
  };
  for (Case const& c : cases) EXPECT_EQ(c.run(*root()), c.kept) << c.child << " on " << c.input;
}

TEST_F(RootSmTest, AReboundPollDriverFollowsItsNewSessionStatus) {
  RootSm& r = *root();
  auto const s2 = VmwareVI::sessionStatusFactory("s2");
  SessAgentSm::Ptr const driver = r.cdpSessAgentSm();
  SessAgentSm::Inputs in = driver->inputs();
  in.sessionStatus = s2;
  EXPECT_EQ(r.cdpSessAgentSmIs(in), driver);
  EXPECT_EQ(driver->inputs().sessionStatus, s2);
  in.soapThread = newSoapThread();
  SessAgentSm::Ptr const replaced = r.cdpSessAgentSmIs(in);
  EXPECT_NE(replaced, driver);
  EXPECT_EQ(replaced->inputs().sessionStatus, s2);
}

// Calls the initialisation again on a running root. It makes a new SOAP thread, so the four
// children that take one are replaced. The inputs of ConfigSm are the same directories, status
// objects and root as before, so it stays.
TEST_F(RootSmTest, ASecondInitialisationReplacesTheChildrenWhoseInputsChangedAndKeepsTheWatcher) {
  RootSm& r = *root();
  // Copies again, so the old children outlive their replacement and the comparisons below cannot
  // be fooled by a reused address.
  auto const vlan = r.vlanSm();
  auto const cdp = r.cdpSessAgentSm();
  auto const session = r.guestWatchSessSm();
  auto const host = r.hostNwInfoSm();
  auto const config = r.configSm();
  r.handleInitialized();
  EXPECT_NE(r.vlanSm(), vlan);
  EXPECT_NE(r.cdpSessAgentSm(), cdp);
  EXPECT_NE(r.guestWatchSessSm(), session);
  EXPECT_NE(r.hostNwInfoSm(), host);
  EXPECT_EQ(r.configSm(), config);
}

TEST_F(RootSmTest, SwitchingReachesTheEnableReactorAndEveryChild) {
  RootSm& r = *root();
  // Only the five children that exist after a plain start; the vShield machine and the update poll
  // driver are not built yet, and their pointers would be null here.
  std::vector<Orb::Ptr<Orb::PtrInterface>> const children = {r.configSm(), r.cdpSessAgentSm(), r.hostNwInfoSm(),
                                                             r.guestWatchSessSm(), r.vlanSm()};
  r.hasNotificationActiveIs(false);
  for (auto const& child : children) EXPECT_FALSE(child->hasNotificationActive());
  // Switched off, the root no longer hears its enable entry.
  enableDir()->entityDel(kSlice);
  // Had the reactor heard the removal, the handler would have deleted the marker, so its presence
  // shows that the report did not arrive.
  EXPECT_TRUE(running());

  r.hasNotificationActiveIs(true);
  for (auto const& child : children) EXPECT_TRUE(child->hasNotificationActive());
}

// Unlike replacement, which leaves the old child switched on, destroying the root has to switch
// its children off before it lets go of them.
TEST_F(RootSmTest, ReleasingTheRootSwitchesOffAndReleasesEveryChild) {
  vsConfigIs("sim:vshield", "admin", "secret");
  status()->vCenterSessionStatus()->sessionStateIs(VmwareVI::kSessionConnected);
  RootSm& r = *root();
  // Holds one reference to each of the seven children, which keeps them readable after the root is
  // gone and is part of the counts checked below.
  std::vector<Orb::Ptr<Orb::PtrInterface>> const children = {
      r.configSm(),     r.vShieldSessionAgentSm(), r.cdpSessAgentSm(), r.updateSessAgentSm(),
      r.hostNwInfoSm(), r.guestWatchSessSm(),      r.vlanSm()};
  for (auto const& child : children) ASSERT_TRUE(child);
  // Index 5 is the session machine's place in the list above; changing the order of that list
  // means changing this index.
  Orb::Ptr<Orb::PtrInterface> const& session = children[5];
  // The root goes with the agent that owns it, so r must not be used from here on.
  agent = nullptr;
  for (auto const& child : children) {
    EXPECT_FALSE(child->hasNotificationActive());
    // Only ours are left; the session also has the host machine's, which we hold too.
    EXPECT_EQ(child->references(), child == session ? 2u : 1u) << Orb::demangle(typeid(*child));
  }
}

}  // namespace
}  // namespace GuestWatch::Test
