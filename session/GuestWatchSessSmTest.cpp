// The session state machine: start-up, one child per host, VM and distributed switch following the
// inventory's per-name changes, the VXLAN machine following the status, rebinding, show-command
// registration and the routing of vCenter answers to the show callbacks.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "cli/ShowGuestWatchAllCallback.h"
#include "cli/ShowGuestWatchDebugCallback.h"
#include "cli/ShowGuestWatchInterfaceCallback.h"
#include "cli/ShowGuestWatchVmCallback.h"
#include "hosts/EsxSm.h"
#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/cmdreq/CliTestSupport.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Exit.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "session/GuestWatchSessSm.h"
#include "session/SessionTestInputs.h"
#include "vms/DVSSm.h"
#include "vms/PortGroupCollectionSm.h"
#include "vms/VmSm.h"
#include "vxlan/VxlanSegmentSm.h"

namespace {

using namespace GuestWatch;
using Orb::Name;
using Orb::Ptr;
using Strings = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so inputs and traces are not shared between
// tests. inputs.session() gives a session that is initialised and switched on,
// inputs.constructed() one that is not yet initialised.
struct GuestWatchSessSmTest : ::testing::Test {
  SessionTest::Inputs inputs;
  SessionTest::Traces traces;
};

TEST_F(GuestWatchSessSmTest, FactoryInitialisesAndSwitchesOn) {
  auto const sm = inputs.session();
  EXPECT_TRUE(sm->initialized());
  EXPECT_TRUE(sm->hasNotificationActive());
  EXPECT_TRUE(inputs.status->sessSmInitialized());
  // The comparison is exact, so it fixes both the texts and the order of start-up: the status
  // model is looked at before the port-group machine is built, and that machine traces its own
  // initialisation in between.
  EXPECT_EQ(traces.messages(), (Strings{"void GuestWatch::GuestWatchSessSm::handleInitialized()",
                                        "initialized to true ", "void GuestWatch::GuestWatchSessSm::handleVs()",
                                        "void GuestWatch::PortGroupCollectionSm::handleInitialized()",
                                        "GuestWatchSessSm is initialized"}));

  EXPECT_EQ(sm->vi(), inputs.vi);
  EXPECT_EQ(sm->status(), inputs.status);
  EXPECT_EQ(sm->inputs().triggerClock, inputs.clock);
  EXPECT_EQ(sm->inputs().sessionConfig, inputs.sessionConfig);
  EXPECT_EQ(sm->soapThread(), inputs.soapThread);
  EXPECT_EQ(sm->inputs().restThread, inputs.restThread);
  EXPECT_EQ(sm->inputs().eventTrigger, inputs.eventTrigger);

  ASSERT_TRUE(sm->portGroupCollectionSm());
  EXPECT_EQ(sm->portGroupCollectionSm()->inputs().portGroupCollection, inputs.vi);
  EXPECT_EQ(sm->portGroupCollectionSm()->inputs().guestWatchSm, sm.ptr());
  EXPECT_TRUE(sm->portGroupCollectionSm()->initialized());
  // The status has no vShield model here, so handleVs took its deleting branch.
  EXPECT_FALSE(sm->vxlanSegmentSm());
  // The counts are unsigned, so a sum of zero means that each of them is zero.
  EXPECT_EQ(sm->vmSms() + sm->esxSms() + sm->dvsSms(), 0u);
  // Nothing has called setTrigger yet, so the timer is still unarmed.
  EXPECT_EQ(sm->reactor<&GuestWatch::GuestWatchSessSmInputs::triggerClock>()->timeMin(), Orb::Clock::kNever);

  auto const& commands = sm->cliRequestDirSm();
  ASSERT_TRUE(commands);
  EXPECT_TRUE(commands->hasNotificationActive());
  EXPECT_EQ(commands->inputs().commandDir, inputs.cliRequestDir);
  EXPECT_EQ(commands->status(), inputs.cliRequestStatus);
  // handleInitialized passes a null activity configuration.
  EXPECT_EQ(commands->inputs().orbFwkActivity, nullptr);
}

// Checks that the command type, and not the shared name, tells the callbacks apart, first by
// looking them up and then by sending one request of each type.
TEST_F(GuestWatchSessSmTest, FourShowCallbacksAreRegisteredUnderOneName) {
  auto const sm = inputs.session();
  std::vector<std::pair<char const*, Ptr<ShowGuestWatchCallback>>> const callbacks = {
      {"ShowGuestWatchAllCallback", sm->showGuestWatchAllCallback()},
      {"ShowGuestWatchInterfaceCallback", sm->showGuestWatchInterfaceCallback()},
      {"ShowGuestWatchVmCallback", sm->showGuestWatchVmCallback()},
      {"ShowGuestWatchDebugCallback", sm->showGuestWatchDebugCallback()},
  };
  // Four entries under one name show that registering a callback does not displace the one before
  // it.
  EXPECT_EQ(sm->cliRequestDirSm()->agentCommandCallbacks(), 4u);
  for (auto const& [type, callback] : callbacks) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(callback);
    EXPECT_EQ(callback->name(), Name("GuestWatch"));
    EXPECT_EQ(callback->commandType(), Orb::String8(type));
    EXPECT_EQ(callback->guestWatchSessSm(), sm.ptr());
    EXPECT_EQ(sm->cliRequestDirSm()->agentCommandCallback(type), callback);
  }

  // A request of each type is taken from the directory and answered (with nothing, for now).
  Agent::CliTest::SocketPair client;
  // The type serves both as the request's key in the directory and as its command type, so the
  // four requests do not overwrite each other.
  for (auto const& [type, callback] : callbacks)
    inputs.cliRequestDir->entityPtrIs(type,
                                      Ptr(new Agent::AgentCommandRequest(type, type, "show guestwatch", client.local)));
  // The loop has to run until idle before the count is read; an empty directory then means that no
  // request was left lying.
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(inputs.cliRequestDir->entries(), 0u);
}

// The session must read the process's SIGPIPE action into currentAction and leave the action
// itself as it was. The test changes process-wide state and therefore saves the earlier action and
// puts it back.
TEST_F(GuestWatchSessSmTest, SigpipeDispositionIsCopiedNotChanged) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGPIPE, &ignore, &before);
  // Set to a different value beforehand, so that SIG_IGN found later can only come from the
  // session's start-up.
  VmwareVI::currentAction.sa_handler = SIG_DFL;
  auto const sm = inputs.session();
  EXPECT_EQ(VmwareVI::currentAction.sa_handler, SIG_IGN);
  struct sigaction now {};
  // One call does two things: it restores the action saved in before and reports in now what was
  // in force after the session started.
  sigaction(SIGPIPE, &before, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST_F(GuestWatchSessSmTest, AFailingSigpipeQueryIsTracedAsTheSessionsOwn) {
  auto const before = VmwareVI::sigactionQueryIs([](int, struct sigaction const*, struct sigaction*) {
    errno = EINVAL;
    return -1;
  });
  Orb::traceSettingsIs("GuestWatch/6");  // the session file's traces of that level alone
  auto const sm = inputs.session();
  VmwareVI::sigactionQueryIs(before);
  EXPECT_EQ(traces.messages(), Strings{"Error setting signal action: Invalid argument"});
  // The debug callback is the last one built, so its presence shows that start-up ran on past the
  // failure.
  EXPECT_TRUE(sm->showGuestWatchDebugCallback());
}

// One of the three keyed collections, seen through the inventory and the session.
struct Kind {
  // Names the row in a failure message through SCOPED_TRACE.
  char const* name;
  // Returns the inventory's own entity, so that a test can compare it by pointer with the one the
  // child follows.
  std::function<Ptr<Orb::Entity const>(VmwareVI::VI&, Name const&)> add;
  std::function<void(VmwareVI::VI&, Name const&)> del;
  // The entity the child of that name follows; null without a child.
  std::function<Ptr<Orb::Entity const>(GuestWatchSessSm&, Name const&)> followed;
  std::function<std::size_t(GuestWatchSessSm&)> count;
  // Calls the session's by-name handler directly, with no change to the inventory.
  std::function<void(GuestWatchSessSm&, Name const&)> handle;
  // xIs on the entity of that name with the session as back pointer.
  std::function<void(GuestWatchSessSm&, Name const&)> is;
  // The expected traces spell out the name "a", so tests that compare them must use that name.
  Strings added;
  Strings deleted;
  // The attribute as the name-in-use message prints it.
  char const* attribute;
};

// The three collections have different types, so each row wraps its typed calls in lambdas of one
// signature and a single test body can run over all of them. The host row expects one more
// machine's trace because a host machine builds a port-group machine of its own.
std::vector<Kind> kinds() {
  return {
      {"host",
       [](VmwareVI::VI& vi, Name const& n) { return Ptr<Orb::Entity const>(vi.esxHostIs(n)); },
       [](VmwareVI::VI& vi, Name const& n) { vi.esxHostDel(n); },
       [](GuestWatchSessSm& sm, Name const& n) {
         // The child is fetched first because its inputs can be read only if there is one; the
         // result is converted to the common entity type that add returns.
         auto const c = sm.esxSm(n);
         return c ? Ptr<Orb::Entity const>(c->inputs().esxHost.value) : nullptr;
       },
       [](GuestWatchSessSm& sm) { return sm.esxSms(); },
       [](GuestWatchSessSm& sm, Name const& n) { sm.handleEsxHost(n); },
       [](GuestWatchSessSm& sm, Name const& n) { sm.esxSmIs(sm.vi()->esxHost(n), &sm); },
       {"New Host a", "void GuestWatch::EsxSm::handleInitialized()",
        "void GuestWatch::PortGroupCollectionSm::handleInitialized()", "Done New Host a"},
       {"Del Host a"},
       "_esxHost"},
      {"vm",
       [](VmwareVI::VI& vi, Name const& n) { return Ptr<Orb::Entity const>(vi.vmIs(n)); },
       [](VmwareVI::VI& vi, Name const& n) { vi.vmDel(n); },
       [](GuestWatchSessSm& sm, Name const& n) {
         auto const c = sm.vmSm(n);
         return c ? Ptr<Orb::Entity const>(c->inputs().vm.value) : nullptr;
       },
       [](GuestWatchSessSm& sm) { return sm.vmSms(); },
       [](GuestWatchSessSm& sm, Name const& n) { sm.handleVm(n); },
       [](GuestWatchSessSm& sm, Name const& n) { sm.vmSmIs(sm.vi()->vm(n), GuestWatchSessSm::Ptr(&sm)); },
       {"void GuestWatch::GuestWatchSessSm::handleVm(Orb::String)", "New VmSm a",
        "void GuestWatch::VmSm::handleInitialized()", "initialized to true "},
       {"void GuestWatch::GuestWatchSessSm::handleVm(Orb::String)", "Del VmSm a"},
       "_vm"},
      {"dvs",
       [](VmwareVI::VI& vi, Name const& n) { return Ptr<Orb::Entity const>(vi.dvsIs(n)); },
       [](VmwareVI::VI& vi, Name const& n) { vi.dvsDel(n); },
       [](GuestWatchSessSm& sm, Name const& n) {
         auto const c = sm.dvsSm(n);
         return c ? Ptr<Orb::Entity const>(c->inputs().dvs.value) : nullptr;
       },
       [](GuestWatchSessSm& sm) { return sm.dvsSms(); },
       [](GuestWatchSessSm& sm, Name const& n) { sm.handleDvs(n); },
       [](GuestWatchSessSm& sm, Name const& n) { sm.dvsSmIs(sm.vi()->dvs(n), GuestWatchSessSm::Ptr(&sm)); },
       {"New dvssm a", "void GuestWatch::DVSSm::handleInitialized()"},
       {"Del dvssm a"},
       "_dvs"},
  };
}

TEST_F(GuestWatchSessSmTest, OneChildPerInventoryEntryFollowsItsPerNameChanges) {
  auto const sm = inputs.session();
  for (auto const& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    // Drops the traces of start-up or of the previous row, so that the comparison sees this step
    // alone.
    traces.clear();
    // The child is expected straight after the insertion, without running the activity loop: the
    // inventory notifies the session within the call.
    auto const entity = kind.add(*inputs.vi, "a");
    EXPECT_EQ(kind.followed(*sm, "a"), entity);
    EXPECT_EQ(kind.count(*sm), 1u);
    EXPECT_EQ(traces.recent(), kind.added);

    traces.clear();
    kind.del(*inputs.vi, "a");
    EXPECT_EQ(kind.followed(*sm, "a"), nullptr);
    EXPECT_EQ(kind.count(*sm), 0u);
    EXPECT_EQ(traces.recent(), kind.deleted);

    // A name that never had a child: only the deletion trace.
    traces.clear();
    // Neither the inventory nor the session holds the name now, so the removal inside the handler
    // meets a missing key and must do no harm.
    kind.handle(*sm, "a");
    EXPECT_EQ(traces.recent(), kind.deleted);
  }
}

TEST_F(GuestWatchSessSmTest, ChildrenAreSwitchedOnAndPointBackAtTheSession) {
  auto const sm = inputs.session();
  auto const host = inputs.vi->esxHostIs("h");
  inputs.vi->vmIs("v");
  inputs.vi->dvsIs("d");
  auto const esx = sm->esxSm("h");
  // An assertion and not an expectation, because the lines below dereference these children.
  ASSERT_TRUE(esx && sm->vmSm("v") && sm->dvsSm("d"));
  EXPECT_EQ(esx->guestWatchSm(), sm.ptr());
  EXPECT_EQ(sm->vmSm("v")->inputs().guestWatchSm.value, sm.ptr());
  EXPECT_EQ(sm->dvsSm("d")->inputs().guestWatchSm.value, sm.ptr());
  EXPECT_TRUE(esx->initialized() && sm->vmSm("v")->initialized() && sm->dvsSm("d")->initialized());
  EXPECT_TRUE(esx->hasNotificationActive() && sm->vmSm("v")->hasNotificationActive());
  // The host's own port groups have their machine.
  ASSERT_TRUE(esx->portGroupCollectionSm());
  // The host itself is the collection, whereas the session's own port-group machine has the
  // inventory there.
  EXPECT_EQ(esx->portGroupCollectionSm()->inputs().portGroupCollection, host);
}

// Exercises the guards on initialized(): inventory changes and direct handler calls must neither
// build children nor use up an answer.
TEST_F(GuestWatchSessSmTest, NotificationsBeforeInitialisationChangeNothing) {
  auto const sm = inputs.constructed();
  for (auto const& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    kind.add(*inputs.vi, "a");
    // The direct call reaches the guard whether or not the insertion above notified the session.
    kind.handle(*sm, "a");
    EXPECT_EQ(kind.count(*sm), 0u);
  }
  sm->handleDvs();
  EXPECT_EQ(sm->dvsSms(), 0u);
  VmwareVI::WebServiceResponse::Ptr const response(new VmwareVI::WebServiceResponse("answer"));
  // The target is one the handler would route. The show callbacks do not exist before
  // initialisation, so without the guard the handler would call through a null pointer.
  response->targetCallbackIs("ShowGuestWatchAllCallback");
  inputs.vi->responsesWithCallbackIs(1, response);
  // The answer must still be there, since a delivered one is deleted.
  EXPECT_EQ(inputs.vi->responsesWithCallback(1), response);
  EXPECT_FALSE(sm->cliRequestDirSm());
  EXPECT_FALSE(inputs.status->sessSmInitialized());
}

// Contrasts the two ways to offer a child: the collection's own xIs refuses a different object
// under a used name, while the session's handler replaces the child.
TEST_F(GuestWatchSessSmTest, AnObjectReplacedUnderItsNameGetsAFreshChild) {
  auto const sm = inputs.session();
  for (auto const& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    // Holding the first entity keeps it alive after its deletion, so the second cannot get the
    // same address and the pointer comparisons below stay meaningful.
    auto const first = kind.add(*inputs.vi, "a");
    // The inventory replaces the object while the session hears nothing of it.
    sm->hasNotificationActiveIs(false);
    kind.del(*inputs.vi, "a");
    auto const second = kind.add(*inputs.vi, "a");
    // Switching on again does not replay what was missed, which is why the next line still finds
    // the first entity.
    sm->hasNotificationActiveIs(true);
    ASSERT_EQ(kind.followed(*sm, "a"), first);

    // The collection itself refuses the other object and keeps the old child...
    try {
      // The call fetches the inventory's present entity, the second one, while the child under
      // that name was built on the first.
      kind.is(*sm, "a");
      ADD_FAILURE() << "no name-in-use exception";
    } catch (Orb::NameInUseException const& e) {
      std::string const type = Orb::demangle(typeid(*second));
      // The objects differ but share type and name, so the message prints the same text for both.
      // typeid on the dereferenced pointer gives the concrete class, not the entity base.
      EXPECT_EQ(std::string(e.what()), std::string("Reinstantiating the pointer interface where constructor parameter "
                                                   "attribute ") +
                                           kind.attribute + " has a different value of " + type + "(a) than the " +
                                           "current value of " + type + "(a) not allowed");
    }
    EXPECT_EQ(kind.followed(*sm, "a"), first);

    // ...while the session's handler replaces it.
    kind.handle(*sm, "a");
    EXPECT_EQ(kind.followed(*sm, "a"), second);
    EXPECT_EQ(kind.count(*sm), 1u);
    kind.del(*inputs.vi, "a");
  }
}

TEST_F(GuestWatchSessSmTest, WholeCollectionNotifications) {
  // These entries exist before the session does, so it gets no notification by name for them and
  // meets them in the whole-collection replay.
  inputs.vi->dvsIs("d1");
  inputs.vi->dvsIs("d2");
  inputs.vi->esxHostIs("h");
  inputs.vi->vmIs("v");
  auto const sm = inputs.session();
  traces.clear();
  Orb::activityManager()->runUntilIdle();  // the inventory reactor's first replay
  EXPECT_EQ(sm->dvsSms(), 2u);
  EXPECT_TRUE(sm->dvsSm("d1") && sm->dvsSm("d2"));
  // The host and VM replays just trace, so entries older than the session have no machine at this
  // point.
  EXPECT_EQ(sm->esxSms() + sm->vmSms(), 0u);
  EXPECT_EQ(
      traces.recent(),
      (Strings{"void GuestWatch::GuestWatchSessSm::handleDVS()", " pgsm d1",
               "void GuestWatch::DVSSm::handleInitialized()", " pgsm d2", "void GuestWatch::DVSSm::handleInitialized()",
               "void GuestWatch::GuestWatchSessSm::handleVm()", "void GuestWatch::GuestWatchSessSm::handleEsxHost()"}));

  // A switch gone unheard keeps its machine through a replay.
  auto const d1 = sm->dvsSm("d1");
  sm->hasNotificationActiveIs(false);
  inputs.vi->dvsDel("d1");
  sm->hasNotificationActiveIs(true);
  sm->handleDvs();
  // The replay walks the switches the inventory still holds; d1 is not among them and so is
  // neither replaced nor removed.
  EXPECT_EQ(sm->dvsSm("d1"), d1);
}

TEST_F(GuestWatchSessSmTest, VxlanMachineFollowsTheStatusModel) {
  // Set before the session starts, so the machine must come from the handleVs call during
  // initialisation and not from a notification.
  auto const vs = inputs.status->vsIs("vs");
  auto const sm = inputs.session();
  ASSERT_TRUE(sm->vxlanSegmentSm());
  EXPECT_EQ(sm->vxlanSegmentSm()->inputs().vs, vs);
  EXPECT_TRUE(sm->vxlanSegmentSm()->hasNotificationActive());

  // Keeps the machine alive after its replacement, so that its state can still be read.
  auto const first = sm->vxlanSegmentSm();
  // A model of another name takes the place of the first in the status, and the session follows
  // within the call.
  auto const other = inputs.status->vsIs("other");
  ASSERT_TRUE(sm->vxlanSegmentSm());
  EXPECT_NE(sm->vxlanSegmentSm(), first);
  EXPECT_EQ(sm->vxlanSegmentSm()->inputs().vs, other);
  EXPECT_TRUE(first->hasNotificationActive());  // the replaced one is let go, not switched off

  auto const last = sm->vxlanSegmentSm();
  inputs.status->vsDel();
  EXPECT_FALSE(sm->vxlanSegmentSm());
  // Losing the model switches the machine off, unlike the replacement above.
  EXPECT_FALSE(last->hasNotificationActive());
}

TEST_F(GuestWatchSessSmTest, RebindingAWatchedInputReplaysItsHandlers) {
  auto const sm = inputs.session();
  // Lets the first replays finish, so that they are not mistaken for the effects of the rebinding
  // below.
  Orb::activityManager()->runUntilIdle();
  traces.clear();
  // Setting an input to the value it already has is no change and must not replay anything; the
  // trace list and the generation of 0 below confirm it.
  sm->inputIs<&GuestWatch::GuestWatchSessSmInputs::vi>(inputs.vi);
  sm->inputIs<&GuestWatch::GuestWatchSessSmInputs::status>(inputs.status);
  sm->inputIs<&GuestWatch::GuestWatchSessSmInputs::triggerClock>(inputs.clock);
  EXPECT_TRUE(traces.recent().empty());
  EXPECT_EQ(inputs.eventTrigger->genId(), 0u);

  VmwareVI::VI::Ptr const other(new VmwareVI::VI("other"));
  // Both entries precede the binding: the switch gets a machine from the replay and the VM does
  // not.
  other->dvsIs("d");
  other->vmIs("v");
  sm->inputIs<&GuestWatch::GuestWatchSessSmInputs::vi>(other);
  EXPECT_EQ(sm->vi(), other);
  EXPECT_TRUE(sm->dvsSm("d"));
  EXPECT_FALSE(sm->vmSm("v"));
  // Rebinding replays hosts, VMs and then switches, the reverse of the first replay seen in
  // WholeCollectionNotifications.
  EXPECT_EQ(traces.recent(),
            (Strings{"void GuestWatch::GuestWatchSessSm::handleEsxHost()",
                     "void GuestWatch::GuestWatchSessSm::handleVm()", "void GuestWatch::GuestWatchSessSm::handleDVS()",
                     " pgsm d", "void GuestWatch::DVSSm::handleInitialized()"}));
  // Bound to the other inventory only.
  inputs.vi->vmIs("x");
  other->vmIs("y");
  EXPECT_FALSE(sm->vmSm("x"));
  EXPECT_TRUE(sm->vmSm("y"));

  Status::Ptr const status(new Status("other"));
  status->vsIs("vs");
  sm->inputIs<&GuestWatch::GuestWatchSessSmInputs::status>(status);
  ASSERT_TRUE(sm->vxlanSegmentSm());
  EXPECT_EQ(sm->vxlanSegmentSm()->inputs().vs, status->vs());

  Ptr<Orb::Clock const> const clock(new Orb::Clock("other"));
  sm->inputIs<&GuestWatch::GuestWatchSessSmInputs::triggerClock>(clock);
  // Binding another clock runs handleTime once, which takes the generation from 0 to 1.
  EXPECT_EQ(inputs.eventTrigger->genId(), 1u);

  // inputDel returns the value it removed and leaves the input null, so the session no longer
  // hears of the VM added next.
  EXPECT_EQ(sm->inputDel<&GuestWatch::GuestWatchSessSmInputs::vi>(), other);
  EXPECT_EQ(sm->vi(), nullptr);
  other->vmIs("z");
  EXPECT_FALSE(sm->vmSm("z"));
  // Setting null over null is again no change, and a second removal has nothing but null to
  // return.
  sm->inputIs<&GuestWatch::GuestWatchSessSmInputs::vi>(nullptr);
  EXPECT_EQ(sm->inputDel<&GuestWatch::GuestWatchSessSmInputs::vi>(), nullptr);
}

TEST_F(GuestWatchSessSmTest, SwitchingReachesReactorsAndEveryChild) {
  inputs.status->vsIs("vs");
  auto const sm = inputs.session();
  inputs.vi->esxHostIs("h");
  inputs.vi->vmIs("v");
  inputs.vi->dvsIs("d");
  // The list holds its own pointers through a common base, so one loop can read six children of
  // different types.
  std::vector<Ptr<Orb::PtrInterface>> const tree = {sm->cliRequestDirSm(),       sm->vmSm("v"),        sm->esxSm("h"),
                                                    sm->portGroupCollectionSm(), sm->vxlanSegmentSm(), sm->dvsSm("d")};
  // Reads the flags anew at each call, so the same helper serves before and after a switch.
  auto states = [&] {
    std::vector<bool> on;
    for (auto const& p : tree) on.push_back(p->hasNotificationActive());
    return on;
  };

  sm->hasNotificationActiveIs(false);
  EXPECT_EQ(states(), std::vector<bool>(tree.size(), false));
  inputs.vi->vmIs("w");  // silenced
  EXPECT_FALSE(sm->vmSm("w"));

  sm->hasNotificationActiveIs(true);
  EXPECT_EQ(states(), std::vector<bool>(tree.size(), true));
  // A new name shows that the inventory is heard again, beyond the flags being set.
  inputs.vi->vmIs("u");
  EXPECT_TRUE(sm->vmSm("u"));

  // No change, no visit.
  sm->vmSm("v")->hasNotificationActiveIs(false);
  // The session is already on, so this call must stop before it reaches the children; v, switched
  // off by hand, would otherwise come back on.
  sm->hasNotificationActiveIs(true);
  EXPECT_FALSE(sm->vmSm("v")->hasNotificationActive());
}

TEST_F(GuestWatchSessSmTest, AZombieSessionHearsNothing) {
  auto const sm = inputs.session();
  // The mark silences the session without switching its notifications off, and passing false takes
  // it back.
  sm->orbDoZombieReactors(true);
  EXPECT_TRUE(sm->orbMarkedForDeletion());
  inputs.vi->vmIs("v");
  EXPECT_FALSE(sm->vmSm("v"));
  sm->orbDoZombieReactors(false);
  // Uses a new name because v was added while the session was deaf to it.
  inputs.vi->vmIs("w");
  EXPECT_TRUE(sm->vmSm("w"));
}

TEST_F(GuestWatchSessSmTest, DestructionTakesTheTreeDown) {
  inputs.status->vsIs("vs");
  auto sm = inputs.session();
  inputs.vi->esxHostIs("h");
  inputs.vi->vmIs("v");
  // These pointers outlive the session on purpose: they let the test read the children's state
  // after the tree is gone.
  auto const commands = sm->cliRequestDirSm();
  auto const ports = sm->portGroupCollectionSm();
  auto const vxlan = sm->vxlanSegmentSm();
  auto const vm = sm->vmSm("v");
  traces.clear();
  // Releases the test's hold on the session, so its destructor and tear-down run here.
  sm = nullptr;
  // The single children are switched off before they go; keyed ones are only let go.
  EXPECT_FALSE(commands->hasNotificationActive());
  EXPECT_FALSE(ports->hasNotificationActive());
  EXPECT_FALSE(vxlan->hasNotificationActive());
  EXPECT_TRUE(vm->hasNotificationActive());
  // Nothing answers the inventory any more.
  inputs.vi->vmDel("v");
  inputs.vi->dvsIs("d");
  inputs.status->vsDel();
  // The VM machine is still held and still switched on, yet the deletion of its VM leaves no
  // trace, since the handler that would react went with the session.
  EXPECT_TRUE(traces.recent().empty());
}

TEST_F(GuestWatchSessSmTest, AnswersAreRoutedToTheShowCallbackTheyName) {
  struct Routing {
    char const* target;
    // A delivered answer is also expected to be gone from the inventory.
    bool delivered;
  };
  // The debug callback is registered for commands but is no target for answers. The last row
  // differs from a valid target only in its first letter, which shows that the match is
  // case-sensitive.
  Routing const cases[] = {
      {"ShowGuestWatchAllCallback", true}, {"ShowGuestWatchInterfaceCallback", true},
      {"ShowGuestWatchVmCallback", true},  {"ShowGuestWatchDebugCallback", false},
      {"showGuestWatchVmCallback", false},
  };
  // The text is compared for the first row alone; the other rows must not produce it.
  std::string const allTrace =
      "void GuestWatch::ShowGuestWatchAllCallback::handleResponse(const VmwareVI::WebServiceResponse::PtrConst&) "
      "response: answer";
  auto const sm = inputs.session();
  Orb::U32 id = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.target);
    VmwareVI::WebServiceResponse::Ptr const response(new VmwareVI::WebServiceResponse("answer"));
    response->targetCallbackIs(c.target);
    traces.clear();
    // The insertion runs the handler within the call. The id is raised first, so the rows use
    // requests 1 to 5 and do not meet an answer left by an earlier row.
    inputs.vi->responsesWithCallbackIs(++id, response);
    EXPECT_EQ(inputs.vi->responsesWithCallback(id) == nullptr, c.delivered);
    // Delivered once: the notification of its own deletion finds nothing.
    EXPECT_EQ(traces.recent() == Strings{allTrace}, c.target == std::string("ShowGuestWatchAllCallback"));
  }
}

TEST_F(GuestWatchSessSmTest, AnAnswerNamingNoCallbackIsABrokenInvariant) {
  auto const sm = inputs.session();
  // Makes the assertion throw and not end the process, so that the test can catch it and read the
  // exit status.
  Orb::exitHandlerIs(Orb::throwProcessExit);
  VmwareVI::WebServiceResponse::Ptr const response(new VmwareVI::WebServiceResponse("answer"));
  // The assertion's message goes to standard error, so the capture must begin before the answer is
  // inserted.
  testing::internal::CaptureStderr();
  try {
    inputs.vi->responsesWithCallbackIs(7, response);
    ADD_FAILURE() << "no assertion";
  } catch (Orb::ProcessExit const& e) {
    EXPECT_EQ(e.status, Orb::kAssertionExitStatus);
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Undefined callback."), std::string::npos);
  // The handler is process-wide and must not stay set for later tests.
  Orb::exitHandlerIs(nullptr);
  // The assertion comes before routing and deletion, so the answer is left in the inventory.
  EXPECT_EQ(inputs.vi->responsesWithCallback(7), response);
}

}  // namespace
