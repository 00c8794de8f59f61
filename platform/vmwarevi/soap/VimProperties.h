#pragma once

#include <span>
#include <string_view>

#include "platform/vmwarevi/soap/VimTypes.h"
#include "platform/vmwarevi/wire/VimXmlReader.h"

// The inventory the client follows: which properties of which managed object types the property filter
// asks for, and how each value is decoded. One table serves the filter request and the decoding.
namespace VmwareVI::Soap {

struct PropertyPath {
  std::string_view managedType;
  std::string_view path;
  Property property;
  PropertyValue (*decode)(VimXmlReader&, VimXmlReader::Element const&);
};

// Grouped by managed type; every type appears in one run.
std::span<PropertyPath const> inventoryProperties();
// The event collector's page of latest events, watched beside the inventory.
PropertyPath const& eventPageProperty();
// The managed types of inventoryProperties(), in table order.
std::span<std::string_view const> inventoryTypes();

// The answers of WaitForUpdatesEx, decoded with the table; the reader stands on the element.
void read(VimXmlReader& reader, VimXmlReader::Element const& element, UpdateSet& value);

// The same with each object handed to the sink as it is read (`set.objects` stays empty).
struct StreamedUpdateSet {
  UpdateSet set;
  ObjectSink sink;
};
void read(VimXmlReader& reader, VimXmlReader::Element const& element, StreamedUpdateSet& value);

}  // namespace VmwareVI::Soap
