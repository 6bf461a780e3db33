#pragma once

#include "SettingsFileGuard.h"

#include <QByteArray>
#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

// A per-user key-value store over an INI file. Every write is synced to disk
// at once. The typed getters read back any form the file holds: INI hands
// bools and numbers back as text, and an empty list back as an invalid value.
// An absent or unreadable value reads as false, 0, 0.0 or none. Dates are kept
// as ISO 8601 text with their UTC offset. A damaged file is repaired before it
// is read (see SettingsFileGuard); recoveryNotice() then tells the player.
class KeyValueStore {
public:
    KeyValueStore();                                 // the per-user config file
    explicit KeyValueStore(const QString& filePath); // tests give their own file

    static KeyValueStore& shared();
    // The per-user config file: Tonewise/Tonewise.ini in the XDG config folder.
    static QString defaultFilePath();

    QString fileName() const;
    // Set when the file had to be repaired or replaced as it was opened.
    const std::optional<QString>& recoveryNotice() const { return m_guard.notice(); }
    bool contains(const QString& key) const;

    bool boolValue(const QString& key) const;
    qint64 int64Value(const QString& key) const;
    double doubleValue(const QString& key) const;
    float floatValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;
    std::optional<QByteArray> bytesValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInt64(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setFloat(const QString& key, float value);
    void setDate(const QString& key, const QDateTime& value);
    void setBytes(const QString& key, const QByteArray& value);
    void setStringList(const QString& key, const QStringList& value);

private:
    void write(const QString& key, const QVariant& value);

    SettingsFileGuard m_guard;
    QSettings m_settings;
    bool m_reportedWriteFailure = false;
};
