#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The six strings in lane order, low E at the left. The order is also the
// order of every list of strings and of the random choice of a lane.
enum class GuitarString { lowE, A, D, G, B, highE };

inline constexpr std::array<GuitarString, 6> allGuitarStrings{
    GuitarString::lowE, GuitarString::A, GuitarString::D,
    GuitarString::G,    GuitarString::B, GuitarString::highE,
};

// The display name, which is also how a string is stored and compared.
QString rawValue(GuitarString string);

// Exactly one of the six raw values; anything else (other case, "E", "") gives none.
std::optional<GuitarString> guitarStringFromRawValue(QStringView raw);

int laneIndex(GuitarString string);

// Horizontal centre of a string's lane in a view of the given width: the six
// lanes are spread evenly over the middle of the width, a narrower middle on tablets.
double xPosition(GuitarString string, double width, bool isTablet);
