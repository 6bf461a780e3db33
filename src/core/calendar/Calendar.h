#pragma once

#include <QDateTime>

// `moment` as the same instant in the time zone `reference` is given in, so
// that dates and times read as on the wall clock the player sees.
QDateTime inZoneOf(const QDateTime& moment, const QDateTime& reference);

// Midnight starting the calendar day of `moment`, in the time zone `moment` is
// expressed in.
QDateTime startOfDay(const QDateTime& moment);
