/*
 * Holds a settings.ini path in a temporary folder that is removed with the object. Without initial
 * contents no file is created, though contents() reads a missing file as empty.
 */
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A settings file in a fresh temporary folder, optionally with given contents.
class TempSettingsFile {
public:
    explicit TempSettingsFile(const QByteArray& contents = {})
    {
        if (!contents.isEmpty())
            write(contents);
    }

    QString path() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    // Replaces the whole file; nothing earlier is kept.
    void write(const QByteArray& contents) const
    {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
    }

    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};
