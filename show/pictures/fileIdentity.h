// A picture file as one stat tells it apart, so that a picture decoded from it is known to be still the file's.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

struct stat;

namespace pictures
{

/// A file as one stat tells it apart: a picture prepared from it is still good while all of these hold. The change
/// time is there for a rewrite that keeps the size and puts the old modification time back.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

/// The identity a stat (or fstat) of a file gave.
[[nodiscard]] FileIdentity identityOf(const struct stat &info);

/// The identity of the regular file at hostPath now (one stat); nothing for a missing file or one that is not a
/// regular file.
[[nodiscard]] std::optional<FileIdentity> currentIdentity(const QByteArray &hostPath);

} // namespace pictures
