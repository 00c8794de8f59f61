/*
 * Checks that what SoapRequest writes survives a real XML parse unchanged. Each password goes into
 * a Login request, the finished envelope is read back with the same VimXmlReader that reads server
 * answers, and the parsed values are compared with the originals. Escaping is thus judged by its
 * effect and not by the exact bytes written.
 */
#include <gtest/gtest.h>

#include "platform/vmwarevi/soap/SoapEnvelope.h"
#include "platform/vmwarevi/soap/VimDecode.h"

namespace VmwareVI::Soap {
namespace {

// The request as the server's XML parser sees it: element (namespace, name) -> text or attribute.
struct Parsed {
  std::string methodNamespace;
  std::string thisType, thisValue;
  std::string userName, password;
  std::string xsiType;
};

// Accepts only a Login request; the method's children may come in any order, and unknown ones are
// ignored.
Parsed parse(std::string const& text) {
  Parsed parsed;
  AnswerBody body(text);
  VimXmlReader reader(body);
  XmlElement const envelope = reader.root();
  EXPECT_TRUE(reader.is(kSoapEnvelopeNamespace, "Envelope"));
  XmlElement soapBody, method, child;
  EXPECT_TRUE(reader.nextChild(envelope, soapBody));
  EXPECT_TRUE(reader.is(kSoapEnvelopeNamespace, "Body"));
  EXPECT_TRUE(reader.nextChild(soapBody, method));
  EXPECT_EQ(reader.localName(), "Login");
  parsed.methodNamespace = reader.namespaceUri();
  while (reader.nextChild(method, child)) {
    std::string const name(reader.localName());
    if (name == "_this") {
      // The attribute is taken while the reader stands on the start tag, before text() moves it
      // on.
      parsed.thisType = reader.attribute("type");
      parsed.thisValue = reader.text(child);
    } else if (name == "userName") {
      parsed.userName = reader.text(child);
    } else if (name == "password") {
      parsed.password = reader.text(child);
    } else if (name == "spec") {
      parsed.xsiType = reader.xsiType();
    }
  }
  reader.finish();
  return parsed;
}

TEST(SoapRequestTest, EveryTextArrivesAsWritten) {
  // Covers markup characters, quotes, the CDATA end mark, text that looks like an entity,
  // non-ASCII letters and outer spaces.
  std::string const passwords[] = {"plain", "p<a&s>s\"w'o]]>rd", "&amp; is not an entity", "Jürgen €", "  spaced  "};
  for (auto const& password : passwords) {
    SoapRequest request("Login", MoRef{"SessionManager", "Session<Manager>"});
    request.text("userName", "administrator@vsphere.local").text("password", password);
    // An empty element is enough here: xsi:type resolves only if the envelope declares the xsi
    // prefix.
    request.open("spec", "TraversalSpec").close();
    Parsed const parsed = parse(request.envelope());
    EXPECT_EQ(parsed.methodNamespace, kVim25Namespace);
    EXPECT_EQ(parsed.thisType, "SessionManager");
    EXPECT_EQ(parsed.thisValue, "Session<Manager>");
    EXPECT_EQ(parsed.userName, "administrator@vsphere.local");
    EXPECT_EQ(parsed.password, password);
    EXPECT_EQ(parsed.xsiType, "TraversalSpec");
  }
}

}  // namespace
}  // namespace VmwareVI::Soap
