#include "cli/ShowDebug.h"

#include "cli/DebugJson.h"
#include "cli/DebugObject.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void populateViJson(JsonBuilder& root, VmwareVI::VI const& vi) {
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
  addDebugObjects(root, "portGroup", "portgroup id: ", vi.portGroupIteratorConst(), populatePortGroupJson);
  addDebugObjects(root, "dvs", "dvs id: ", vi.dvsIteratorConst(), populateDvsJson);
  addDebugTexts(root, "dcRefTodcName", "dcRefTodcName id: ", vi.dcRefTodcNameIteratorConst());
  addDebugTexts(root, "hostFolderTodcRef", "hostFolderTodcRef id: ", vi.hostFolderTodcRefIteratorConst());
  addDebugTexts(root, "compResToHostFolder", "compResToHostFolder id: ", vi.compResToHostFolderIteratorConst());
  addDebugObjects(root, "vm", "vm id: ", vi.vmIteratorConst(), populateVmJson);
  addDebugObjects(root, "esxHost", "esxHost id: ", vi.esxHostIteratorConst(), populateEsxHostJson);
  addDebugTexts(root, "modifiedVms", "modifiedVms id: ", vi.modifiedVmsIteratorConst());
  addDebugTexts(root, "modifiedHosts", "modifiedHosts id: ", vi.modifiedHostsIteratorConst());
  addDebugTexts(root, "newPort", "newPort id: ", vi.newPortIteratorConst());
  addDebugTexts(root, "shutDownPorts", "shutDownPorts id: ", vi.shutDownPortsIteratorConst());
  addDebugObjects(root, "intfToEsxMap", "intfToEsxMap id: ", vi.intfToEsxMapIteratorConst(), populateIntfToEsxMapJson);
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
    GW_TRACE(5, unknown << Orb::printable(name.stringValue()));
    return;
  }
  GW_TRACE(5, Orb::printable(name.stringValue()) << "found!, populating JSON");
  write(socket, documentText([&](JsonBuilder& root) { populate(root, entity); }));
}

}  // namespace

JsonText debugAllText(VmwareVI::VI const& vi) {
  return documentText([&](JsonBuilder& root) { populateViJson(root, vi); });
}

void GuestWatchSessSm::doDebugAll(Orb::U32 socket) {
  GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::doDebugAll(U32)");
  write(socket, debugAllText(*vi()));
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
