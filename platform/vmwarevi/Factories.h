/*
 * Declares free functions that create requests and statuses: the caller passes the new object's
 * name and gets back its Ptr. The two REST request factories also need the data type and the
 * request type at creation.
 */
#pragma once

#include "platform/vmwarevi/VmwareViRequests.h"
#include "platform/vmwarevi/VmwareViStatus.h"

// Factories of the generated request and status types; each returns a new object, never null.
namespace VmwareVI {

ConnectRequest::Ptr connectRequestFactory(Orb::Name const& name);
ConnectionStatusRequest::Ptr connectionStatusRequestFactory(Orb::Name const& name);
CheckForUpdatesRequest::Ptr checkForUpdatesRequestFactory(Orb::Name const& name);
UpdateHostNwInfoRequest::Ptr updateHostNwInfoRequestFactory(Orb::Name const& name);
RestRequest::Ptr restRequestFactory(Orb::Name const& name, VsDataType dataType, RestRequestType requestType);
BatchedRestRequest::Ptr batchedRestRequestFactory(Orb::Name const& name, VsDataType dataType,
                                                  RestRequestType requestType);
// LogMsgRequest.h declares this function too. Keep both signatures alike: a changed parameter list
// in one would declare a second overload without a definition.
LogMsgRequest::Ptr logMsgRequestFactory(Orb::Name const& name);
RefreshDvPortRequest::Ptr refreshDvPortRequestFactory(Orb::Name const& name);

SessionStatus::Ptr sessionStatusFactory(Orb::Name const& name);
SoapStatus::Ptr soapStatusFactory(Orb::Name const& name);
RestStatus::Ptr restStatusFactory(Orb::Name const& name);

}  // namespace VmwareVI
