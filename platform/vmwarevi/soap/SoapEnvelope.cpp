/*
 * Writes SOAP requests with libxml2's text writer and reads SOAP answers from a byte source
 * through VimXmlReader. A SoapRequest opens the envelope, body and method element when
 * constructed, takes arguments in call order, and is closed and handed out as text by envelope().
 * On the way back, readSoapAnswer finds the body, and readBody either fills a VimFault or passes
 * the response element to the caller's decoder. Malformed XML ends as a bad answer, while a writer
 * failure is thrown.
 */
#include "platform/vmwarevi/soap/SoapEnvelope.h"

#include <libxml/xmlwriter.h>

#include <new>

#include "platform/vmwarevi/Fault.h"
#include "platform/vmwarevi/soap/VimDecode.h"

namespace VmwareVI::Soap {

namespace {

// The pointer is valid only as long as the string. Callers that pass a temporary rely on it living
// until the end of the full expression, which covers the libxml2 call.
xmlChar const* xml(std::string const& s) { return reinterpret_cast<xmlChar const*>(s.c_str()); }
xmlChar const* xml(char const* s) { return reinterpret_cast<xmlChar const*>(s); }

// The writer functions return a byte count on success, so only a negative result is an error.
void check(int rc) {
  if (rc < 0) throw std::bad_alloc();  // the writer only fails when memory runs out
}

// The type of the fault: the detail's xsi:type, else its element name less the "Fault" suffix.
void readFaultDetail(VimXmlReader& reader, XmlElement const& element, VimFault& fault) {
  XmlElement child;
  // Only the first child names the fault; an empty detail leaves the type empty.
  if (!reader.nextChild(element, child)) return;
  fault.type = reader.xsiType();
  if (fault.type.empty()) {
    std::string_view name = reader.localName();
    if (name.ends_with("Fault")) name.remove_suffix(5);
    fault.type = name;
  }
}

// A fault's message is only shown, and bounded then: its start will do, whatever a server sends.
void readFaultMessage(VimXmlReader& reader, XmlElement const& element, VimFault& fault) {
  fault.message = reader.textStart(element, kMaxFaultText);
}

}  // namespace

// The argument only selects the overload. The table is static, so the span stays valid after the
// return.
std::span<Field<VimFault> const> fieldsOf(VimFault const&) {
  static constexpr Field<VimFault> fields[] = {
      field<&VimFault::code>("faultcode"), {"faultstring", &readFaultMessage}, {"detail", &readFaultDetail}};
  return fields;
}

namespace {

// Judges the body by its first child alone. For the method Login that must be LoginResponse in the
// vim25 namespace, or a Fault in the envelope's; the decoder does not run for anything else.
VimOutcome readBody(VimXmlReader& reader, XmlElement const& body, std::string_view method, SoapDecoder const& decode) {
  XmlElement child;
  if (!reader.nextChild(body, child)) return badAnswer("empty SOAP body");
  if (reader.is(kSoapEnvelopeNamespace, "Fault")) {
    VimError error;
    error.kind = VimError::Kind::fault;
    readFields(reader, child, error.fault, fieldsOf(error.fault));
    error.message = error.fault.message;
    return error;
  }
  std::string const expected = std::string(method) + "Response";
  if (!reader.is(kVim25Namespace, expected)) return badAnswer("unexpected answer " + std::string(reader.localName()));
  decode(reader, child);
  return std::nullopt;
}

}  // namespace

// The writer writes into the buffer, so the buffer must outlive it.
void SoapRequest::Free::operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
void SoapRequest::Free::operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }

SoapRequest::SoapRequest(std::string_view method, MoRef const& target) : method_(method), buffer_(xmlBufferCreate()) {
  if (!buffer_) throw std::bad_alloc();
  writer_.reset(xmlNewTextWriterMemory(buffer_.get(), 0));
  if (!writer_) throw std::bad_alloc();
  auto* w = writer_.get();
  check(xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr));
  check(xmlTextWriterStartElementNS(w, xml("soapenv"), xml("Envelope"), xml(kSoapEnvelopeNamespace)));
  // Declared once here because open() writes xsi:type as a plain prefixed name.
  check(xmlTextWriterWriteAttribute(w, xml("xmlns:xsi"), xml(kXsiNamespace)));
  check(xmlTextWriterStartElementNS(w, xml("soapenv"), xml("Body"), nullptr));
  check(xmlTextWriterStartElement(w, xml(method_)));
  // As the default namespace, this covers the unprefixed argument elements written later. It must
  // precede them, since attributes fit only in a start tag that is still open.
  check(xmlTextWriterWriteAttribute(w, xml("xmlns"), xml(kVim25Namespace)));
  ref("_this", target);
}

// The writer escapes the value, so a<b is sent as a&lt;b. The views are copied because libxml2
// needs terminated strings.
SoapRequest& SoapRequest::text(std::string_view element, std::string_view value) {
  check(xmlTextWriterWriteElement(writer_.get(), xml(std::string(element)), xml(std::string(value))));
  return *this;
}

SoapRequest& SoapRequest::ref(std::string_view element, MoRef const& value) {
  check(xmlTextWriterStartElement(writer_.get(), xml(std::string(element))));
  check(xmlTextWriterWriteAttribute(writer_.get(), xml("type"), xml(value.type)));
  check(xmlTextWriterWriteString(writer_.get(), xml(value.value)));
  check(xmlTextWriterEndElement(writer_.get()));
  return *this;
}

// The element stays open and takes what is added next, until the matching close().
SoapRequest& SoapRequest::open(std::string_view element, std::string_view xsiType) {
  check(xmlTextWriterStartElement(writer_.get(), xml(std::string(element))));
  if (!xsiType.empty()) check(xmlTextWriterWriteAttribute(writer_.get(), xml("xsi:type"), xml(std::string(xsiType))));
  return *this;
}

SoapRequest& SoapRequest::close() {
  check(xmlTextWriterEndElement(writer_.get()));
  return *this;
}

// Ending the document closes the elements still open, the method, Body and Envelope among them.
// Call it last, once the arguments are complete.
std::string SoapRequest::envelope() {
  check(xmlTextWriterEndDocument(writer_.get()));
  check(xmlTextWriterFlush(writer_.get()));
  return std::string(reinterpret_cast<char const*>(xmlBufferContent(buffer_.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer_.get())));
}

VimOutcome readSoapAnswer(ByteSource& body, std::string_view method, SoapDecoder const& decode) {
  try {
    VimXmlReader reader(body);
    XmlElement const envelope = reader.root();
    if (!reader.is(kSoapEnvelopeNamespace, "Envelope"))
      return badAnswer("not a SOAP envelope: <" + std::string(reader.localName()) + ">");
    // This result stands if the loop meets no Body; other children, such as a Header, are passed
    // over.
    VimOutcome outcome = badAnswer("no SOAP body");
    XmlElement child;
    while (reader.nextChild(envelope, child)) {
      if (reader.is(kSoapEnvelopeNamespace, "Body")) outcome = readBody(reader, child, method, decode);
    }
    // Trailing garbage or a missing end tag shows only here, after the decoder has run. Its output
    // therefore counts only when no error is returned.
    reader.finish();
    return outcome;
  } catch (VimXmlError const& e) {
    return badAnswer(e.what());
  }
}

}  // namespace VmwareVI::Soap
