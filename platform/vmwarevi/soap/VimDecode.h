#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/vmwarevi/soap/VimTypes.h"
#include "platform/vmwarevi/wire/VimXmlReader.h"

// Table-driven decoding of vSphere data objects: each struct lists the child elements it keeps and the
// member each goes into (see VimFields.h); the member's type picks how its text or children are read.
// Elements a table does not list are skipped; a repeated element appends to a vector member.
namespace VmwareVI::Soap {

using XmlElement = VimXmlReader::Element;

template <class T>
struct Field {
  std::string_view element;
  void (*read)(VimXmlReader&, XmlElement const&, T&);
};

template <class E>
struct EnumText {
  std::string_view text;
  E value;
};

void read(VimXmlReader& reader, XmlElement const& element, std::string& value);
void read(VimXmlReader& reader, XmlElement const& element, bool& value);
void read(VimXmlReader& reader, XmlElement const& element, MoRef& value);

// Data objects read through their table `fieldsOf(T)`. Declared ahead of the containers' readers, which
// find it by ordinary lookup: argument-dependent lookup does not reach this namespace from the reader's.
template <class T>
requires requires(T const& t) { fieldsOf(t); }
void read(VimXmlReader& reader, XmlElement const& element, T& value);

template <std::integral T>
requires(!std::same_as<T, bool>) void read(VimXmlReader& reader, XmlElement const& element, T& value) {
  std::string const text = reader.text(element);
  auto const [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) throw VimXmlError("not an integer: " + text);
}

// Enums read their text through `enumTexts(E)`, a table of {text, value}.
template <class E>
requires std::is_enum_v<E>
void read(VimXmlReader& reader, XmlElement const& element, E& value) {
  std::string const text = reader.text(element);
  for (auto const& e : enumTexts(value)) {
    if (e.text == text) {
      value = e.value;
      return;
    }
  }
  throw VimXmlError("unexpected value: " + text);
}

template <class T>
void read(VimXmlReader& reader, XmlElement const& element, std::vector<T>& value) {
  read(reader, element, value.emplace_back());
}

template <class T>
void read(VimXmlReader& reader, XmlElement const& element, std::optional<T>& value) {
  read(reader, element, value.emplace());
}

template <class T>
void readFields(VimXmlReader& reader, XmlElement const& element, T& value,
                std::type_identity_t<std::span<Field<T> const>> fields) {
  if constexpr (requires { value.xsiType = std::string(); }) value.xsiType = reader.xsiType();
  XmlElement child;
  while (reader.nextChild(element, child)) {
    std::string_view const name = reader.localName();
    for (auto const& f : fields) {
      if (f.element == name) {
        f.read(reader, child, value);
        break;
      }
    }
  }
}

template <class T>
requires requires(T const& t) { fieldsOf(t); }
void read(VimXmlReader& reader, XmlElement const& element, T& value) {
  readFields(reader, element, value, fieldsOf(value));
}

// The children of an ArrayOf... value, one element each.
template <class T>
void readArray(VimXmlReader& reader, XmlElement const& element, std::vector<T>& value) {
  XmlElement child;
  while (reader.nextChild(element, child)) read(reader, child, value.emplace_back());
}

template <auto Member>
struct MemberReader;

template <class C, class M, M C::*Member>
struct MemberReader<Member> {
  using Class = C;
  static void apply(VimXmlReader& reader, XmlElement const& element, C& object) {
    read(reader, element, object.*Member);
  }
};

// A table row: the child element `element` goes into `Member`.
template <auto Member>
constexpr Field<typename MemberReader<Member>::Class> field(std::string_view element) {
  return {element, &MemberReader<Member>::apply};
}

}  // namespace VmwareVI::Soap
