#include "Palette.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace Palette {

QString noteColorName(const QString& noteNameSharp)
{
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
        {u"vibRed"_s, {u"#e8333c"_s, u"#ef4a52"_s}},
        {u"vibOrange"_s, {u"#f7892b"_s, u"#f7923c"_s}},
        {u"vibGreen"_s, {u"#2fbf57"_s, u"#34c45d"_s}},
        {u"vibCoral"_s, {u"#ff6f61"_s, u"#ff7a6d"_s}},
        {u"vibBlue"_s, {u"#2f7df6"_s, u"#4a8ef7"_s}},
        {u"vibPurple"_s, {u"#8e44d8"_s, u"#9d5be0"_s}},
        {u"vibPink"_s, {u"#ff8fc7"_s, u"#ff8fc7"_s}},
        {u"vibDarkBlue"_s, {u"#1f3a93"_s, u"#3556c4"_s}},
        {u"vibLightPurple"_s, {u"#b79cf2"_s, u"#b79cf2"_s}},
        {u"vibHotPink"_s, {u"#ff2d95"_s, u"#ff3d9e"_s}},
        {u"vibDarkPurple"_s, {u"#5b2a86"_s, u"#7a3db0"_s}},
        {u"vibBlueBackground"_s, {u"#17b3c9"_s, u"#0f8496"_s}},
        {u"Silver"_s, {u"#b8bcc2"_s, u"#7d828a"_s}},
    };
    const auto found = values.constFind(colorName);
    if (found == values.cend())
        return {};
    return scheme == Scheme::dark ? found->dark : found->light;
}

} // namespace Palette
