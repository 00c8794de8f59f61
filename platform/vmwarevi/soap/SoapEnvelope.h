#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/vmwarevi/soap/VimTypes.h"
#include "platform/vmwarevi/wire/AnswerBody.h"
#include "platform/vmwarevi/wire/VimError.h"
#include "platform/vmwarevi/wire/VimXmlReader.h"

typedef struct _xmlBuffer xmlBuffer;
typedef struct _xmlTextWriter xmlTextWriter;

// SOAP 1.1 envelopes of the vim25 API: requests written with libxml2 (every text escaped), answers
// read without a tree, faults turned into errors.
namespace VmwareVI::Soap {

inline constexpr char kSoapEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr char kVim25Namespace[] = "urn:vim25";

// <method xmlns="urn:vim25"><_this type="T">target</_this> ... in a SOAP envelope.
class SoapRequest {
 public:
  SoapRequest(std::string_view method, MoRef const& target);

  std::string const& method() const { return method_; }

  SoapRequest& text(std::string_view element, std::string_view value);
  SoapRequest& ref(std::string_view element, MoRef const& value);
  // Opens a data object; `xsiType` names its type where the schema needs it.
  SoapRequest& open(std::string_view element, std::string_view xsiType = {});
  SoapRequest& close();
  // Ends every open element and the document.
  std::string envelope();

 private:
  struct Free {
    void operator()(xmlBuffer* buffer) const;
    void operator()(xmlTextWriter* writer) const;
  };
  std::string method_;
  std::unique_ptr<xmlBuffer, Free> buffer_;
  std::unique_ptr<xmlTextWriter, Free> writer_;  // declared last: freed before its buffer
};

using SoapDecoder = std::function<void(VimXmlReader&, VimXmlReader::Element const&)>;

// Reads the answer to `method`: hands its <methodResponse> element to `decode`, or fails with the
// fault, or with badAnswer when the text is no well-formed SOAP answer (HTML pages included).
VimOutcome readSoapAnswer(ByteSource& body, std::string_view method, SoapDecoder const& decode);

}  // namespace VmwareVI::Soap
