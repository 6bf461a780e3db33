/*
 * Turns each set of missed names into a sorted list, because QSet iterates in no dependable order.
 */
#include "GameResults.h"

#include <QStringList>

QVariantMap GameResults::missedNotesByStringVariant() const
{
    QVariantMap map;
    for (auto it = missedNotesByString.cbegin(); it != missedNotesByString.cend(); ++it) {
        QStringList names(it->cbegin(), it->cend());
        names.sort();
        map.insert(it.key(), names);
    }
    return map;
}
