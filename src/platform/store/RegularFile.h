#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads of files that another program or a person may have replaced by
// something else: a pipe, a device, a folder or a link. None of these is
// followed or waited for, and no read takes more than its cap.
namespace RegularFile {

struct Contents {
    QByteArray bytes;
    bool truncated = false; // the file holds more than the cap; `bytes` is its start
};

struct Read {
    bool exists = false;
    std::optional<Contents> contents; // none when the path is not a regular file or cannot be read
    QString error;                    // why not, for a message
};

// The file at `path`, up to `maxBytes`. A link is followed only when
// `followLinks` is set; a pipe, a device, a socket or a folder is refused
// without being opened for reading in a way that could block.
Read read(const QString& path, qint64 maxBytes, bool followLinks = true);

// Whether something other than a regular file (or a link to one) is at `path`.
bool isSpecial(const QString& path);
bool isLink(const QString& path);

// What tells one version of a file from another without reading it.
struct Identity {
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool isRegular = false;
    friend bool operator==(const Identity&, const Identity&) = default;
};
// None when nothing is at `path`; a link is described, not followed.
std::optional<Identity> identity(const QString& path);

// Renames whatever is at `path` to a free name beside it that says why,
// `path` + "." + `reason` + "-" + time stamp. Returns the new path, or none.
std::optional<QString> setAside(const QString& path, const QString& reason);

} // namespace RegularFile
