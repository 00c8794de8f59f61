/*
 * Turns a CLI counters request into plain data for the worker, and the outcome into a response in
 * the inventory. The socket is guarded while the request is queued; after that, one of the two
 * answer functions finishes the request. Both set their own fields first and share the last step,
 * which adds the socket and callback.
 */
#include "platform/vmwarevi/DvPortCounters.h"

#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("VmwareVISm");

namespace VmwareVI {

namespace {

// Loop thread only.
Orb::U32 freshId(VI const& vi) {
  static Orb::U32 last = 0;
  // Ids start at 1; one that still has an answer entered is skipped, so a counter that has wrapped
  // does not overwrite it.
  do ++last;
  while (vi.responsesWithCallback(last));
  return last;
}

void answerIs(VI* vi, DvPortAsk const& ask, WebServiceResponse::Ptr const& answer) {
  if (!vi) return Agent::closeSocket(ask.socket);
  answer->socketIs(ask.socket);
  answer->targetCallbackIs(ask.targetCallback);
  // Entered last, when the answer is complete.
  vi->responsesWithCallbackIs(freshId(*vi), answer);
}

}  // namespace

DvPortAsk dvPortAskOf(RefreshDvPortRequest const& request) {
  DvPortAsk ask{request.socket(),           request.targetCallback().stringValue(), request.intf().stringValue(),
                request.vm().stringValue(), request.dvsMoId().stringValue(),        {}};
  // A port's key is its number in decimal: 7 becomes "7".
  for (Orb::U32 const port : request.dvPortQueue()) ask.portKeys.push_back(std::to_string(port));
  return ask;
}

HeldSocket::HeldSocket(Orb::U32 fd) : fd_(fd) { Agent::holdSocket(fd); }

HeldSocket::~HeldSocket() {
  if (taken_) return;
  GW_TRACE(6, "counters request dropped unrun: socket " << fd_ << " closed");
  Agent::closeSocket(fd_);
}

void dvPortCountersIs(VI* vi, DvPortAsk const& ask, std::map<std::string, OrbDvPortStat> const& counters) {
  FetchDvPortResponse::Ptr const answer(new FetchDvPortResponse("FetchDvPortResponse"));
  answer->intfIs(ask.intf);
  answer->vmIs(ask.vm);
  // An empty map still gives an answer, just one without ports.
  for (auto const& [key, stat] : counters) answer->dvPortStatIs(key, stat);
  answerIs(vi, ask, answer);
}

void dvPortFailureIs(VI* vi, DvPortAsk const& ask, std::string const& reason) {
  GW_TRACE(6, "no counters for socket " << ask.socket << ": " << reason);
  RequestFailedResponse::Ptr const answer(new RequestFailedResponse("RequestFailedResponse"));
  answer->reasonIs(reason);
  answerIs(vi, ask, answer);
}

}  // namespace VmwareVI
