#include "platform/vmwarevi/RefreshDvPortRequest.h"

#include "platform/vmwarevi/Make.h"

namespace VmwareVI {

RefreshDvPortRequest::Ptr refreshDvPortRequestFactory(Orb::Name const& name) {
  return make<RefreshDvPortRequest>(name);
}

}  // namespace VmwareVI
