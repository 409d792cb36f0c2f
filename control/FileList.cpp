#include "FileList.h"

#include "platform/FileSystem.h"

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
    return fileSystem.countFiles(folder, pattern.split(u';', Qt::SkipEmptyParts));
}
