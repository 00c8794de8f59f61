#pragma once

#include <vector>

#include "VmwareViRequests.h"
#include "platform/vmwarevi/LogMsg.h"

namespace VmwareVI {

// Messages for vCenter, delivered in the order they were queued. Written by hand: the generator has no
// list member.
class LogMsgRequest : public WebServiceRequest {
 public:
  using Ptr = Orb::Ptr<LogMsgRequest>;
  using PtrConst = Orb::Ptr<LogMsgRequest const>;

  using WebServiceRequest::WebServiceRequest;

  void logMsgEnq(LogMsg const& msg) { logMsg_.push_back(msg); }
  std::size_t logMsgs() const { return logMsg_.size(); }
  std::vector<LogMsg> const& logMsgQueue() const { return logMsg_; }

  char const* orbTypeName() const override { return "VmwareVI::LogMsgRequest"; }

 private:
  std::vector<LogMsg> logMsg_;
};

LogMsgRequest::Ptr logMsgRequestFactory(Orb::Name const& name);

}  // namespace VmwareVI
