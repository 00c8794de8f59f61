#include "vxlan/VxlanSegmentSm.h"

namespace GuestWatch {

VxlanSegmentSm::VxlanSegmentSm(Inputs const& in) : guestWatchSm_(in.guestWatchSm) { orbVs_.is(in.vs, this); }

}  // namespace GuestWatch
