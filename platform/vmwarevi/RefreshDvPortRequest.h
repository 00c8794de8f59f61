#pragma once

#include <vector>

#include "VmwareViRequests.h"

namespace VmwareVI {

// Asks vCenter for the counters of distributed ports; the answer, a FetchDvPortResponse, carries the
// socket, target callback, interface and VM back. Written by hand: the generator has no list member.
class RefreshDvPortRequest : public WebServiceRequest {
 public:
  using Ptr = Orb::Ptr<RefreshDvPortRequest>;
  using PtrConst = Orb::Ptr<RefreshDvPortRequest const>;

  using WebServiceRequest::WebServiceRequest;

  void dvPortEnq(Orb::U32 port) { dvPort_.push_back(port); }
  std::size_t dvPorts() const { return dvPort_.size(); }
  std::vector<Orb::U32> const& dvPortQueue() const { return dvPort_; }

  Orb::String8 const& intf() const { return intf_; }
  void intfIs(Orb::String8 const& v) { intf_ = v; }
  Orb::String8 const& vm() const { return vm_; }
  void vmIs(Orb::String8 const& v) { vm_ = v; }
  Orb::String8 const& dvsMoId() const { return dvsMoId_; }
  void dvsMoIdIs(Orb::String8 const& v) { dvsMoId_ = v; }
  Orb::U32 socket() const { return socket_; }
  void socketIs(Orb::U32 v) { socket_ = v; }
  Orb::String8 const& targetCallback() const { return targetCallback_; }
  void targetCallbackIs(Orb::String8 const& v) { targetCallback_ = v; }

  char const* orbTypeName() const override { return "VmwareVI::RefreshDvPortRequest"; }

 private:
  std::vector<Orb::U32> dvPort_;
  Orb::String8 intf_;
  Orb::String8 vm_;
  Orb::String8 dvsMoId_;
  Orb::U32 socket_ = 0;
  Orb::String8 targetCallback_;
};

RefreshDvPortRequest::Ptr refreshDvPortRequestFactory(Orb::Name const& name);

}  // namespace VmwareVI
