/*
 * Hands out one mutable instance, so a changed duration reaches later readers.
 */
#include "platform/Timings.h"

namespace marbletray {

Timings& Timings::current()
{
    static Timings timings;
    return timings;
}

} // namespace marbletray
