#pragma once

#include "RegularFile.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Keeps an INI settings file fit for QSettings, which must never see it
// otherwise: QSettings waits forever on a pipe in place of the file or on a
// folder in place of its lock file, and it decodes a value written as
// @Variant(...) or @DateTime(...) with QDataStream, which recurses once per
// nesting level and allocates whatever length the data claims. Tonewise never
// writes either form, so such a value can only be damage.
//
// A damaged file is renamed aside ("<name>.damaged-<time>") and replaced by a
// copy in which every such value is made plain text, so that every other key
// still reads exactly as before; a file beyond the size cap keeps its start.
// Something that is not a file at all is set aside and the settings start
// anew. Either way notice() says so, once, in words for the player.
class SettingsFileGuard {
public:
    // Far beyond any settings file Tonewise writes (a few hundred bytes).
    static constexpr qint64 maxFileBytes = 1 << 20;

    explicit SettingsFileGuard(QString filePath);

    // The file QSettings is to use: the given one, or a private file for this
    // run when the given one could not be made usable.
    QString path() const { return m_path; }
    const std::optional<QString>& notice() const { return m_notice; }

    // Before QSettings syncs: repairs what changed on disk since the last look.
    void checkBeforeSync();
    // After QSettings synced: its own write is the version now known.
    void noteSynced();

    // The raw ranges [begin, end) of `ini` that QSettings would read as the
    // start of a @Variant( or @DateTime( value, found the way its INI reader
    // unescapes values, so that escapes, quotes and line continuations cannot
    // hide one. Each range is found in one linear pass over the text.
    static QList<std::pair<qsizetype, qsizetype>> binaryValueStarts(const QByteArray& ini);
    // `ini` with every such start made plain text.
    static QByteArray withoutBinaryValues(QByteArray ini);

private:
    void prepare();
    void setAsideStaleLock();
    void useFallback(const QByteArray& contents);

    QString m_path;
    std::optional<RegularFile::Identity> m_known;
    std::optional<QString> m_notice;
    std::unique_ptr<QTemporaryDir> m_fallbackDir;
};
