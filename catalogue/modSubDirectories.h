// The folder list and the breadth-first walk of a folder tree that fills it.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace platform
{
class FileSystem;
struct Services;
} // namespace platform

/// The breadth-first walk of a folder tree into the folder list.
namespace modSubDirectories
{

/// The root and at most 1000 folders beneath it.
constexpr int folderSlots = 1001;

struct FolderWalk {
    /// Position 0: the root as given; then every folder taken, in the order found, without a trailing backslash.
    std::array<QString, folderSlots> folderList;
    std::int32_t folderCount = 0;
    /// The walk found more folders than the list holds and stopped there.
    bool overflowed = false;
};

/// Clears the list, puts rootPath (with its trailing backslash) at position 0 and walks the tree beneath it level
/// by level, each folder's subfolders in the order the file system lists them, yielding once per folder searched.
/// Returns the number of folders in the list (at least 1).
std::int32_t getSubDirectories(platform::Services &services, FolderWalk &folders, const QString &rootPath);

/// Appends the subfolders of one folder; returns how many it appended. Stops when the list is full.
std::int32_t addSubDirectories(platform::Services &services, FolderWalk &folders, const QString &folderPath);

/// Whether an attribute value is one the walk takes as a folder: the directory bit with any of read-only, hidden and
/// archive, and nothing else (no system bit, no link).
[[nodiscard]] bool isWalkableFolder(int attributes);

/// Whether the walk takes the entry as a folder: its name does not end in a full stop and its attributes are the
/// directory bit with any of read-only, hidden and archive, and nothing else (no system bit, no link).
[[nodiscard]] bool isSubDirectory(const platform::FileSystem &fileSystem, const QString &path);

} // namespace modSubDirectories
