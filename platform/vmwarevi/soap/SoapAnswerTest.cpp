/*
 * Feeds whole SOAP answers, held in memory, to readAnswer and checks which of its three results
 * comes back: no error and a filled record, a fault the server reported, or a bad answer. The
 * Login answer is the usual subject, decoded into a UserSession; WaitForUpdatesEx and its
 * UpdateSet serve for typed values. Most tests walk a table of cases with a fresh record for each
 * one and print the case's name or size when an expectation fails. The bounds on depth and text
 * length are probed with input made to just exceed them.
 */
#include <gtest/gtest.h>

#include "platform/vmwarevi/Fault.h"
#include "platform/vmwarevi/soap/VimAnswer.h"

namespace VmwareVI::Soap {
namespace {

// The declarations land inside the Envelope start tag, so a body can use a prefix, such as xsi,
// that it does not bind itself.
std::string envelope(std::string const& body, std::string const& declarations = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<soapenv:Envelope "
         "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" " +
         declarations + "><soapenv:Body>" + body + "</soapenv:Body></soapenv:Envelope>";
}

// A complete, valid answer that other tests cut short or append to. Its full name holds escaped
// angle brackets, so decoding must also resolve entities.
std::string const kLoginAnswer = envelope(
    "<LoginResponse xmlns=\"urn:vim25\"><returnval><key>52a1-77</key><userName>VSPHERE.LOCAL\\admin</userName>"
    "<fullName>Administrator &lt;root&gt;</fullName><loginTime>2024-05-01T10:00:00Z</loginTime></returnval>"
    "</LoginResponse>");

TEST(SoapAnswerTest, DecodesTheReturnValue) {
  UserSession session;
  auto const failure = readAnswer(AnswerBody(kLoginAnswer), "Login", session);
  // The streamed text is evaluated only when the assertion fails, so the empty optional is not
  // dereferenced on success.
  ASSERT_FALSE(failure) << describe(*failure);
  EXPECT_EQ(session.key, "52a1-77");
  EXPECT_EQ(session.userName, "VSPHERE.LOCAL\\admin");
  EXPECT_EQ(session.fullName, "Administrator <root>");
}

// The expected type comes from xsi:type, found by its namespace whatever the prefix, else from the
// element name without its Fault suffix: ManagedObjectNotFoundFault gives ManagedObjectNotFound. A
// fault without a detail has an empty type but is still a fault, not a bad answer. The long
// message is cut so that the kept text, with its three dots, is exactly kMaxFaultText characters.
TEST(SoapAnswerTest, FaultsGiveTheirTypeAndText) {
  struct Case {
    std::string name;
    std::string body;
    std::string type;
    std::string message;
  };
  Case const cases[] = {
      {"InvalidLogin",
       envelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>Cannot complete login due to an "
                "incorrect user name or password.</faultstring><detail><InvalidLoginFault xmlns=\"urn:vim25\" "
                "xsi:type=\"InvalidLogin\"></InvalidLoginFault></detail></soapenv:Fault>",
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""),
       "InvalidLogin", "Cannot complete login due to an incorrect user name or password."},
      {"NotAuthenticated with another prefix",
       envelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring></faultstring><detail>"
                "<NotAuthenticatedFault xmlns=\"urn:vim25\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "i:type=\"NotAuthenticated\"><object type=\"PropertyCollector\">propertyCollector</object>"
                "<privilegeId>System.View</privilegeId></NotAuthenticatedFault></detail></soapenv:Fault>"),
       "NotAuthenticated", ""},
      {"without xsi:type",
       envelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>gone</faultstring><detail>"
                "<ManagedObjectNotFoundFault xmlns=\"urn:vim25\"><obj type=\"HostSystem\">host-9</obj>"
                "</ManagedObjectNotFoundFault></detail></soapenv:Fault>"),
       "ManagedObjectNotFound", "gone"},
      {"without detail",
       envelope("<soapenv:Fault><faultcode>soapenv:Client</faultcode><faultstring>bad request</faultstring>"
                "</soapenv:Fault>"),
       "", "bad request"},
      // Only its start is kept: a server's message may be of any size.
      {"a message of 16 MB",
       envelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>" + std::string(16 << 20, 'm') +
                "</faultstring></soapenv:Fault>"),
       "", std::string(kMaxFaultText - 3, 'm') + "..."},
  };
  for (auto const& c : cases) {
    UserSession session;
    auto const failure = readAnswer(AnswerBody(c.body), "Login", session);
    // A failed ASSERT leaves the whole test, which keeps the dereferences below valid but also
    // skips the remaining cases.
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->kind, VimError::Kind::fault) << c.name << ": " << describe(*failure);
    EXPECT_EQ(failure->fault.type, c.type) << c.name;
    EXPECT_EQ(failure->fault.message, c.message) << c.name;
    EXPECT_FALSE(failure->fault.code.empty()) << c.name;
  }
}

// The cases fail at different depths: some are not well-formed XML, some are sound XML but no SOAP
// envelope, and some are sound envelopes whose body holds nothing or the wrong response. The right
// element name is not enough, as LoginResponse without the urn:vim25 namespace is refused too. The
// last case is a good answer spoiled only by what follows it.
TEST(SoapAnswerTest, WhatIsNoSoapAnswerIsABadAnswer) {
  struct Case {
    std::string name;
    std::string body;
  };
  Case const cases[] = {
      {"empty", ""},
      {"HTML error page",
       "<!DOCTYPE html><html><head><title>503 Service Unavailable</title></head><body><h1>Service Unavailable"
       "<br></h1></body></html>"},
      {"well-formed HTML", "<html><body><p>Service Unavailable</p></body></html>"},
      {"plain text", "Service Unavailable"},
      {"mismatched tags", envelope("<LoginResponse xmlns=\"urn:vim25\"><returnval><key>k</returnval></LoginResponse>")},
      {"unbound prefix", envelope("<LoginResponse xmlns=\"urn:vim25\"><x:returnval/></LoginResponse>")},
      {"envelope of another namespace",
       "<soapenv:Envelope xmlns:soapenv=\"urn:other\"><soapenv:Body><LoginResponse xmlns=\"urn:vim25\"/>"
       "</soapenv:Body></soapenv:Envelope>"},
      {"no body", "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"},
      {"empty body", envelope("")},
      {"answer to another call", envelope("<LogoutResponse xmlns=\"urn:vim25\"/>")},
      {"answer outside urn:vim25", envelope("<LoginResponse><returnval><key>k</key></returnval></LoginResponse>")},
      {"entity declarations",
       "<?xml version=\"1.0\"?><!DOCTYPE lol [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>" +
           envelope("<LoginResponse xmlns=\"urn:vim25\"><returnval><key>&lol2;</key></returnval></LoginResponse>")},
      {"garbage after the envelope", kLoginAnswer + "<more/>"},
  };
  for (auto const& c : cases) {
    UserSession session;
    auto const failure = readAnswer(AnswerBody(c.body), "Login", session);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->kind, VimError::Kind::badAnswer) << c.name << ": " << describe(*failure);
    // A bad answer must say why, since there is no server text to show in its place.
    EXPECT_FALSE(failure->message.empty()) << c.name;
  }
}

TEST(SoapAnswerTest, AnswersNestedDeeperThanTheBoundAreBadAnswers) {
  // The envelope, its body, the response and its returnval take four of the levels.
  auto const nested = [](int levels) {
    std::string open, close;
    // Counting from 4 makes the argument the total depth: for 64 levels the loop adds 60 x
    // elements below returnval. The key sits at level 5, beside them, and so stays within the
    // bound.
    for (int i = 4; i < levels; ++i) {
      open += "<x>";
      close += "</x>";
    }
    return envelope("<LoginResponse xmlns=\"urn:vim25\"><returnval><key>k</key>" + open + close +
                    "</returnval></LoginResponse>");
  };
  struct Case {
    int levels;
    bool read;
  };
  // The first two cases pin the bound from both sides: the deepest answer still read and the first
  // one refused. The million levels must end in the same plain error, not in exhausted stack.
  for (auto const c :
       {Case{VimXmlReader::kMaxDepth, true}, Case{VimXmlReader::kMaxDepth + 1, false}, Case{1000000, false}}) {
    UserSession session;
    // The string from nested lives until the end of this full expression, so it outlasts the call
    // that reads it.
    auto const failure = readAnswer(AnswerBody(nested(c.levels)), "Login", session);
    if (c.read) {
      EXPECT_FALSE(failure) << c.levels << ": " << describe(*failure);
      // The x elements mean nothing to a UserSession; they must neither fail the answer nor
      // disturb the key read before them.
      EXPECT_EQ(session.key, "k");
      continue;
    }
    ASSERT_TRUE(failure) << c.levels;
    // The number is spelled out here, so a change of kMaxDepth needs a change of this text too.
    EXPECT_EQ(describe(*failure), "bad answer: elements nested deeper than 64") << c.levels;
  }
}

// The cuts begin with an empty answer and move through the prolog, the tags and the text. The late
// ones matter most: there the returnval is already complete and only closing tags are lost, yet
// the answer must not pass for a whole one.
TEST(SoapAnswerTest, EveryTruncationOfAnAnswerIsABadAnswer) {
  for (std::size_t length = 0; length + 1 < kLoginAnswer.size(); ++length) {
    UserSession session;
    auto const failure = readAnswer(AnswerBody(std::string_view(kLoginAnswer).substr(0, length)), "Login", session);
    ASSERT_TRUE(failure) << "cut at " << length;
    EXPECT_EQ(failure->kind, VimError::Kind::badAnswer) << "cut at " << length;
  }
}

// A value that does not parse fails the answer as a whole instead of leaving a default in the
// record. The same goes for a property text one character over kMaxText, unlike a fault's message,
// which is shortened.
TEST(SoapAnswerTest, ValuesOfTheWrongFormAreABadAnswer) {
  struct Case {
    std::string name;
    std::string returnval;
  };
  Case const cases[] = {
      {"integer", "<version>1</version><truncated>maybe</truncated>"},
      {"boolean",
       "<filterSet><objectSet><kind>enter</kind><obj type=\"HostSystem\">host-1</obj><changeSet>"
       "<name>summary.hardware</name><op>assign</op><val><numCpuCores>2x</numCpuCores></val>"
       "</changeSet></objectSet></filterSet>"},
      {"kind", "<filterSet><objectSet><kind>moved</kind></objectSet></filterSet>"},
      {"a name longer than any text of vSphere",
       "<filterSet><objectSet><kind>enter</kind><obj type=\"HostSystem\">host-1</obj><changeSet><name>name</name>"
       "<op>assign</op><val>" +
           std::string(VimXmlReader::kMaxText + 1, 'n') + "</val></changeSet></objectSet></filterSet>"},
  };
  for (auto const& c : cases) {
    UpdateSet updates;
    // The wrapper is the same for each case, so only the content of returnval can cause the
    // failure.
    auto const failure = readAnswer(AnswerBody(envelope("<WaitForUpdatesExResponse xmlns=\"urn:vim25\"><returnval>" +
                                                        c.returnval + "</returnval></WaitForUpdatesExResponse>")),
                                    "WaitForUpdatesEx", updates);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->kind, VimError::Kind::badAnswer) << c.name;
  }
}

}  // namespace
}  // namespace VmwareVI::Soap
