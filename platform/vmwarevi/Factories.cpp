/*
 * Makes the requests that are queued on a connection's thread and the status entities its machine
 * keeps current. The functions pass their arguments straight to Orb::make and set nothing else.
 * Whatever more a request needs, such as ports, a socket or a blocking flag, the caller sets
 * before queuing it, since a worker may read it from then on.
 */
#include "platform/vmwarevi/Factories.h"

#include "platform/orb/Make.h"

namespace VmwareVI {

ConnectRequest::Ptr connectRequestFactory(Orb::Name const& name) { return Orb::make<ConnectRequest>(name); }

ConnectionStatusRequest::Ptr connectionStatusRequestFactory(Orb::Name const& name) {
  return Orb::make<ConnectionStatusRequest>(name);
}

CheckForUpdatesRequest::Ptr checkForUpdatesRequestFactory(Orb::Name const& name) {
  return Orb::make<CheckForUpdatesRequest>(name);
}

UpdateHostNwInfoRequest::Ptr updateHostNwInfoRequestFactory(Orb::Name const& name) {
  return Orb::make<UpdateHostNwInfoRequest>(name);
}

// The data type and request type are given at construction; the resource path is set afterwards by
// the caller.
RestRequest::Ptr restRequestFactory(Orb::Name const& name, VsDataType dataType, RestRequestType requestType) {
  return Orb::make<RestRequest>(name, dataType, requestType);
}

BatchedRestRequest::Ptr batchedRestRequestFactory(Orb::Name const& name, VsDataType dataType,
                                                  RestRequestType requestType) {
  return Orb::make<BatchedRestRequest>(name, dataType, requestType);
}

LogMsgRequest::Ptr logMsgRequestFactory(Orb::Name const& name) { return Orb::make<LogMsgRequest>(name); }

RefreshDvPortRequest::Ptr refreshDvPortRequestFactory(Orb::Name const& name) {
  return Orb::make<RefreshDvPortRequest>(name);
}

// The caller passes the status to the machine's factory and can keep its own pointer to follow the
// session.
SessionStatus::Ptr sessionStatusFactory(Orb::Name const& name) { return Orb::make<SessionStatus>(name); }

SoapStatus::Ptr soapStatusFactory(Orb::Name const& name) { return Orb::make<SoapStatus>(name); }

RestStatus::Ptr restStatusFactory(Orb::Name const& name) { return Orb::make<RestStatus>(name); }

}  // namespace VmwareVI
