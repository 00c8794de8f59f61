#pragma once

#include <string_view>

#include "platform/vmwarevi/soap/SoapEnvelope.h"
#include "platform/vmwarevi/soap/VimFields.h"
#include "platform/vmwarevi/soap/VimProperties.h"

namespace VmwareVI::Soap {

// Reads the returnval elements of the answer to `method` into `value`: a vector takes one entry per
// returnval; a value without returnval (an empty answer) stays as it is.
template <class T>
VimOutcome readAnswer(ByteSource& body, std::string_view method, T& value) {
  return readSoapAnswer(body, method, [&](VimXmlReader& reader, XmlElement const& response) {
    XmlElement child;
    while (reader.nextChild(response, child)) {
      if (reader.localName() == "returnval") read(reader, child, value);
    }
  });
}

// An answer held whole.
template <class T>
VimOutcome readAnswer(AnswerBody&& body, std::string_view method, T& value) {
  return readAnswer(static_cast<ByteSource&>(body), method, value);
}

}  // namespace VmwareVI::Soap
