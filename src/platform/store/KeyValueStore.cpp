#include "KeyValueStore.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// By its path rather than by organisation and application name: QSettings
// reads the file as soon as it is made, so the file must be looked at first.
KeyValueStore::KeyValueStore()
    : KeyValueStore(defaultFilePath())
{
}

KeyValueStore::KeyValueStore(const QString& filePath)
    : m_guard(filePath)
    , m_settings(m_guard.path(), QSettings::IniFormat)
{
}

QString KeyValueStore::defaultFilePath()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    // Where QSettings keeps the per-user IniFormat file of "Tonewise"/"Tonewise".
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(u"Tonewise/Tonewise.ini"_s);
#else
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"Tonewise"_s, u"Tonewise"_s).fileName();
#endif
}

KeyValueStore& KeyValueStore::shared()
{
    static KeyValueStore store;
    return store;
}

QString KeyValueStore::fileName() const
{
    return m_settings.fileName();
}

bool KeyValueStore::contains(const QString& key) const
{
    return m_settings.contains(key);
}

bool KeyValueStore::boolValue(const QString& key) const
{
    return m_settings.value(key).toBool();
}

qint64 KeyValueStore::int64Value(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    bool ok = false;
    const qint64 integer = value.toLongLong(&ok);
    if (ok)
        return integer;
    // A number written with a fraction reads as its integer part, as long as it fits.
    const double real = value.toDouble(&ok);
    constexpr double limit = 9.2e18;
    if (ok && std::isfinite(real) && std::fabs(real) < limit)
        return static_cast<qint64>(real);
    return 0;
}

double KeyValueStore::doubleValue(const QString& key) const
{
    bool ok = false;
    const double value = m_settings.value(key).toDouble(&ok);
    return ok ? value : 0.0;
}

float KeyValueStore::floatValue(const QString& key) const
{
    bool ok = false;
    const float value = m_settings.value(key).toFloat(&ok);
    return ok ? value : 0.0f;
}

std::optional<QDateTime> KeyValueStore::dateValue(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    // Only a full date and time with its UTC offset, the form setDate writes.
    const QString text = value.toString();
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid() || !text.contains(u'T') || date.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return date.toLocalTime();
}

std::optional<QByteArray> KeyValueStore::bytesValue(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<QStringList> KeyValueStore::stringListValue(const QString& key) const
{
    if (!m_settings.contains(key))
        return std::nullopt;
    const QVariant value = m_settings.value(key);
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringList{}; // an empty list is stored as an invalid value
    case QMetaType::QStringList:
    case QMetaType::QString: // a one-element list comes back as its element
        return value.toStringList();
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant& element : value.toList()) {
            if (element.metaType().id() != QMetaType::QString)
                return std::nullopt;
            list.append(element.toString());
        }
        return list;
    }
    default:
        return std::nullopt;
    }
}

void KeyValueStore::setBool(const QString& key, bool value)
{
    write(key, value);
}

void KeyValueStore::setInt64(const QString& key, qint64 value)
{
    write(key, value);
}

void KeyValueStore::setDouble(const QString& key, double value)
{
    write(key, value);
}

void KeyValueStore::setFloat(const QString& key, float value)
{
    write(key, value);
}

void KeyValueStore::setDate(const QString& key, const QDateTime& value)
{
    // As text: INI keeps a QDateTime as a binary QVariant blob, and Qt decodes a
    // damaged blob by allocating whatever length it claims.
    write(key, value.toOffsetFromUtc(value.offsetFromUtc()).toString(Qt::ISODateWithMs));
}

void KeyValueStore::setBytes(const QString& key, const QByteArray& value)
{
    write(key, value);
}

void KeyValueStore::setStringList(const QString& key, const QStringList& value)
{
    write(key, value);
}

void KeyValueStore::write(const QString& key, const QVariant& value)
{
    m_guard.checkBeforeSync();
    m_settings.setValue(key, value);
    m_settings.sync();
    m_guard.noteSynced();
    if (m_settings.status() == QSettings::AccessError && !m_reportedWriteFailure) {
        m_reportedWriteFailure = true;
        qWarning().noquote() << u"Settings cannot be saved to %1; changes last only until Tonewise quits."_s
                                    .arg(m_settings.fileName());
    }
}
