#include "platform/AppEvents.h"

namespace marbletray {

AppEvents& AppEvents::instance()
{
    // Never released: connections outlive every other object of the process.
    static AppEvents* events = new AppEvents;
    return *events;
}

} // namespace marbletray
