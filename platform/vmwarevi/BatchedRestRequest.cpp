/*
 * Fills and makes batches: the factory gives an empty one, and members are appended singly, in the
 * order they are to be carried out.
 */
#include "platform/vmwarevi/BatchedRestRequest.h"

#include "platform/orb/Make.h"

namespace VmwareVI {

void BatchedRestRequest::restRequestIs(Orb::Ptr<RestRequest const> const& request) {
  restRequest_.push_back(Orb::validPtr(request));
}

BatchedRestRequest::Ptr batchedRestRequestFactory(Orb::Name const& name, VsDataType dataType,
                                                  RestRequestType requestType) {
  return Orb::make<BatchedRestRequest>(name, dataType, requestType);
}

}  // namespace VmwareVI
