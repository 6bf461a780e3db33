#pragma once

#include "NoteWithGuitarString.h"

#include <QAbstractListModel>
#include <QList>

class Clock;

// The notes now falling, oldest first, as rows that live exactly as long as
// their note: a row is inserted when the note spawns, changed when it becomes
// ready or is hit, and removed when it completes or is given back by a pause.
// The model is never reset, so a view's delegate (and its animation) stays with
// its note. Main thread only.
class NoteListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NoteIdRole = Qt::UserRole + 1,
        GuitarStringRole,   // raw value, "Low E" … "High E"
        StringIndexRole,    // lane, 0 (Low E) to 5 (High E)
        NoteNameSharpRole,
        NoteNameFlatRole,
        NoteColorRole,      // palette name
        OctaveRole,
        FrequencyRole,
        TimeSpawnedRole,
        AgeRole,            // seconds since the spawn, read from the clock when asked
        IsReadyRole,
        WasPlayedRole,
    };
    Q_ENUM(Role)

    explicit NoteListModel(const Clock& clock, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_notes.size()); }
    const QList<NoteWithGuitarString>& notes() const { return m_notes; }
    const NoteWithGuitarString& at(qsizetype row) const { return m_notes.at(row); }

    // Seconds the note in this row has been falling.
    Q_INVOKABLE double ageAt(int row) const;

    void append(const NoteWithGuitarString& note);
    void setReady(qsizetype row);
    void setPlayed(qsizetype row);
    // Removes and returns the rows for which `done` holds, keeping the order of both.
    template <typename Predicate>
    QList<NoteWithGuitarString> takeIf(Predicate&& done)
    {
        QList<NoteWithGuitarString> taken;
        for (qsizetype row = 0; row < m_notes.size();) {
            if (!done(m_notes.at(row))) {
                ++row;
                continue;
            }
            beginRemoveRows({}, int(row), int(row));
            taken.append(m_notes.takeAt(row));
            endRemoveRows();
        }
        if (!taken.isEmpty())
            emit countChanged();
        return taken;
    }
    void clear();

signals:
    void countChanged();

private:
    void changed(qsizetype row, int role);

    const Clock& m_clock;
    QList<NoteWithGuitarString> m_notes;
};
