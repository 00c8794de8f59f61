#include "cli/ShowDebug.h"

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/DebugJson.h"
#include "platform/cmdreq/PiecedAnswer.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// How many collection members one piece of the whole-inventory document holds.
constexpr std::size_t kMembersPerPiece = 500;

// `"key": value` exactly as jansson writes the member inside its object.
void appendMember(std::string& out, char const* key, json_t* value) {
  json_t* const one = json_object();
  json_object_set_new(one, key, value);
  JsonText const text(json_dumps(one, 0), &std::free);
  json_decref(one);
  std::string_view const whole(text.get());
  out.append(whole.substr(1, whole.size() - 2));
}

// One collection or text map of the document, walked as its pieces are written: a walk holds its place
// whatever changes meanwhile (platform/orb/Collection.h), so a document costs no copy of the inventory.
class DebugSection {
 public:
  explicit DebugSection(char const* key) : key_(key) {}
  virtual ~DebugSection() = default;

  // Appends at most `budget` members after what this section wrote before, its opening first and its end
  // once the walk is done; returns how many.
  std::size_t append(std::string& out, std::size_t budget) {
    if (!opened_) {
      // `, "key": {`: the empty object's text without its end.
      out += ", ";
      appendMember(out, key_, json_object());
      out.pop_back();
      opened_ = true;
    }
    std::size_t n = 0;
    for (; n < budget && !walked(); ++n, ++members_) {
      if (members_ != 0) out += ", ";
      appendNext(out);
    }
    if (walked() && !closed_) {
      out += '}';
      closed_ = true;
    }
    return n;
  }
  bool closed() const { return closed_; }

 private:
  virtual bool walked() const = 0;
  // Appends the member the walk is at and moves on.
  virtual void appendNext(std::string& out) = 0;

  char const* key_;
  bool opened_ = false;
  bool closed_ = false;
  std::size_t members_ = 0;
};

template <class Iterator, class Append>
class WalkedSection : public DebugSection {
 public:
  WalkedSection(char const* key, Iterator it, Append append) : DebugSection(key), it_(it), append_(append) {}

 private:
  bool walked() const override { return !it_; }
  void appendNext(std::string& out) override {
    append_(out, it_);
    ++it_;
  }

  Iterator it_;
  Append append_;
};

template <class Iterator, class Append>
std::unique_ptr<DebugSection> walkedSection(char const* key, Iterator it, Append append) {
  return std::make_unique<WalkedSection<Iterator, Append>>(key, it, append);
}

template <class Iterator>
std::unique_ptr<DebugSection> objectSection(char const* key, Iterator it) {
  return walkedSection(key, it, [label = debugLabel(key)](std::string& out, Iterator const& member) {
    traceDebugMember(label, member.key().stringValue());
    JsonBuilder child;
    populateDebugJson(child, member.ptr());
    appendMember(out, member.key().charPtr(), json_incref(child.handle()));
  });
}

template <class Iterator>
std::unique_ptr<DebugSection> textSection(char const* key, Iterator it) {
  return walkedSection(key, it, [label = debugLabel(key)](std::string& out, Iterator const& member) {
    traceDebugMember(label, member.key(), member.value());
    appendMember(out, member.key().charPtr(),
                 member.value().empty() ? json_null() : json_string(member.value().charPtr()));
  });
}

// The inventory's members: its values into the head (initialNetworkHints is not shown), each collection
// and text map a section, but for the pending vCenter answers.
class DocumentMembers : public DebugMembers {
 public:
  DocumentMembers(JsonBuilder& head, std::vector<std::unique_ptr<DebugSection>>& sections)
      : DebugMembers(head, "initialNetworkHints"), sections_(sections) {}

  template <class Iterator>
  void collection(char const* key, Iterator it) {
    if constexpr (!std::is_same_v<Iterator, VmwareVI::VI::ResponsesWithCallbackIteratorConst>)
      sections_.push_back(objectSection(key, it));
  }
  template <class Iterator>
  void values(char const* key, Iterator it) {
    sections_.push_back(textSection(key, it));
  }

 private:
  std::vector<std::unique_ptr<DebugSection>>& sections_;
};

}  // namespace

// The whole-inventory document: "name" ("vi"), "objType" and the inventory's own values, then its twelve
// collections and text maps (the pending vCenter answers are left out). Each member is written as it is
// when its piece is built, in the collection's order; one removed before its piece is left out, one added
// meanwhile comes at the end. The text is the one jansson writes for the whole document built at once.
class DebugAllDocument {
 public:
  explicit DebugAllDocument(VmwareVI::VI const& vi) {
    JsonBuilder root;
    root.set("name", json_string("vi"));
    root.add("objType", Orb::String8(Orb::demangle(typeid(vi))));
    DocumentMembers members(root, sections_);
    vi.PortGroupCollection::orbVisitMembers(members);
    vi.orbVisitMembers(members);
    JsonText const head(json_dumps(root.handle(), 0), &std::free);
    head_.assign(head.get(), std::strlen(head.get()) - 1);
  }

  // Appends the next piece: the head with the first members, then kMembersPerPiece members at most; false
  // once the document is complete.
  bool next(std::string& out) {
    if (!begun_) out += head_;
    begun_ = true;
    std::size_t budget = kMembersPerPiece;
    for (; section_ < sections_.size(); ++section_) {
      budget -= sections_[section_]->append(out, budget);
      if (!sections_[section_]->closed()) return true;
    }
    out += '}';
    return false;
  }

 private:
  std::string head_;
  std::vector<std::unique_ptr<DebugSection>> sections_;
  std::size_t section_ = 0;
  bool begun_ = false;
};

std::string debugAllText(VmwareVI::VI const& vi) {
  DebugAllDocument document(vi);
  std::string text;
  while (document.next(text)) {
  }
  return text;
}

namespace {

// The builder lives only inside this function; `populate` must finish with it before returning.
template <class Populate>
JsonText documentText(Populate populate) {
  JsonBuilder root;
  populate(root);
  // json_dumps allocates the text with malloc and leaves it to the caller, hence std::free as the
  // deleter. It returns null on failure, which gives an empty JsonText.
  return JsonText(json_dumps(root.handle(), 0), &std::free);
}

// The text goes right after the write: the queue keeps its own copy of what the client has not taken.
void write(Orb::U32 socket, JsonText const& text) {
  // A failed serialisation leaves no text, and then nothing is written.
  if (text) Agent::writeAll(socket, text.get());
}

// The one VM or host held under `name`, as the whole document; nothing when the collection has none.
template <class Entity, class Populate>
void writeOne(Orb::U32 socket, Orb::String8 const& name, Orb::Ptr<Entity> const& entity, char const* unknown,
              Populate populate) {
  if (!entity) {
    GW_TRACE(5, unknown << Orb::printable(name.stringValue()));
    return;
  }
  GW_TRACE(5, Orb::printable(name.stringValue()) << "found!, populating JSON");
  write(socket, documentText([&](JsonBuilder& root) { populate(root, entity); }));
}

}  // namespace

// Built in pieces between turns of the loop: a large inventory's document takes seconds.
void GuestWatchSessSm::doDebugAll(Orb::U32 socket) {
  GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::doDebugAll(U32)");
  auto const document = std::make_shared<DebugAllDocument>(*vi());
  Agent::answerInPieces(socket, [document](std::string& out) { return document->next(out); });
}

// Despite the parameter's name, the lookup goes by the key of the VM collection: "vm-12" finds a
// VM whose display name is "web 01", while "web 01" does not.
void GuestWatchSessSm::doDebugVm(Orb::U32 socket, Orb::String8 vmName) {
  GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::doDebugVm(U32, Orb::String)");
  writeOne(socket, vmName, vi()->vm(Orb::Name(vmName)), "Unknown vmname: ", populateVmJson);
}

// As with VMs, the host is found by its collection key, such as "host-1", not by its host name.
void GuestWatchSessSm::doDebugEsx(Orb::U32 socket, Orb::String8 esxName) {
  GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::doDebugEsx(U32, Orb::String)");
  writeOne(socket, esxName, vi()->esxHost(Orb::Name(esxName)), "Unknown esxname: ", populateEsxHostJson);
}

}  // namespace GuestWatch
