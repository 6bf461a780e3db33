/*
 * Presents a plain list of notes as a Qt list model and announces each edit to attached views.
 * Adding and clearing wrap the list change in Qt's begin and end calls and then emit countChanged,
 * while the two flag setters write one field and report just that role. Reads go through data,
 * which works out age from the clock on every call, so age moves on without any dataChanged
 * signal.
 */
#include "NoteListModel.h"

#include "Clock.h"

NoteListModel::NoteListModel(const Clock& clock, QObject* parent)
    : QAbstractListModel(parent)
    , m_clock(clock)
{
}

int NoteListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const
{
    // Turns away an invalid index, one from another model, a row past the end and a child index,
    // so at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NoteWithGuitarString& falling = m_notes.at(index.row());
    const MusicalNote& note = falling.note;
    switch (role) {
    case NoteIdRole: return falling.id.toString(QUuid::WithoutBraces);
    case GuitarStringRole: return falling.guitarStringName();
    case StringIndexRole: return laneIndex(falling.guitarString);
    case NoteNameSharpRole: return note.noteNameSharp;
    case NoteNameFlatRole: return note.noteNameFlat;
    case NoteColorRole: return note.noteColor();
    case OctaveRole: return note.octave;
    case FrequencyRole: return note.frequency;
    case TimeSpawnedRole: return note.timeSpawned;
    case AgeRole: return ageAt(index.row());
    case IsReadyRole: return note.isReady;
    case WasPlayedRole: return note.wasPlayed;
    default: return {};
    }
}

QHash<int, QByteArray> NoteListModel::roleNames() const
{
    return {
        {NoteIdRole, "noteId"},
        {GuitarStringRole, "guitarString"},
        {StringIndexRole, "stringIndex"},
        {NoteNameSharpRole, "noteNameSharp"},
        {NoteNameFlatRole, "noteNameFlat"},
        {NoteColorRole, "noteColor"},
        {OctaveRole, "octave"},
        {FrequencyRole, "frequency"},
        {TimeSpawnedRole, "timeSpawned"},
        {AgeRole, "age"},
        {IsReadyRole, "isReady"},
        {WasPlayedRole, "wasPlayed"},
    };
}

double NoteListModel::ageAt(int row) const
{
    if (row < 0 || row >= count())
        return 0.0;
    // A note spawned 1500 ms ago gives 1.5; a spawn time ahead of the clock gives a negative age.
    return double(m_notes.at(row).note.timeSpawned.msecsTo(m_clock.now())) / 1000.0;
}

void NoteListModel::append(const NoteWithGuitarString& note)
{
    const int row = count();
    // The new row's index is the old count: with 3 notes, row 3 is announced before the list
    // grows.
    beginInsertRows({}, row, row);
    m_notes.append(note);
    endInsertRows();
    emit countChanged();
}

void NoteListModel::setReady(qsizetype row)
{
    // The row is not checked here, so the caller must pass one from 0 to count() - 1.
    m_notes[row].note.isReady = true;
    changed(row, IsReadyRole);
}

void NoteListModel::setPlayed(qsizetype row)
{
    m_notes[row].note.wasPlayed = true;
    changed(row, WasPlayedRole);
}

void NoteListModel::clear()
{
    // With no rows the range below would run from 0 to -1, which beginRemoveRows does not accept.
    if (m_notes.isEmpty())
        return;
    beginRemoveRows({}, 0, count() - 1);
    m_notes.clear();
    endRemoveRows();
    emit countChanged();
}

void NoteListModel::changed(qsizetype row, int role)
{
    const QModelIndex at = index(int(row));
    emit dataChanged(at, at, {role});
}
