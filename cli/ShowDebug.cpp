#include "cli/ShowDebug.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/DebugJson.h"
#include "cli/DebugObject.h"
#include "platform/cmdreq/PiecedAnswer.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// How many collection members one piece of the whole-inventory document holds.
constexpr std::size_t kMembersPerPiece = 500;

// One member of a collection or text map: its key and, made when its piece is written, its value.
struct DebugMember {
  Orb::String8 key;
  std::function<json_t*()> value;
};

struct DebugSection {
  char const* key;
  std::vector<DebugMember> members;
};

template <class Iterator, class Populate>
DebugSection objectSection(char const* key, char const* label, Iterator it, Populate populate) {
  DebugSection section{key, {}};
  for (; it; ++it)
    section.members.push_back(
        {it.key().stringValue(), [label, key = it.key().stringValue(), entity = it.ptr(), populate] {
           traceDebugMember(label, key);
           JsonBuilder child;
           populate(child, entity);
           return json_incref(child.handle());
         }});
  return section;
}

template <class Iterator>
DebugSection textSection(char const* key, char const* label, Iterator it) {
  DebugSection section{key, {}};
  for (; it; ++it)
    section.members.push_back({it.key(), [label, key = it.key(), value = it.value()] {
                                 traceDebugMember(label, key, value);
                                 return value.empty() ? json_null() : json_string(value.charPtr());
                               }});
  return section;
}

// `"key": value` exactly as jansson writes the member inside its object.
void appendMember(std::string& out, char const* key, json_t* value) {
  json_t* const one = json_object();
  json_object_set_new(one, key, value);
  JsonText const text(json_dumps(one, 0), &std::free);
  json_decref(one);
  std::string_view const whole(text.get());
  out.append(whole.substr(1, whole.size() - 2));
}

}  // namespace

// The whole-inventory document: "name" ("vi"), "objType" and the inventory's own values, then its twelve
// collections and text maps (the pending vCenter answers are left out). The members are those the
// inventory held when the document was asked for, each written as it is when its piece is built: the text
// is the one jansson writes for the whole document built at once.
class DebugAllDocument {
 public:
  explicit DebugAllDocument(VmwareVI::VI const& vi) {
    JsonBuilder root;
    root.set("name", json_string("vi"));
    root.add("objType", Orb::String8(Orb::demangle(typeid(vi))));
    root.set("connected", json_boolean(vi.connected()));
    root.add("switchId", vi.switchId());
    root.add("dvsName", vi.dvsName());
    root.add("portKey", vi.portKey());
    root.set("linkUpEvent", json_integer(vi.linkUpEvent()));
    root.set("linkDownEvent", json_integer(vi.linkDownEvent()));
    root.set("initialWaitForUpdate", json_boolean(vi.initialWaitForUpdate()));
    root.set("initialSync", json_boolean(vi.initialSync()));
    JsonText const head(json_dumps(root.handle(), 0), &std::free);
    head_.assign(head.get(), std::strlen(head.get()) - 1);
    sections_.push_back(
        objectSection("portGroup", "portgroup id: ", vi.portGroupIteratorConst(), populatePortGroupJson));
    sections_.push_back(objectSection("dvs", "dvs id: ", vi.dvsIteratorConst(), populateDvsJson));
    sections_.push_back(textSection("dcRefTodcName", "dcRefTodcName id: ", vi.dcRefTodcNameIteratorConst()));
    sections_.push_back(
        textSection("hostFolderTodcRef", "hostFolderTodcRef id: ", vi.hostFolderTodcRefIteratorConst()));
    sections_.push_back(
        textSection("compResToHostFolder", "compResToHostFolder id: ", vi.compResToHostFolderIteratorConst()));
    sections_.push_back(objectSection("vm", "vm id: ", vi.vmIteratorConst(), populateVmJson));
    sections_.push_back(objectSection("esxHost", "esxHost id: ", vi.esxHostIteratorConst(), populateEsxHostJson));
    sections_.push_back(textSection("modifiedVms", "modifiedVms id: ", vi.modifiedVmsIteratorConst()));
    sections_.push_back(textSection("modifiedHosts", "modifiedHosts id: ", vi.modifiedHostsIteratorConst()));
    sections_.push_back(textSection("newPort", "newPort id: ", vi.newPortIteratorConst()));
    sections_.push_back(textSection("shutDownPorts", "shutDownPorts id: ", vi.shutDownPortsIteratorConst()));
    sections_.push_back(
        objectSection("intfToEsxMap", "intfToEsxMap id: ", vi.intfToEsxMapIteratorConst(), populateIntfToEsxMapJson));
  }

  // Appends the next piece: the head with the first members, then kMembersPerPiece members at most; false
  // once the document is complete.
  bool next(std::string& out) {
    if (section_ == 0 && member_ == 0) out += head_;
    for (std::size_t written = 0; section_ < sections_.size(); ++section_, member_ = 0) {
      DebugSection& section = sections_[section_];
      if (member_ == 0) {
        // `, "key": {`: the empty object's text without its end.
        out += ", ";
        appendMember(out, section.key, json_object());
        out.pop_back();
      }
      for (; member_ < section.members.size(); ++member_) {
        if (written++ == kMembersPerPiece) return true;
        DebugMember& member = section.members[member_];
        if (member_ != 0) out += ", ";
        appendMember(out, member.key.charPtr(), member.value());
        // What is written is not kept.
        member = DebugMember();
      }
      out += '}';
    }
    out += '}';
    return false;
  }

 private:
  std::string head_;
  std::vector<DebugSection> sections_;
  std::size_t section_ = 0;
  std::size_t member_ = 0;
};

std::string debugAllText(VmwareVI::VI const& vi) {
  DebugAllDocument document(vi);
  std::string text;
  while (document.next(text)) {
  }
  return text;
}

namespace {

template <class Populate>
JsonText documentText(Populate populate) {
  JsonBuilder root;
  populate(root);
  return JsonText(json_dumps(root.handle(), 0), &std::free);
}

// The text goes right after the write: the queue keeps its own copy of what the client has not taken.
void write(Orb::U32 socket, JsonText const& text) {
  if (text) Agent::writeAll(socket, text.get());
}

// The one VM or host held under `name`, as the whole document; nothing when the collection has none.
template <class Entity, class Populate>
void writeOne(Orb::U32 socket, Orb::String8 const& name, Orb::Ptr<Entity> const& entity, char const* unknown,
              Populate populate) {
  if (!entity) {
    GW_TRACE(5, unknown << name);
    return;
  }
  GW_TRACE(5, name << "found!, populating JSON");
  write(socket, documentText([&](JsonBuilder& root) { populate(root, entity); }));
}

}  // namespace

// Built in pieces between turns of the loop: a large inventory's document takes seconds.
void GuestWatchSessSm::doDebugAll(Orb::U32 socket) {
  GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::doDebugAll(U32)");
  auto const document = std::make_shared<DebugAllDocument>(*vi());
  Agent::answerInPieces(socket, [document](std::string& out) { return document->next(out); });
}

void GuestWatchSessSm::doDebugVm(Orb::U32 socket, Orb::String8 vmName) {
  GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::doDebugVm(U32, Orb::String)");
  writeOne(socket, vmName, vi()->vm(Orb::Name(vmName)), "Unknown vmname: ", populateVmJson);
}

void GuestWatchSessSm::doDebugEsx(Orb::U32 socket, Orb::String8 esxName) {
  GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::doDebugEsx(U32, Orb::String)");
  writeOne(socket, esxName, vi()->esxHost(Orb::Name(esxName)), "Unknown esxname: ", populateEsxHostJson);
}

}  // namespace GuestWatch
