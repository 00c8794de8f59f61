#include "cli/ShowAll.h"

#include "cli/ShowAllSnapshot.h"
#include "cli/ShowAllVms.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

JsonText showAllText(StatusAll const& snapshot, bool detail, Status::PtrConst const& status,
                     Orb::Ptr<Orb::Dir const> const& sessionConfig) {
  JsonBuilder root;
  JsonBuilder switches;
  for (auto sw = snapshot.statusIteratorConst(); sw; ++sw) {
    JsonBuilder switchObject;
    JsonBuilder intfs;
    for (auto intf = sw->intfStatusIteratorConst(); intf; ++intf) {
      GW_TRACE(9, "Adding intf " << intf.key());
      JsonBuilder intfObject;
      intfObject.add("hostName", orDashes(intf->hostName()));
      intfObject.add("switchName", orDashes(intf->switchName()));
      intfObject.add("uplinkName", orDashes(intf->uplinkName()));
      doShowAllVms(intfObject, status, intf.ptr(), sessionConfig);
      intfs.add(intf.key().charPtr(), intfObject);
    }
    switchObject.add("intfs", intfs);
    switches.add(sw.key().charPtr(), switchObject);
  }
  root.set("_renderMode", json_string(detail ? "detail" : "summary"));
  root.add("switches", switches);
  return JsonText(json_dumps(root.handle(), 0), &std::free);
}

void GuestWatchSessSm::doShowAll(Orb::U32 socket, Lan::EthAddr const& macFilter) {
  GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::doShowAll(U32, const Lan::EthAddr&)");
  // The snapshot and the document go before the answer is written: the text alone is the peak.
  JsonText const text =
      showAllText(*statusAllOf(vi(), *status(), macFilter), !macFilter.isZero(), status(), in_.sessionConfig);
  if (!text) return;
  GW_TRACE(9, "show guestwatch all: " << text.get());
  Agent::writeAll(socket, text.get());
}

}  // namespace GuestWatch
