#include "platform/calendar/CalendarSource.h"

// The interface's meta-object (its signal) lives here.
