// The hidden file list of the control window, which counts the pictures of a folder.
#pragma once

#include <QString>

namespace platform
{
class FileSystem;
}

/// The file list that is never shown: it counts the plain files of a folder that match a pattern.
class FileList
{
public:
    explicit FileList(platform::FileSystem &fileSystem);

    void setPath(const QString &folderPath);
    /// Wildcard patterns separated by ";".
    void setPattern(const QString &patterns);
    /// The number of matching files, each counted once; of the folder set last, also when it was set again while
    /// the folder was read.
    [[nodiscard]] int listCount() const;

private:
    platform::FileSystem &fileSystem;
    QString folder;
    QString pattern = QStringLiteral("*");
};
