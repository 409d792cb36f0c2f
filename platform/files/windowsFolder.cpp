// The folder a first run opens at: the user's pictures folder, else the home folder.
#include "windowsFolder.h"

#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform
{

QString windowsFolder(const FileSystem &fileSystem)
{
    QStringList candidates = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    candidates.append(QDir::homePath());
    for (const QString &candidate : candidates) {
        const QString path = fileSystem.programPath(QFile::encodeName(QDir::cleanPath(candidate)));
        if (!path.isEmpty() && fileSystem.isFolder(path))
            return path;
    }
    return QStringLiteral("C:\\");
}

} // namespace platform
