#include "platform/vmwarevi/LoginBackoff.h"

#include <algorithm>

namespace VmwareVI {

bool LoginBackoff::allows(Credentials const& c, double now) const {
  return !refused_ || *refused_ != c || now >= notBefore_;
}

void LoginBackoff::refusedAt(Credentials const& c, double now) {
  wait_ = refused_ && *refused_ == c ? std::min(2 * wait_, kLongestWait) : kFirstWait;
  refused_ = c;
  notBefore_ = now + wait_;
}

}  // namespace VmwareVI
