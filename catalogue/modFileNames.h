// Path helpers on backslash-separated paths: file name, folder path, trailing backslash.
#pragma once

#include <QString>

/// Operations on backslash-separated paths. Only the backslash separates; comparisons are exact.
namespace modFileNames
{

/// Everything after the last backslash; the whole path when there is none, empty when it ends in one.
[[nodiscard]] QString getFileName(const QString &path);

/// Everything before the last backslash. When the path ends in a backslash, path itself loses that one character
/// first. Throws RuntimeError (BadFileName) for a path without any backslash.
QString getFolderPath(QString &path);

/// ending "": path loses one trailing backslash if it has one. ending "\": path gains one if it has none. Any other
/// ending leaves path as it is. Returns path afterwards.
QString setTrailingBackslash(QString &path, const QString &ending);

} // namespace modFileNames
