#pragma once

#include <vector>

#include "VmwareViRequests.h"

namespace VmwareVI {

// REST requests carried out together, in order, as one unit of the queue. Written by hand: the
// generator has no list member.
class BatchedRestRequest : public RestRequest {
 public:
  using Ptr = Orb::Ptr<BatchedRestRequest>;
  using PtrConst = Orb::Ptr<BatchedRestRequest const>;

  using RestRequest::RestRequest;

  // Appends a member.
  void restRequestIs(Orb::Ptr<RestRequest const> const& request);
  std::vector<Orb::Ptr<RestRequest const>> const& restRequests() const { return restRequest_; }

  char const* orbTypeName() const override { return "VmwareVI::BatchedRestRequest"; }

 private:
  std::vector<Orb::Ptr<RestRequest const>> restRequest_;
};

BatchedRestRequest::Ptr batchedRestRequestFactory(Orb::Name const& name, VsDataType dataType,
                                                  RestRequestType requestType);

}  // namespace VmwareVI
