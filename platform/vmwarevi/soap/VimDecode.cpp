/*
 * Decodes the leaf values that the table-driven readers end in: text, booleans and object
 * references.
 */
#include "platform/vmwarevi/soap/VimDecode.h"

namespace VmwareVI::Soap {

void read(VimXmlReader& reader, XmlElement const& element, std::string& value) { value = reader.text(element); }

void read(VimXmlReader& reader, XmlElement const& element, bool& value) {
  std::string const text = reader.text(element);
  // XML Schema allows both spellings; other text throws, so a malformed answer is not taken for
  // false.
  if (text == "true" || text == "1") {
    value = true;
  } else if (text == "false" || text == "0") {
    value = false;
  } else {
    throw VimXmlError("not a boolean: " + text);
  }
}

void read(VimXmlReader& reader, XmlElement const& element, MoRef& value) {
  value.type = reader.attribute("type");
  value.value = reader.text(element);
}

}  // namespace VmwareVI::Soap
