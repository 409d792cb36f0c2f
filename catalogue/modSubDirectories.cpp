// The breadth-first walk: the folder list as its own queue, one enumeration per folder.
#include "modSubDirectories.h"

#include "modFileNames.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/Yield.h"
#include "platform/files/FileSystem.h"

namespace modSubDirectories
{

std::int32_t getSubDirectories(platform::Services &services, FolderWalk &folders, const QString &rootPath)
{
    folders.folderList.fill(QString());
    folders.folderCount = 1;
    folders.overflowed = false;
    folders.folderList[0] = rootPath;
    if (addSubDirectories(services, folders, rootPath) == 0)
        return folders.folderCount;
    for (std::int32_t i = 1; i < folders.folderCount && !folders.overflowed; ++i) {
        addSubDirectories(services, folders, folders.folderList[i]);
        services.yield();
    }
    return folders.folderCount;
}

std::int32_t addSubDirectories(platform::Services &services, FolderWalk &folders, const QString &folderPath)
{
    QString base = folderPath;
    modFileNames::setTrailingBackslash(base, QString());
    std::int32_t appended = 0;
    // Folders as the file system lists them: their order decides which pictures a limited show holds. Its plain
    // files are passed over as read, and each folder is judged by the type bits read with it: they are its
    // attributes but for read-only, which the rule lets through either way.
    platform::FileSystem &fileSystem = services.fileSystem;
    for (QString name = fileSystem.firstEntry(base + QStringLiteral("\\*"),
             platform::attribute::walkMask,
             platform::EntryOrder::asEnumerated,
             {.foldersOnly = true, .anyOf = {}});
         !name.isEmpty();
         name = fileSystem.nextEntry()) {
        if (name.endsWith(u'.') || !isWalkableFolder(fileSystem.entryTypeBits()))
            continue;
        if (folders.folderCount >= folderSlots) {
            folders.overflowed = true;
            break;
        }
        folders.folderList[folders.folderCount++] = base + u'\\' + name;
        ++appended;
    }
    return appended;
}

bool isWalkableFolder(int attributes)
{
    // The directory bit with any of read-only, hidden and archive (16 to 19 and 48 to 51), and nothing else.
    return (attributes & ~platform::attribute::walkableFolderBits) == platform::attribute::directory;
}

bool isSubDirectory(const platform::FileSystem &fileSystem, const QString &path)
{
    if (path.endsWith(u'.'))
        return false;
    try {
        return isWalkableFolder(fileSystem.attributes(path));
    } catch (const platform::RuntimeError &) {
        return false; // attributes that cannot be read count as no folder
    }
}

} // namespace modSubDirectories
