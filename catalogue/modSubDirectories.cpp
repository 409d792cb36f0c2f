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
    // Folders as the file system lists them: their order decides which pictures a limited show holds.
    const QString pattern = base + QStringLiteral("\\*");
    for (QString name =
             services.fileSystem.firstEntry(pattern, platform::attribute::walkMask, platform::EntryOrder::asEnumerated);
         !name.isEmpty();
         name = services.fileSystem.nextEntry()) {
        if (!(services.fileSystem.entryTypeBits() & platform::attribute::directory))
            continue; // a plain file, known from the listing itself without a look-up
        const QString candidate = base + u'\\' + name;
        if (!isSubDirectory(services.fileSystem, candidate))
            continue;
        if (folders.folderCount >= folderSlots) {
            folders.overflowed = true;
            break;
        }
        folders.folderList[folders.folderCount++] = candidate;
        ++appended;
    }
    return appended;
}

bool isSubDirectory(const platform::FileSystem &fileSystem, const QString &path)
{
    if (path.endsWith(u'.'))
        return false;
    try {
        // The directory bit with any of read-only, hidden and archive (16 to 19 and 48 to 51), and nothing else.
        const int bits = fileSystem.attributes(path);
        return (bits & ~platform::attribute::walkableFolderBits) == platform::attribute::directory;
    } catch (const platform::RuntimeError &) {
        return false; // attributes that cannot be read count as no folder
    }
}

} // namespace modSubDirectories
