/*
 * Resolves a note's colour in two lookups, from sharp name to palette name and from palette name
 * to a hex value for the scheme. D♯ gives vibCoral, which is #f7726a in the dark scheme. Each
 * palette name the first table can return needs an entry in the second, or its colour comes out as
 * an empty string.
 */
#include "Palette.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace Palette {

QString noteColorName(const QString& noteNameSharp)
{
    // Keys are sharp spellings only: E♭ would miss its entry and get the fallback, so callers pass
    // the sharp name.
    static const QHash<QString, QString> byName{
        {u"C"_s, u"vibRed"_s},        {u"C♯"_s, u"vibOrange"_s},
        {u"D"_s, u"vibGreen"_s},      {u"D♯"_s, u"vibCoral"_s},
        {u"E"_s, u"vibBlue"_s},       {u"F"_s, u"vibPurple"_s},
        {u"F♯"_s, u"vibPink"_s},      {u"G"_s, u"vibDarkBlue"_s},
        {u"G♯"_s, u"vibLightPurple"_s}, {u"A"_s, u"vibHotPink"_s},
        {u"A♯"_s, u"vibDarkPurple"_s}, {u"B"_s, u"vibBlueBackground"_s},
    };
    return byName.value(noteNameSharp, u"vibHotPink"_s);
}

QString hexValue(const QString& colorName, Scheme scheme)
{
    struct Values {
        QString light;
        QString dark;
    };
    // Note colours stay saturated in both schemes so that white names on them
    // read well; the darkest ones are lifted against a dark background.
    static const QHash<QString, Values> values{
        {u"vibRed"_s, {u"#e5383b"_s, u"#ef4a4d"_s}},
        {u"vibOrange"_s, {u"#e8730c"_s, u"#f08a2c"_s}},
        {u"vibGreen"_s, {u"#1f9d55"_s, u"#2bb366"_s}},
        {u"vibCoral"_s, {u"#f25c54"_s, u"#f7726a"_s}},
        {u"vibBlue"_s, {u"#2f6fdf"_s, u"#4a86ef"_s}},
        {u"vibPurple"_s, {u"#8e44d8"_s, u"#a060e6"_s}},
        {u"vibPink"_s, {u"#e2519c"_s, u"#ee6aae"_s}},
        {u"vibDarkBlue"_s, {u"#1f3a93"_s, u"#3b5cc9"_s}},
        {u"vibLightPurple"_s, {u"#8f6fe0"_s, u"#a58bf0"_s}},
        {u"vibHotPink"_s, {u"#c8156b"_s, u"#e0317f"_s}},
        {u"vibDarkPurple"_s, {u"#5b2a86"_s, u"#7d44b3"_s}},
        {u"vibBlueBackground"_s, {u"#138fa3"_s, u"#0f7587"_s}},
        {u"Silver"_s, {u"#b8bcc2"_s, u"#7d828a"_s}},
    };
    // The iterator lets an unknown name be told apart and avoids copying both strings of the
    // entry.
    const auto found = values.constFind(colorName);
    if (found == values.cend())
        return {};
    return scheme == Scheme::dark ? found->dark : found->light;
}

} // namespace Palette
