/*
 * Reads the local date and time through a shared instance that is built on first use.
 */
#include "Clock.h"

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

SystemClock& SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}
