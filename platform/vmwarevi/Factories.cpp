#include "platform/vmwarevi/Factories.h"

#include "platform/vmwarevi/Make.h"

namespace VmwareVI {

ConnectRequest::Ptr connectRequestFactory(Orb::Name const& name) { return make<ConnectRequest>(name); }

ConnectionStatusRequest::Ptr connectionStatusRequestFactory(Orb::Name const& name) {
  return make<ConnectionStatusRequest>(name);
}

CheckForUpdatesRequest::Ptr checkForUpdatesRequestFactory(Orb::Name const& name) {
  return make<CheckForUpdatesRequest>(name);
}

UpdateHostNwInfoRequest::Ptr updateHostNwInfoRequestFactory(Orb::Name const& name) {
  return make<UpdateHostNwInfoRequest>(name);
}

RestRequest::Ptr restRequestFactory(Orb::Name const& name, VsDataType dataType, RestRequestType requestType) {
  return make<RestRequest>(name, dataType, requestType);
}

BatchedRestRequest::Ptr batchedRestRequestFactory(Orb::Name const& name, VsDataType dataType,
                                                  RestRequestType requestType) {
  return make<BatchedRestRequest>(name, dataType, requestType);
}

LogMsgRequest::Ptr logMsgRequestFactory(Orb::Name const& name) { return make<LogMsgRequest>(name); }

RefreshDvPortRequest::Ptr refreshDvPortRequestFactory(Orb::Name const& name) {
  return make<RefreshDvPortRequest>(name);
}

SessionStatus::Ptr sessionStatusFactory(Orb::Name const& name) { return make<SessionStatus>(name); }

SoapStatus::Ptr soapStatusFactory(Orb::Name const& name) { return make<SoapStatus>(name); }

RestStatus::Ptr restStatusFactory(Orb::Name const& name) { return make<RestStatus>(name); }

}  // namespace VmwareVI
