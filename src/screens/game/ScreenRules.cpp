/*
 * Computes what the game screens show from plain arguments, keeping no state between calls. The
 * free functions hold the arithmetic and its limits; ScreenRulesObject forwards to them for QML
 * and adds only isPerfect().
 */
#include "ScreenRules.h"

#include "GuitarString.h"

#include <QJSEngine>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace ScreenRules {

qint64 scorePercentage(qint64 score, qint64 totalNotes)
{
    if (totalNotes <= 0)
        return 0;
    const double percent = double(score) / double(totalNotes) * 100.0;
    if (!std::isfinite(percent))
        return 0;
    // Kept inside what a 64-bit integer holds, for results no game produces.
    return qint64(std::clamp(percent, -9.0e18, 9.0e18));
}

QStringList missedNoteLines(const GameResults& results)
{
    QStringList lines;
    // This list, not the map, sets the order of the lines.
    for (const GuitarString string : allGuitarStrings) {
        const QString name = rawValue(string);
        const auto missed = results.missedNotesByString.constFind(name);
        if (missed == results.missedNotesByString.cend())
            continue;
        QStringList names(missed->cbegin(), missed->cend());
        // QString's own comparison goes by UTF-16 units, which puts surrogate pairs before U+E000
        // to U+FFFF and so departs from code-point order.
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            // Each name's code points once: both ends of a range from the same list.
            const QList<uint> left = a.toUcs4();
            const QList<uint> right = b.toUcs4();
            return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
        });
        lines.append(name + u" String: "_s + names.join(u", "_s));
    }
    return lines;
}

double waveAmplitude(float amplitude, float threshold, double areaHeight, bool isTablet)
{
    // Written as a negation so that a NaN amplitude also gives a flat wave.
    if (!(amplitude > threshold))
        return 0.0;
    const double gain = isTablet ? 500.0 : 300.0;
    // On a phone with an area of 400, amplitude 0.05 gives 15, raised to 20, and 0.2 gives 60, cut
    // to 50. The cap is applied last: in an area of 80 it wins over the minimum and gives 10.
    return std::min(areaHeight / 8.0, std::max(20.0, double(amplitude) * gain));
}

double waveWavelength(float frequency)
{
    // NaN and infinity count as silence, and negative values as 0, so the logarithm's argument is
    // at least 1.
    const double f = std::isfinite(frequency) ? std::max(0.0, double(frequency)) : 0.0;
    // For example, 110 Hz gives 20 · ln(111), about 94 points.
    return std::max(10.0, std::min(100.0, 20.0 * std::log(f + 1.0)));
}

double stringLineWidth(int stringIndex, bool isTablet)
{
    static constexpr std::array<double, 6> widths{10, 8, 7, 6, 5, 4};
    // An index outside the table takes the nearest end: -1 is drawn like 0, and 9 like 5.
    const double width = widths[std::size_t(std::clamp(stringIndex, 0, 5))];
    return isTablet ? width * 1.5 : width;
}

double stringOpacity(const QStringList& avoidedStrings, const QString& string)
{
    return avoidedStrings.contains(string) ? 0.3 : 1.0;
}

} // namespace ScreenRules

ScreenRulesObject* ScreenRulesObject::create(QQmlEngine*, QJSEngine* js)
{
    static ScreenRulesObject rules;
    // The object is static, so the engine must not delete it.
    js->setObjectOwnership(&rules, QJSEngine::CppOwnership);
    return &rules;
}

qint64 ScreenRulesObject::scorePercentage(const GameResults& results) const
{
    return ScreenRules::scorePercentage(results.score, results.totalNotes);
}

QStringList ScreenRulesObject::missedNoteLines(const GameResults& results) const
{
    return ScreenRules::missedNoteLines(results);
}

double ScreenRulesObject::waveAmplitude(float amplitude, float threshold, double areaHeight, bool isTablet) const
{
    // The prefix matters: the bare name would find this member, whose parameters are the same, and
    // recurse without end.
    return ScreenRules::waveAmplitude(amplitude, threshold, areaHeight, isTablet);
}

double ScreenRulesObject::waveWavelength(float frequency) const
{
    return ScreenRules::waveWavelength(frequency);
}

double ScreenRulesObject::stringLineWidth(int stringIndex, bool isTablet) const
{
    return ScreenRules::stringLineWidth(stringIndex, isTablet);
}

double ScreenRulesObject::stringOpacity(const QStringList& avoidedStrings, const QString& string) const
{
    return ScreenRules::stringOpacity(avoidedStrings, string);
}

bool ScreenRulesObject::isPerfect(const GameResults& results) const
{
    // Compares the counts because the percentage is truncated: 201 of 200 would also show as 100.
    return results.score == results.totalNotes;
}
