#include "platform/vmwarevi/wire/VimXmlReader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/vmwarevi/Fault.h"

namespace VmwareVI {

namespace {

std::string_view view(xmlChar const* s) {
  return s ? std::string_view(reinterpret_cast<char const*>(s)) : std::string_view();
}

// What the parser met, in document order. Names are the parser's interned strings: they live as long
// as the parser.
struct Event {
  enum class Type { start, end, text };
  Type type = Type::text;
  int depth = 0;  // an element's own depth (start and end); a text's is its element's plus one
  xmlChar const* local = nullptr;
  xmlChar const* uri = nullptr;
  std::string text;                                           // a text's characters
  std::vector<std::pair<xmlChar const*, std::string>> attrs;  // attributes without namespace
  std::string xsiType;
};

// The answer is handed to the parser in pieces of this size.
constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

struct VimXmlReader::State {
  explicit State(ByteSource& source) : body(source) {}
  ~State() {
    if (parser) {
      xmlFreeDoc(parser->myDoc);
      xmlFreeParserCtxt(parser);
    }
  }

  // A slot for the next event; slots are reused once every event of a chunk has been read.
  Event& add(Event::Type type, int at) {
    if (used == events.size()) events.emplace_back();
    Event& e = events[used++];
    e.type = type;
    e.depth = at;
    e.local = e.uri = nullptr;
    e.text.clear();
    e.attrs.clear();
    e.xsiType.clear();
    return e;
  }

  // Inside an element the decoder passed over: nothing of its content is noted.
  bool skipping() const { return skipAbove >= 0 && depth > skipAbove; }

  void noteError(std::string text) {
    if (firstError.empty()) firstError = std::move(text);
  }

  static State& of(void* context) { return *static_cast<State*>(static_cast<xmlParserCtxtPtr>(context)->_private); }

  static void onStart(void* context, xmlChar const* local, xmlChar const*, xmlChar const* uri, int, xmlChar const**,
                      int attributes, int, xmlChar const** a) {
    State& s = of(context);
    if (s.depth == kMaxDepth) {
      s.noteError("elements nested deeper than " + std::to_string(kMaxDepth));
      xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
      return;
    }
    if (s.skipping()) {
      ++s.depth;
      return;
    }
    Event& e = s.add(Event::Type::start, s.depth++);
    e.local = local;
    e.uri = uri;
    for (int i = 0; i < attributes; ++i, a += 5) {  // local name, prefix, URI, value start, value end
      std::string value(reinterpret_cast<char const*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
      if (!a[2])
        e.attrs.emplace_back(a[0], std::move(value));
      else if (view(a[2]) == kXsiNamespace && view(a[0]) == "type")
        e.xsiType = std::move(value);
    }
  }

  static void onEnd(void* context, xmlChar const*, xmlChar const*, xmlChar const*) {
    State& s = of(context);
    --s.depth;
    if (s.skipping()) return;
    s.skipAbove = -1;
    s.add(Event::Type::end, s.depth);
  }

  static void onText(void* context, xmlChar const* text, int length) {
    State& s = of(context);
    if (s.skipping()) return;
    bool const more = s.used > 0 && s.events[s.used - 1].type == Event::Type::text;
    Event& e = more ? s.events[s.used - 1] : s.add(Event::Type::text, s.depth);
    e.text.append(reinterpret_cast<char const*>(text), static_cast<std::size_t>(length));
  }

  // Some faults (an encoding libxml2 cannot convert) come through its generic channel, in pieces, which
  // would otherwise go to standard error: a server could write into the daemon's log.
  static void onGenericError(void* context, char const* format, ...) {
    char piece[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    static_cast<State*>(context)->genericError += piece;
  }
  static void ignoreGenericError(void*, char const*, ...) {}

  static void onDtd(void* context, xmlChar const*, xmlChar const*, xmlChar const*) {
    of(context).noteError("DTD not allowed");
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
  }

  // Recoverable errors (an unbound prefix...) count too: the answer is not what the server meant.
  static void onError(void* context, xmlErrorPtr error) {
    if (!error || error->level < XML_ERR_ERROR) return;
    std::string text = error->message ? error->message : "malformed XML";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    of(context).noteError("line " + std::to_string(error->line) + ": " + text);
  }

  ByteSource& body;
  xmlParserCtxtPtr parser = nullptr;
  std::vector<Event> events;
  std::size_t used = 0;  // events noted from the current chunk
  std::size_t next = 0;  // the next one to hand out
  Event const* current = nullptr;
  int depth = 0;
  int skipAbove = -1;  // the depth of the element being passed over; -1 when none
  bool ended = false;
  std::string firstError;
  std::string genericError;
  char chunk[kChunkBytes];
};

VimXmlReader::VimXmlReader(ByteSource& body) : state_(std::make_unique<State>(body)) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = &State::onStart;
  sax.endElementNs = &State::onEnd;
  sax.characters = &State::onText;
  sax.cdataBlock = &State::onText;
  sax.ignorableWhitespace = &State::onText;
  sax.internalSubset = &State::onDtd;
  sax.serror = &State::onError;
  state_->parser = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
  if (!state_->parser) throw VimXmlError("cannot start the XML parser");
  state_->parser->_private = state_.get();
  xmlCtxtUseOptions(state_->parser, XML_PARSE_NONET | XML_PARSE_COMPACT);
  xmlSetGenericErrorFunc(state_.get(), &State::onGenericError);  // the calling thread's, as libxml2 keeps it
}

VimXmlReader::~VimXmlReader() { xmlSetGenericErrorFunc(nullptr, &State::ignoreGenericError); }

void VimXmlReader::fail(std::string const& what) const {
  State const& s = *state_;
  if (!s.firstError.empty()) throw VimXmlError(s.firstError);
  if (s.genericError.empty()) throw VimXmlError(what);
  std::string reason = s.genericError;
  std::ranges::replace(reason, '\n', ' ');
  while (reason.ends_with(' ')) reason.pop_back();
  throw VimXmlError(reason);
}

bool VimXmlReader::read() {
  State& s = *state_;
  while (s.next == s.used) {
    if (s.ended) return false;
    s.used = s.next = 0;
    s.current = nullptr;
    std::size_t const n = s.body.read(s.chunk, sizeof s.chunk);
    s.ended = n == 0;
    int const rc = xmlParseChunk(s.parser, s.chunk, static_cast<int>(n), s.ended ? 1 : 0);
    if (rc != 0 || !s.firstError.empty()) fail("malformed XML");
  }
  s.current = &s.events[s.next++];
  return true;
}

VimXmlReader::Element VimXmlReader::root() {
  while (read()) {
    if (state_->current->type == Event::Type::start) return {state_->current->depth};
  }
  fail("no XML element");
}

// A child the decoder stands on without having read into it is passed over: what is already noted of it
// is dropped, and the parser notes nothing more of it (most of a VM's devices are never read).
void VimXmlReader::passOver(int depth) {
  State& s = *state_;
  if (!s.current || s.current->type != Event::Type::start || s.current->depth != depth) return;
  while (s.next < s.used) {
    Event const& e = s.events[s.next++];
    if (e.type == Event::Type::end && e.depth == depth) {
      s.current = &e;
      return;
    }
  }
  s.skipAbove = depth;
}

bool VimXmlReader::nextChild(Element const& parent, Element& child) {
  passOver(parent.depth + 1);
  while (read()) {
    Event const& e = *state_->current;
    if (e.depth <= parent.depth && e.type != Event::Type::text) return false;
    if (e.type == Event::Type::start && e.depth == parent.depth + 1) {
      child = {e.depth};
      return true;
    }
  }
  fail("unexpected end of document");
}

std::string_view VimXmlReader::localName() const { return state_->current ? view(state_->current->local) : ""; }

std::string_view VimXmlReader::namespaceUri() const { return state_->current ? view(state_->current->uri) : ""; }

bool VimXmlReader::is(std::string_view ns, std::string_view local) const {
  return localName() == local && namespaceUri() == ns;
}

std::string VimXmlReader::attribute(char const* name) const {
  if (!state_->current) return {};
  for (auto const& [local, value] : state_->current->attrs)
    if (view(local) == name) return value;
  return {};
}

std::string VimXmlReader::xsiType() const {
  if (!state_->current) return {};
  std::string const& type = state_->current->xsiType;
  auto const colon = type.find(':');
  return colon == std::string::npos ? type : type.substr(colon + 1);
}

// The next piece of `element`'s own text, as the parser met it (at most a chunk's worth); false at its end.
bool VimXmlReader::textPiece(Element const& element, std::string_view& piece) {
  while (read()) {
    Event const& e = *state_->current;
    if (e.type != Event::Type::text && e.depth <= element.depth) return false;
    if (e.type == Event::Type::text && e.depth == element.depth + 1) {
      piece = e.text;
      return true;
    }
  }
  fail("unexpected end of document");
}

std::string VimXmlReader::text(Element const& element) {
  std::string out;
  for (std::string_view piece; textPiece(element, piece);) {
    if (piece.size() > kMaxText - out.size()) fail("a text longer than " + std::to_string(kMaxText) + " bytes");
    out += piece;
  }
  return out;
}

std::string VimXmlReader::textStart(Element const& element, std::size_t keep) {
  std::string out;
  // One byte more than is kept shows that there is more.
  for (std::string_view piece; textPiece(element, piece);)
    if (out.size() <= keep) out += piece.substr(0, keep + 1 - out.size());
  return cutText(out, keep);
}

void VimXmlReader::finish() {
  while (read()) {
  }
}

}  // namespace VmwareVI
