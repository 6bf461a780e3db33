#include "SettingsFileGuard.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// What a binary value starts with once unescaped, and what replaces it.
constexpr std::array<QLatin1StringView, 2> binaryPrefixes{QLatin1StringView("@Variant("),
                                                          QLatin1StringView("@DateTime(")};
constexpr QByteArrayView plainReplacement("@Damaged(");

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

char16_t namedEscape(char c)
{
    switch (c) {
    case 'a': return u'\a';
    case 'b': return u'\b';
    case 'f': return u'\f';
    case 'n': return u'\n';
    case 'r': return u'\r';
    case 't': return u'\t';
    case 'v': return u'\v';
    case '"': return u'"';
    case '?': return u'?';
    case '\'': return u'\'';
    case '\\': return u'\\';
    }
    return 0;
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit();
}

} // namespace

SettingsFileGuard::SettingsFileGuard(QString filePath)
    : m_path(std::move(filePath))
{
    prepare();
}

// Reads the text as one stream, the way QSettings unescapes a value: a
// character in the output is a plain byte or one escape (\n, \x41, \101...);
// quotes, the spaces after them, and escaped line breaks give nothing. Read
// as one stream rather than value by value, the output holds every value's
// text as a contiguous run, so nothing QSettings would decode is missed.
QList<std::pair<qsizetype, qsizetype>> SettingsFileGuard::binaryValueStarts(const QByteArray& ini)
{
    struct Char {
        char16_t c;
        qsizetype begin;
    };
    constexpr std::size_t keep = 10; // the longest prefix
    std::array<Char, keep> recent{};
    std::size_t count = 0;
    QList<std::pair<qsizetype, qsizetype>> found;

    const auto emitChar = [&](char16_t c, qsizetype begin, qsizetype end) {
        recent[count % keep] = {c, begin};
        ++count;
        for (const QLatin1StringView prefix : binaryPrefixes) {
            const auto length = std::size_t(prefix.size());
            if (count < length)
                continue;
            bool match = true;
            for (std::size_t k = 0; k < length && match; ++k)
                match = recent[(count - length + k) % keep].c == char16_t(prefix[qsizetype(k)].unicode());
            if (match)
                found.append({recent[(count - length) % keep].begin, end});
        }
    };

    const qsizetype n = ini.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype begin = i;
        const char byte = ini[i];
        if (byte == '"') {
            ++i;
            while (i < n && (ini[i] == ' ' || ini[i] == '\t'))
                ++i;
            continue;
        }
        if (byte != '\\') {
            ++i;
            emitChar(static_cast<unsigned char>(byte) < 0x80 ? char16_t(byte) : u'\xfffd', begin, i);
            continue;
        }
        if (i + 1 >= n)
            break;
        const char escaped = ini[i + 1];
        i += 2;
        if (const char16_t named = namedEscape(escaped)) {
            emitChar(named, begin, i);
        } else if (escaped == 'x') {
            if (i < n && isHexDigit(ini[i])) {
                quint32 value = 0;
                while (i < n && isHexDigit(ini[i]))
                    value = (value << 4) | quint32(hexValue(ini[i++]));
                emitChar(char16_t(value & 0xffff), begin, i);
            }
        } else if (escaped >= '0' && escaped <= '7') {
            quint32 value = quint32(escaped - '0');
            while (i < n && ini[i] >= '0' && ini[i] <= '7')
                value = (value << 3) | quint32(ini[i++] - '0');
            emitChar(char16_t(value & 0xffff), begin, i);
        } else if (escaped == '\n' || escaped == '\r') {
            if (i < n && (ini[i] == '\n' || ini[i] == '\r') && ini[i] != escaped)
                ++i;
        }
        // any other escaped character gives nothing
    }
    return found;
}

QByteArray SettingsFileGuard::withoutBinaryValues(QByteArray ini)
{
    // Rewriting a start can only make text plainer, but a second look costs
    // little; past a few rounds the text is given up on.
    for (int round = 0; round < 4; ++round) {
        const auto starts = binaryValueStarts(ini);
        if (starts.isEmpty())
            return ini;
        for (auto it = starts.crbegin(); it != starts.crend(); ++it)
            ini.replace(it->first, it->second - it->first, plainReplacement);
    }
    return {};
}

void SettingsFileGuard::prepare()
{
    setAsideStaleLock();
    const RegularFile::Read read = RegularFile::read(m_path, maxFileBytes);
    if (!read.exists) {
        m_known = RegularFile::identity(m_path);
        return;
    }
    if (!read.contents) {
        if (!RegularFile::isSpecial(m_path)) {
            // Unreadable but a file: QSettings reports it and keeps changes in memory.
            m_known = RegularFile::identity(m_path);
            return;
        }
        const auto aside = RegularFile::setAside(m_path, u"damaged"_s);
        if (aside) {
            m_notice = u"Your settings file could not be read (%1), so Tonewise started with its default "
                       u"settings. What was there has been kept as %2."_s.arg(read.error, aside.value());
        } else {
            useFallback({});
            m_notice = u"Your settings file could not be read (%1), so Tonewise started with its default "
                       u"settings. Changes last only until Tonewise quits."_s.arg(read.error);
        }
        qWarning().noquote() << *m_notice;
        m_known = RegularFile::identity(m_path);
        return;
    }

    QByteArray contents = read.contents->bytes;
    const bool truncated = read.contents->truncated;
    if (truncated)
        contents.truncate(contents.lastIndexOf('\n') + 1); // no half line
    const bool hasBinary = !binaryValueStarts(contents).isEmpty();
    if (!truncated && !hasBinary) {
        m_known = RegularFile::identity(m_path);
        return;
    }
    const QByteArray repaired = withoutBinaryValues(contents);
    const QString what = truncated ? u"it was far larger than a settings file can be"_s
                                   : u"it held data that Tonewise never writes"_s;
    const auto aside = RegularFile::setAside(m_path, u"damaged"_s);
    if (aside && writeFile(m_path, repaired)) {
        m_notice = u"Your settings file was damaged (%1). Tonewise kept every setting it could read; the "
                   u"damaged file has been kept as %2."_s.arg(what, *aside);
    } else {
        useFallback(repaired);
        m_notice = u"Your settings file was damaged (%1). Tonewise kept every setting it could read, but "
                   u"cannot save changes in %2 until Tonewise is restarted."_s.arg(what, QFileInfo(m_path).absolutePath());
    }
    qWarning().noquote() << *m_notice;
    m_known = RegularFile::identity(m_path);
}

// QLockFile cannot take a lock whose file is a folder or a pipe, and it
// never stops trying; no lock of Tonewise's own is ever anything but a file.
void SettingsFileGuard::setAsideStaleLock()
{
    const QString lock = m_path + u".lock"_s;
    if (!RegularFile::isSpecial(lock))
        return;
    if (const auto aside = RegularFile::setAside(lock, u"stale"_s))
        qWarning().noquote() << u"A stale settings lock was set aside as %1."_s.arg(*aside);
    else
        qWarning().noquote() << u"The settings lock %1 is not a file and cannot be moved."_s.arg(lock);
}

void SettingsFileGuard::useFallback(const QByteArray& contents)
{
    m_fallbackDir = std::make_unique<QTemporaryDir>();
    m_path = m_fallbackDir->filePath(QFileInfo(m_path).fileName());
    writeFile(m_path, contents);
}

void SettingsFileGuard::checkBeforeSync()
{
    setAsideStaleLock();
    if (RegularFile::identity(m_path) == m_known)
        return;
    prepare();
}

void SettingsFileGuard::noteSynced()
{
    m_known = RegularFile::identity(m_path);
}
