#include "platform/HeapTrim.h"

#include <malloc.h>

namespace marbletray::HeapTrim {

void now()
{
#ifdef __GLIBC__
    // Every arena, not only the top of the main heap: the worker threads' arenas hold most of
    // what start-up freed.
    malloc_trim(0);
#endif
}

} // namespace marbletray::HeapTrim
