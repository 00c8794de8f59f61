// guestwatchd with every trace on, through a whole run on the vCenter simulator and the fake vShield
// manager (a refused login, a reload, the inventory read, show commands, dumps, state files): no password
// and no Basic authorisation text shows in anything it writes or answers, in any of the forms a request
// carries it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vmwarevi/soap/TestVcsim.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"
#include "tests/soap/VcsimSwitch.h"
#include "tests/vshield/FakeVshield.h"

namespace EndToEnd {
namespace {

using VmwareVI::Soap::SoapTest::escaped;
using VmwareVI::Soap::SoapTest::TestCertificate;
using VmwareVI::Soap::SoapTest::Vcsim;

// The characters &, < and > make the escaped forms differ from the plain one: in XML this reads
// Wrong-pw&amp;&lt;2&gt;, which a search for the plain text would miss.
constexpr char kWrongPassword[] = "Wrong-pw&<2>";

// Works one character at a time on the input, so the & of an entity it has just written is not
// escaped again: "&<" gives "&amp;&lt;". Quotes pass unchanged.
std::string xmlEscaped(std::string const& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

TEST(SecretsTest, NoPasswordInAnyOutputWithEveryTraceOn) {
  if (VmwareVI::Soap::SoapTest::vcsimPath().empty() || ::access("/usr/bin/openssl", X_OK) != 0 ||
      ::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "vcsim, openssl or python3 not found: build vcsim into " GW_VCSIM_DIR " with vcsim's build.sh";
  TestCertificate certificate;
  Vcsim sim(vcsimSwitchArgs(certificate.vcsimArgs()));
  VshieldTest::FakeVshield fake;
  // Declared after the certificate and both servers, so it is destroyed before them, also when an
  // ASSERT leaves the test early.
  DaemonProcess daemon("secrets");
  auto const configure = [&](std::string const& password) {
    std::string config = vcsimConfiguration(sim.url(), certificate.certificate(), password);
    // The last "}]}" begins with the brace that closes the last session, so the text goes in
    // before that brace and "vshield" becomes a member of that session.
    config.insert(config.rfind("}]}"), R"(, "vshield": {"url": )" + quoted(fake.url()) + R"(, "username": )" +
                                           quoted(fake.options().user) + R"(, "password": )" +
                                           quoted(fake.options().password) + R"(, "caFile": )" + quoted(fake.caFile()) +
                                           "}");
    daemon.configIs(config);
  };
  configure(kWrongPassword);
  daemon.traceIs("GuestWatch/0-9");
  daemon.timeScaleIs(1.0);  // the simulator and the fake manager keep real time
  daemon.start();
  // The wrong password must have been through a login before the reload replaces it; otherwise
  // finding no trace of it would prove nothing.
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.log().find("Login to vCenter failed") != std::string::npos; }, 30.0))
      << daemon.log();

  configure(kVcsimPassword);
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        Json const s = daemon.status();
        return daemon.connected() && json_integer_value(field(s, {"vShieldSessionStatus", "sessionState"})) == 2 &&
               json_object_size(field(s, {"vs", "vxlanSegment"})) == 2;
      },
      45.0))
      << daemon.log();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dumpHas("agents/1", "\"initialSync\": true"); }, 75.0));
  // Shows that the detailed trace was really written: a silent log would pass the search below
  // without testing anything.
  ASSERT_NE(daemon.log().find("/api/2.0/vdn/virtualwires: HTTP 200"), std::string::npos) << "no level-8 trace";

  std::vector<std::string> outputs = {daemon.dump(""), daemon.dump("/"), daemon.dump("agents/1")};
  for (std::vector<std::string> const& words : std::vector<std::vector<std::string>>{
           {"show", "guestwatch", "all"},
           {"--json", "show", "guestwatch", "all"},
           {"show", "guestwatch", "debug"},
           {"show", "guestwatch", "vxlan", "vm"},
           {"show", "guestwatch", "vxlan", "segment", "pool", "tz-lab"},
           {"show", "guestwatch", "interface", "Ethernet1/1", "None", "vnic", "counters"}})
    outputs.push_back(daemon.show(words));
  // Stopped before the files are read, so the search also covers what the daemon writes while it
  // ends.
  daemon.stop();
  // Whatever it wrote beside its configuration: the log, the state files.
  std::vector<std::string> written;
  for (auto const& entry : fs::directory_iterator(daemon.dir())) {
    std::string const name = entry.path().filename();
    // These files are the test's own input and may hold passwords by design, so they would match.
    if (name != "guestwatchd.json" && !name.ends_with(".password") && !name.ends_with("-inventory.json")) {
      written.push_back(name);
      outputs.push_back(readFile(entry.path()));
    }
  }
  // Guards against an empty search: the slice's state file must have been among the files read.
  EXPECT_NE(std::find(written.begin(), written.end(), "state.json.1"), written.end());

  std::vector<std::string> secrets = {fake.basicCredentials(),
                                      VshieldTest::basicCredentials(kVcsimUser, kVcsimPassword)};
  // c_str() gives the braced list a single element type, char const*, which the loop needs to
  // deduce it. Where a password has nothing to escape, its forms are equal and the repeated search
  // is harmless.
  for (std::string const password : {kVcsimPassword, kWrongPassword, fake.options().password.c_str()})
    secrets.insert(secrets.end(), {password, xmlEscaped(password), escaped(password)});
  // In a failure message, outputs 0 to 2 are the dumps, 3 to 8 the show commands, and from 9 on
  // the files, in the order of `written`.
  for (auto const& secret : secrets)
    for (std::size_t i = 0; i < outputs.size(); ++i)
      EXPECT_EQ(outputs[i].find(secret), std::string::npos) << secret << " in output " << i;
}

}  // namespace
}  // namespace EndToEnd
