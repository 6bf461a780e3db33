/*
 * Reads files up to a cap, tells what kind of thing is at a path, and renames it out of the way.
 * On Unix the type comes from lstat and then again from the open descriptor, since the path may
 * change in between; elsewhere QFileInfo answers, with less detail. Both forms of read() finish in
 * capped(), which turns one byte past the cap into the truncated flag. Nothing is remembered
 * between calls.
 */
#include "RegularFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace RegularFile {

namespace {

// What was read, at most maxBytes of it; reading one byte more tells whether
// the file went on.
Contents capped(QByteArray bytes, qint64 maxBytes)
{
    Contents contents;
    // With a cap of 100, exactly 100 bytes count as the whole file; 101 set the flag and lose the
    // last byte.
    contents.truncated = bytes.size() > maxBytes;
    if (contents.truncated)
        bytes.truncate(static_cast<qsizetype>(maxBytes));
    contents.bytes = std::move(bytes);
    return contents;
}

} // namespace

#ifdef Q_OS_UNIX

Read read(const QString& path, qint64 maxBytes, bool followLinks)
{
    Read result;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        // These two codes mean nothing is there, which is no error; any other failure counts as
        // present but unreadable.
        result.exists = errno != ENOENT && errno != ENOTDIR;
        if (result.exists)
            result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    result.exists = true;
    if (S_ISLNK(info.st_mode) && !followLinks) {
        result.error = u"it is a link to another file"_s;
        return result;
    }
    // Non-blocking, so that opening a pipe does not wait for a writer; the
    // type is checked again on what was opened.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(name.constData(), flags);
    if (fd < 0) {
        // O_NOFOLLOW makes open() fail with ELOOP on a link, so one put there after the lstat is
        // still refused.
        result.error = errno == ELOOP ? u"it is a link to another file"_s : QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = S_ISDIR(info.st_mode) ? u"it is a folder, not a file"_s : u"it is not a regular file"_s;
        return result;
    }
    QByteArray bytes;
    // Only a first guess at the buffer, at most 1 MiB; the loop below goes by what read() returns,
    // so a file that grows meanwhile is still capped.
    const qint64 wanted = std::min<qint64>(info.st_size, maxBytes) + 1;
    bytes.reserve(static_cast<qsizetype>(std::min<qint64>(wanted, 1 << 20)));
    char buffer[65536];
    for (;;) {
        // Counts the extra byte: with a cap of 100000, full reads take 65536 and then 34465 bytes,
        // and the loop stops at 100001.
        const qint64 room = maxBytes + 1 - bytes.size();
        if (room <= 0)
            break;
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(std::min<qint64>(room, qint64(sizeof buffer))));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    result.contents = capped(std::move(bytes), maxBytes);
    return result;
}

bool isSpecial(const QString& path)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &info) != 0)
        return false;
    // For a link, stat() overwrites info with the target's, so a link to a folder is special and a
    // link to a file is not.
    if (S_ISLNK(info.st_mode) && ::stat(name.constData(), &info) != 0)
        return false; // a dangling link is no worse than nothing
    return !S_ISREG(info.st_mode);
}

bool isLink(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<Identity> identity(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // The inode tells apart a file and its replacement even when size and time agree.
    return Identity{qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
                    qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, S_ISREG(info.st_mode)};
}

#else

Read read(const QString& path, qint64 maxBytes, bool followLinks)
{
    Read result;
    const QFileInfo info(path);
    result.exists = info.exists() || info.isSymLink();
    if (!result.exists)
        return result;
    if (info.isSymLink() && !followLinks) {
        result.error = u"it is a link to another file"_s;
        return result;
    }
    if (!info.isFile()) {
        result.error = info.isDir() ? u"it is a folder, not a file"_s : u"it is not a regular file"_s;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    result.contents = capped(file.read(maxBytes + 1), maxBytes);
    return result;
}

bool isSpecial(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

bool isLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

std::optional<Identity> identity(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    // Without device and inode, versions differ only by size, time or kind; milliseconds are
    // scaled to the field's nanoseconds.
    return Identity{0, 0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1'000'000,
                    info.isFile() && !info.isSymLink()};
}

#endif

std::optional<QString> setAside(const QString& path, const QString& reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    for (int n = 0; n < 100; ++n) {
        QString target = u"%1.%2-%3"_s.arg(path, reason, stamp);
        if (n > 0)
            target += u"-%1"_s.arg(n);
        const QFileInfo existing(target);
        // exists() follows links and is false for a dangling one, hence the second test; on Unix,
        // rename() would silently replace a file already there.
        if (existing.exists() || existing.isSymLink())
            continue;
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0)
            return target;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace RegularFile
