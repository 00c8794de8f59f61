// The session machine's trace texts, word for word, each once: the scenario that traces them. The tests of
// the behaviour look at the children it made and the status it set.
#include <gtest/gtest.h>

#include "session/SessionTestInputs.h"

namespace GuestWatch::SessionTest {
namespace {

TEST(SessionTracesTest, EachScenarioTracesItsTextsWordForWord) {
  expectTraced({
      {"the machine made",
       [] { Inputs().session(); },
       {"void GuestWatch::GuestWatchSessSm::handleInitialized()", "initialized to true ",
        "void GuestWatch::GuestWatchSessSm::handleVs()", "void GuestWatch::PortGroupCollectionSm::handleInitialized()",
        "GuestWatchSessSm is initialized"}},
      {"a host added and removed",
       [] {
         Inputs in;
         auto const sm = in.session();
         in.vi->esxHostIs("a");
         in.vi->esxHostDel("a");
       },
       {"New Host a", "void GuestWatch::EsxSm::handleInitialized()",
        "void GuestWatch::PortGroupCollectionSm::handleInitialized()", "Done New Host a", "Del Host a"}},
      {"a VM added and removed",
       [] {
         Inputs in;
         auto const sm = in.session();
         in.vi->vmIs("a");
         in.vi->vmDel("a");
       },
       {"void GuestWatch::GuestWatchSessSm::handleVm(Orb::String)", "New VmSm a",
        "void GuestWatch::VmSm::handleInitialized()", "initialized to true ",
        "void GuestWatch::GuestWatchSessSm::handleVm(Orb::String)", "Del VmSm a"}},
      {"a distributed switch added and removed",
       [] {
         Inputs in;
         auto const sm = in.session();
         in.vi->dvsIs("a");
         in.vi->dvsDel("a");
       },
       {"New dvssm a", "void GuestWatch::DVSSm::handleInitialized()", "Del dvssm a"}},
  });
}

}  // namespace
}  // namespace GuestWatch::SessionTest
