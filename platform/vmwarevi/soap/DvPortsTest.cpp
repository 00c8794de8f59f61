// Port counters through the SOAP backend against canned vCenter answers: the refresh, the fetch on the
// switch, the sums, counters vCenter has not, ports without statistics or not asked, and faults.
#include "platform/vmwarevi/soap/DvPorts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vmwarevi/soap/SoapBackend.h"
#include "platform/vmwarevi/soap/TestHttpServer.h"

namespace VmwareVI::Soap {
namespace {

using SoapTest::TestHttpServer;
using Reply = TestHttpServer::Reply;
using SoapTest::soapEnvelope;
using SoapTest::soapReply;

// Spelled out again here, so the test checks the value itself and not the code's own constant.
constexpr Orb::U64 kNone = ~Orb::U64{0};

// The status and fault code are the same for each type, so only the type's name can make the
// backend treat two faults differently.
Reply fault(char const* type) {
  return TestHttpServer::answer(
      500, "text/xml; charset=utf-8",
      soapEnvelope(std::string("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>") + type +
                   "</faultstring><detail><Fault xmlns=\"urn:vim25\" xsi:type=\"" + type +
                   "\"/></detail></soapenv:Fault>"));
}

Reply const kRefreshed = soapReply("<RefreshDVPortStateResponse xmlns=\"urn:vim25\"></RefreshDVPortStateResponse>");

// The state element is always there; whether the port has statistics depends on the text passed
// in.
std::string port(char const* key, std::string const& stats) {
  return "<returnval><key>" + std::string(key) + "</key><state>" + stats + "</state></returnval>";
}

// Port 1 has a different value in every counter used, so a swapped direction or class shows. Port
// 2 mixes counters of -1 with ones left out. Port 3 is asked for but has no statistics, and port 9
// has statistics but isn't asked for.
Reply const kPorts =
    soapReply("<FetchDVPortsResponse xmlns=\"urn:vim25\">" +
              port("1",
                   "<runtimeInfo><linkUp>true</linkUp></runtimeInfo><stats><packetsInMulticast>5</packetsInMulticast>"
                   "<packetsOutMulticast>2</packetsOutMulticast><bytesInMulticast>50</bytesInMulticast>"
                   "<bytesOutMulticast>20</bytesOutMulticast><packetsInUnicast>4</packetsInUnicast>"
                   "<packetsOutUnicast>1</packetsOutUnicast><bytesInUnicast>40</bytesInUnicast>"
                   "<bytesOutUnicast>10</bytesOutUnicast><packetsInBroadcast>6</packetsInBroadcast>"
                   "<packetsOutBroadcast>3</packetsOutBroadcast><bytesInBroadcast>60</bytesInBroadcast>"
                   "<bytesOutBroadcast>30</bytesOutBroadcast><packetsInDropped>0</packetsInDropped></stats>") +
              port("2",
                   "<stats><packetsInBroadcast>-1</packetsInBroadcast><bytesOutMulticast>-1</bytesOutMulticast>"
                   "<bytesInUnicast>7</bytesInUnicast></stats>") +
              port("3", "<runtimeInfo><linkUp>false</linkUp></runtimeInfo>") + port("9", "<stats></stats>") +
              "</FetchDVPortsResponse>");

// The short timeouts keep a test from hanging long when the server has no reply left.
VimClientConfig config(std::string const& url) {
  VimClientConfig c;
  c.url = url;
  c.apiVersion = "6.7";
  c.http.connectTimeoutSeconds = 2;
  c.http.receiveTimeoutSeconds = 2;
  return c;
}

// Leaves out 9, which the canned answer holds all the same.
std::vector<std::string> const kAsked{"1", "2", "3"};

TEST(DvPorts, CountersOfThePortsAskedThatHaveStatistics) {
  // The replies are in the order of the calls: the refresh, then the fetch.
  TestHttpServer server({kRefreshed, kPorts});
  SoapBackend backend(config(server.url()));
  auto read = backend.fetchDvPorts("dvs-21", kAsked);
  ASSERT_TRUE(read.ok()) << read.fault().callAndReason();
  // Port 1 sums to 10 + 20 + 30 = 60 bytes out and 40 + 50 + 60 = 150 in. For port 2, counters
  // left out read 0, so bytes in are 7, while the one class of -1 makes the whole sum of bytes out
  // all ones.
  std::map<std::string, OrbDvPortStat> const expected{
      {"1", {{1, 2, 3}, {4, 5, 6}, 60, 150}},
      {"2", {{0, 0, 0}, {0, 0, kNone}, kNone, 7}},
  };
  EXPECT_EQ(read.value(), expected);
  auto const requests = server.requests();
  // Exactly two: the fetch needs no connect or login call of its own.
  ASSERT_EQ(requests.size(), 2U);
  for (auto const* part : {"<RefreshDVPortState", "<_this type=\"VmwareDistributedVirtualSwitch\">dvs-21</_this>",
                           "<portKeys>1</portKeys>", "<portKeys>3</portKeys>"})
    EXPECT_NE(requests[0].find(part), std::string::npos) << part << "\n" << requests[0];
  // The keys go out again as criteria of the fetch, here as `portKey` and not `portKeys` as in the
  // refresh.
  for (auto const* part : {"<FetchDVPorts", "DistributedVirtualSwitchPortCriteria", "<portKey>2</portKey>"})
    EXPECT_NE(requests[1].find(part), std::string::npos) << part << "\n" << requests[1];
}

TEST(DvPorts, ARefreshTheServerDoesNotKnowIsPassedOver) {
  // Each type gets a server of its own, as the replies are used up in order.
  for (auto const* type : {"MethodNotFound", "NotSupported"}) {
    TestHttpServer server({fault(type), kPorts});
    SoapBackend backend(config(server.url()));
    auto read = backend.fetchDvPorts("dvs-21", kAsked);
    ASSERT_TRUE(read.ok()) << type << ": " << read.fault().callAndReason();
    // Ports 1 and 2, just as after a refresh that worked.
    EXPECT_EQ(read.value().size(), 2U) << type;
  }
}

TEST(DvPorts, OtherFaultsFailTheFetch) {
  struct Case {
    std::vector<Reply> replies;
    char const* rpc;
  } const cases[] = {
      {{fault("InvalidArgument")}, "RefreshDVPortState"},
      {{kRefreshed, fault("NotFound")}, "FetchDVPorts"},
  };
  for (auto const& c : cases) {
    TestHttpServer server(c.replies);
    SoapBackend backend(config(server.url()));
    auto read = backend.fetchDvPorts("dvs-21", kAsked);
    ASSERT_FALSE(read.ok()) << c.rpc;
    EXPECT_EQ(read.fault().rpc, c.rpc);
    EXPECT_EQ(read.fault().kind, Fault::Kind::failed);
  }
}

}  // namespace
}  // namespace VmwareVI::Soap
