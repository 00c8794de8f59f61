#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/vmwarevi/wire/AnswerBody.h"

// Pull reading of one XML text with namespaces resolved, for decoders that walk an answer once without
// building a tree of it. Underneath, libxml2's push parser reads the text a chunk at a time and notes
// what it meets; the reader hands that out in document order, so only a chunk's worth is ever held.
namespace VmwareVI {

// Malformed or unexpected XML; the SOAP layer turns it into a badAnswer error.
class VimXmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kXsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

// Elements are visited in document order. A decoder stands on an element and asks for its children one
// by one; whatever it does not ask into is skipped. Documents with a DTD are refused, and so are
// documents nested deeper than kMaxDepth: the parser's stacks would grow with the depth. No more of a
// text is held than its reader keeps: a text longer than kMaxText fails the answer, unless it is only
// shown and its start will do (textStart).
class VimXmlReader {
 public:
  // Levels of elements, the document element's included; vSphere answers need fewer than 20.
  static constexpr int kMaxDepth = 64;
  // Bytes of one element's text; vSphere's and vShield's texts (names, keys, addresses, messages) are
  // far shorter.
  static constexpr std::size_t kMaxText = 64 * 1024;

  struct Element {
    int depth = 0;
  };

  // Reads (and so empties) `body`, which must outlive the reader.
  explicit VimXmlReader(ByteSource& body);
  ~VimXmlReader();
  VimXmlReader(VimXmlReader const&) = delete;
  VimXmlReader& operator=(VimXmlReader const&) = delete;

  // Moves to the document element.
  Element root();
  // Moves to the next child element of `parent`; false once `parent` has ended.
  bool nextChild(Element const& parent, Element& child);
  // Of the element the reader stands on.
  std::string_view localName() const;
  std::string_view namespaceUri() const;
  bool is(std::string_view ns, std::string_view local) const;
  // An attribute without namespace; empty when absent.
  std::string attribute(char const* name) const;
  // The local part of the element's xsi:type, whatever prefix the answer binds to the namespace.
  std::string xsiType() const;
  // The text content of `element` (the reader stands on it); leaves the reader at its end. One longer than
  // kMaxText fails the answer.
  std::string text(Element const& element);
  // The same for a text that is only shown (a fault's message, a description): whole when it holds at
  // most `keep` bytes, otherwise its start, "..." marking the cut (cutText); the rest is passed over.
  std::string textStart(Element const& element, std::size_t keep);
  // Reads to the end of the document, so that a malformed tail fails too.
  void finish();

 private:
  struct State;
  bool read();
  bool textPiece(Element const& element, std::string_view& piece);
  void passOver(int depth);
  [[noreturn]] void fail(std::string const& what) const;

  std::unique_ptr<State> state_;
};

}  // namespace VmwareVI
