/*
 * Maps the strings to their stored names and back, and to their places on the screen; both the
 * lane index and the position follow the enum's order.
 */
#include "GuitarString.h"

using namespace Qt::StringLiterals;

QString rawValue(GuitarString string)
{
    switch (string) {
    case GuitarString::lowE: return u"Low E"_s;
    case GuitarString::A: return u"A"_s;
    case GuitarString::D: return u"D"_s;
    case GuitarString::G: return u"G"_s;
    case GuitarString::B: return u"B"_s;
    case GuitarString::highE: return u"High E"_s;
    }
    return {};
}

std::optional<GuitarString> guitarStringFromRawValue(QStringView raw)
{
    // Searching through rawValue keeps the names in one place, so reading and writing cannot drift
    // apart.
    for (GuitarString string : allGuitarStrings) {
        if (raw == rawValue(string))
            return string;
    }
    return std::nullopt;
}

int laneIndex(GuitarString string)
{
    return static_cast<int>(string);
}

double xPosition(GuitarString string, double width, bool isTablet)
{
    // On a phone 1000 wide the span is 680, so low E lies at 160 and each lane 136 further, up to
    // 840.
    const double span = (isTablet ? 0.58 : 0.68) * width;
    return (width - span) / 2 + laneIndex(string) * (span / 5);
}
