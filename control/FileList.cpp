// The hidden file list: counts the plain files of a folder that match wildcard patterns.
#include "FileList.h"

#include "platform/files/FileSystem.h"

FileList::FileList(platform::FileSystem &files)
    : fileSystem(files)
{
}

void FileList::setPath(const QString &folderPath)
{
    folder = folderPath;
}

void FileList::setPattern(const QString &patterns)
{
    pattern = patterns;
}

int FileList::listCount() const
{
    const QStringList patterns = pattern.split(u';', Qt::SkipEmptyParts);
    // The read may yield, and a census started in the yield points this list at its own folder: that folder, the
    // one now current, is the one to count. Counting it again is served from the read that census made.
    QString counted;
    int count = 0;
    do {
        counted = folder;
        count = fileSystem.countFiles(counted, patterns);
    } while (counted != folder);
    return count;
}
