#pragma once

#include <QString>

// Colours are referred to by name, as the screens look them up; the values
// live in one table here.
namespace Palette {

inline constexpr auto silver = u"Silver";

// The colour a note name is drawn in, chosen by its sharp spelling; a name
// outside the twelve is drawn like A.
QString noteColorName(const QString& noteNameSharp);

enum class Scheme { light, dark };

// "#rrggbb" for a palette name in the given scheme, or an empty string for an
// unknown name.
QString hexValue(const QString& colorName, Scheme scheme = Scheme::light);

} // namespace Palette
