#include "platform/vmwarevi/FaultAdvice.h"

#include <gtest/gtest.h>

namespace VmwareVI {
namespace {

TEST(FaultAdviceTest, ConnectAndLoginFaultsNameTheUrlAndWhatToChange) {
  constexpr char kDoc[] = "docs/real-vcenter.md";
  using Kind = Fault::Kind;
  struct Case {
    bool login;
    Fault fault;
    std::string text;
  } const cases[] = {
      {false,
       {Kind::unreachable, "Connect", "TLS failure: SSL certificate problem: self-signed certificate"},
       "certificate not trusted: set caFile, see docs/real-vcenter.md (https://vc.lab/sdk: TLS failure: SSL "
       "certificate problem: self-signed certificate)"},
      {false,
       {Kind::unreachable, "Connect",
        "TLS failure: SSL: no alternative certificate subject name matches target host name 'vc.lab'"},
       "the certificate does not name the URL's host: use a name it lists, see docs/real-vcenter.md "
       "(https://vc.lab/sdk: "
       "TLS failure: SSL: no alternative certificate subject name matches target host name 'vc.lab')"},
      {false,
       {Kind::unreachable, "Connect", "cannot connect: Connection refused"},
       "https://vc.lab/sdk: cannot connect: Connection refused"},
      {false,
       {Kind::unreachable, "Connect", "No answer from vCenter https://vc.lab/sdk"},
       "No answer from vCenter https://vc.lab/sdk"},
      {true,
       {Kind::notAuthenticated, "Login", "Cannot complete login due to an incorrect user name or password."},
       "login refused for user gw@vsphere.local at https://vc.lab/sdk: check username and password (see "
       "docs/real-vcenter.md): Cannot complete login due to an incorrect user name or password."},
      {true, {Kind::unreachable, "Login", "timed out"}, "https://vc.lab/sdk: timed out"},
  };
  for (auto const& c : cases) {
    Fault const f = c.login ? loginFaultAdvised(c.fault, "gw@vsphere.local", "https://vc.lab/sdk", kDoc)
                            : connectFaultAdvised(c.fault, "https://vc.lab/sdk", kDoc);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(f.kind, c.fault.kind);
    EXPECT_EQ(f.rpc, c.fault.rpc);
  }
}

}  // namespace
}  // namespace VmwareVI
