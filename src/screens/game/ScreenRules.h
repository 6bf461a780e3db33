#pragma once

#include "GameResults.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The game screens' rules that have branches, kept here so that QML only
// binds and lays out.
namespace ScreenRules {

// Hits as a whole percentage, truncated toward zero (2 of 3 is 66). A game
// without notes shows 0 rather than dividing by zero.
qint64 scorePercentage(qint64 score, qint64 totalNotes);

// One line per string that has misses, low E first: "A String: A, C♯, G",
// names in code-point order.
QStringList missedNoteLines(const GameResults& results);

// Height of the wave in points: flat at or below the threshold, otherwise
// loudness × 300 (500 on a tablet), at least 20 and never more than an
// eighth of the strings area.
double waveAmplitude(float amplitude, float threshold, double areaHeight, bool isTablet);

// Length of one wave in points, growing with the logarithm of the frequency
// from 10 (silence) to 100 (147 Hz and above).
double waveWavelength(float frequency);

// A string the player leaves out is drawn faint.
double stringOpacity(const QStringList& avoidedStrings, const QString& string);

// Line width of a string in points, thickest for low E (0) to thinnest for
// high E (5), half as wide again on a tablet.
double stringLineWidth(int stringIndex, bool isTablet);

} // namespace ScreenRules

// The rules above for QML.
class ScreenRulesObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenRules)
    QML_SINGLETON

public:
    using QObject::QObject;
    static ScreenRulesObject* create(QQmlEngine*, QJSEngine* js);

    Q_INVOKABLE qint64 scorePercentage(const GameResults& results) const;
    Q_INVOKABLE QStringList missedNoteLines(const GameResults& results) const;
    Q_INVOKABLE double waveAmplitude(float amplitude, float threshold, double areaHeight, bool isTablet) const;
    Q_INVOKABLE double waveWavelength(float frequency) const;
    Q_INVOKABLE double stringLineWidth(int stringIndex, bool isTablet) const;
    Q_INVOKABLE double stringOpacity(const QStringList& avoidedStrings, const QString& string) const;
    Q_INVOKABLE bool isPerfect(const GameResults& results) const;
};
