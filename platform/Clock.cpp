/*
 * Reads the system's local time anew each time the clock is called.
 */
#include "platform/Clock.h"

namespace vantrel {

Clock SystemClock()
{
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace vantrel
