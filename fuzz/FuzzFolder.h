#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A fresh file name for every input, in one folder emptied between inputs:
// QSettings would take a file of the same name, size and time as unchanged.
class FuzzFolder {
public:
    QString write(const QByteArray& bytes, const QString& suffix)
    {
        QDir dir(m_dir.path());
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            QFile::remove(dir.filePath(name)) || QDir(dir.filePath(name)).removeRecursively();
        const QString path = dir.filePath(QString::number(++m_count) + suffix);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

private:
    QTemporaryDir m_dir;
    quint64 m_count = 0;
};
