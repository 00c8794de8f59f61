#include "platform/vmwarevi/RefreshDvPortRequest.h"

#include "platform/orb/Make.h"

namespace VmwareVI {

RefreshDvPortRequest::Ptr refreshDvPortRequestFactory(Orb::Name const& name) {
  return Orb::make<RefreshDvPortRequest>(name);
}

}  // namespace VmwareVI
