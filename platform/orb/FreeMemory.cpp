#include "platform/orb/FreeMemory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Orb {

void freeMemoryGiveBack() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace Orb
