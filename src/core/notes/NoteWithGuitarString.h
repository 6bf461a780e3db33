#pragma once

#include "GuitarString.h"
#include "MusicalNote.h"

#include <QUuid>

// A falling note: the note and the lane it falls in, identified by a fresh id.
struct NoteWithGuitarString {
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(MusicalNote note MEMBER note CONSTANT)
    Q_PROPERTY(QString guitarString READ guitarStringName CONSTANT)

public:
    NoteWithGuitarString() = default;
    NoteWithGuitarString(const MusicalNote& n, GuitarString s)
        : id(QUuid::createUuid()), note(n), guitarString(s) {}

    QString guitarStringName() const { return rawValue(guitarString); }

    friend bool operator==(const NoteWithGuitarString& a, const NoteWithGuitarString& b)
    {
        return a.id == b.id;
    }

    QUuid id;
    MusicalNote note;
    GuitarString guitarString = GuitarString::lowE;
};
