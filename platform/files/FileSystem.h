// The file system as the program sees it: drive-letter, backslash paths over the host's folders, read once a scope.
#pragma once

#include "driveLetters.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform
{

class FolderView;
class Yield;

/// Attribute bits of a directory entry, as the catalogue tests them.
namespace attribute
{
constexpr int readOnly = 1;
constexpr int hidden = 2;
constexpr int system = 4;
constexpr int directory = 16;
constexpr int archive = 32;
constexpr int reparsePoint = 1024;

/// The enumeration mask of plain files only, as the listing asks.
constexpr int plainFiles = 0;
/// The bits a folder may carry and still be walked into.
constexpr int walkableFolderBits = readOnly | hidden | archive;
/// The enumeration mask of the walk: folders, hidden ones too (51).
constexpr int walkMask = directory | walkableFolderBits;
} // namespace attribute

/// The order of an enumeration's names.
enum class EntryOrder {
    /// Sorted ignoring case, exact text breaking ties.
    byName,
    /// As the file system gives them, which decides what a walk finds first.
    asEnumerated,
};

/// Which of the entries an enumeration lists it returns. The tests are made on each entry as read, before any text
/// is made of its name: an entry passed over costs no allocation.
struct EntryFilter {
    /// Only entries with the directory bit (links to folders among them).
    bool foldersOnly = false;
    /// When not empty, only names that match one of these wildcard patterns (as the name pattern matches).
    QStringList anyOf;
};

/// Case-blind match of a name against a pattern with the wildcards * and ?.
[[nodiscard]] bool matchesWildcard(QStringView name, QStringView pattern);

/// The file system as the program sees it: drive-letter, backslash paths ("C:\home\me") over the host's folders.
/// Drive C: is one host folder (the root file system for the real program); other letters stand for other volumes.
class FileSystem
{
public:
    /// drives: the letters, C: first; workingFolder: the host folder the program starts in; programFolder: the host
    /// folder of the program itself.
    FileSystem(QList<Drive> drives, QByteArray workingFolder, QByteArray programFolder);

    /// The drives of this machine: C: for "/", then D:, E:, ... for the volumes mounted under /media, /run/media
    /// and /mnt, in mount-point order.
    [[nodiscard]] static QList<Drive> mountedDrives();

    /// Reads the machine's mounted volumes now and at every refreshDrives(), giving remembered volumes their letters
    /// back and keeping each letter for its owner while the owner is remembered. A file system given its drives and
    /// never told to follow the mounts keeps its drives.
    void followMounts(DriveMap remembered = {}, MountSources sources = {});
    /// Brings the drives up to date with the volumes mounted now (see followMounts).
    void refreshDrives();

    /// Every letter's owner this run knows: the remembered volumes and the ones mounted since; empty for a file
    /// system given its drives.
    [[nodiscard]] const DriveMap &driveMap() const;
    /// Forgets the owners of the letters that are not mounted now; the mounted drives keep theirs.
    void forgetDrives();

    [[nodiscard]] const QList<Drive> &drives() const;
    [[nodiscard]] std::optional<Drive> drive(QChar letter) const;

    /// A full program path in its plain form: upper-case drive letter, single backslashes, "." and ".." resolved,
    /// no trailing backslash but at a drive root. Also takes a native absolute path ("/home/me"). Throws
    /// RuntimeError (BadFileName) for text that is neither or that no host path can hold (a NUL, a lone
    /// surrogate), (DeviceUnavailable) for an unknown drive. A backslash inside a host name stands as U+29F5.
    [[nodiscard]] QString normalPath(const QString &path) const;

    /// The host path of a program path (no normalisation). Throws RuntimeError (BadFileName) for text no host path
    /// can hold, (DeviceUnavailable) for an unknown drive.
    [[nodiscard]] QByteArray hostPath(const QString &programPath) const;

    /// The program path of an absolute host path, by the longest mount point that holds it; empty when none does.
    [[nodiscard]] QString programPath(const QByteArray &hostPath) const;

    /// While a scope is open, each folder is read from disk once and every enumeration, count and folder listing of
    /// it is served from that one read; reads run the scope's yield between slices, so a huge folder does not hold
    /// the event loop. The reads are dropped when the outermost scope closes, so a later change on disk is seen.
    /// Without a scope every call reads afresh and never yields. Open one per handler or per show's preparation:
    /// handlers that run in its yields may open scopes of their own, which share the reads.
    class ReadScope
    {
    public:
        ReadScope(FileSystem &fileSystem, Yield &yield);
        ~ReadScope();
        ReadScope(const ReadScope &) = delete;
        ReadScope &operator=(const ReadScope &) = delete;

    private:
        friend class FileSystem;
        FileSystem &fileSystem;
        Yield &yield;
        ReadScope *outer;
    };

    /// How many times a folder's entries have been read from disk, for tests and benchmarks.
    [[nodiscard]] std::uint64_t folderReads() const;

    /// Whether the path is a folder that can be opened and listed.
    [[nodiscard]] bool isFolder(const QString &programPath) const;

    /// The names of the folders inside a folder, hidden ones left out, sorted ignoring case.
    [[nodiscard]] QStringList subfolders(const QString &programPath) const;

    /// The attribute bits of a path; throws RuntimeError (FileNotFound) when they cannot be read.
    [[nodiscard]] int attributes(const QString &programPath) const;

    /// Starts an enumeration of "folder\namePattern" and returns its first name (empty when none). An entry is
    /// listed when its hidden, system and directory bits are all in mask, and returned when it also passes filter.
    /// Names come in the order asked for; by name, only the names returned are sorted. A folder that cannot be read
    /// lists nothing. The folder is read (and sorted) before the enumeration starts, so an enumeration begun by a
    /// handler in a yield of the read is over before this one begins.
    QString firstEntry(
        const QString &pattern, int mask, EntryOrder order = EntryOrder::byName, const EntryFilter &filter = {});

    /// The next name of the running enumeration, empty at its end.
    QString nextEntry();

    /// The type bits (directory, archive or system, reparse point, hidden) that the running enumeration read for
    /// the name firstEntry or nextEntry returned last, with no further look-up; 0 when no name is current. They are
    /// the entry's attributes but for read-only, which a walk does not look at.
    [[nodiscard]] int entryTypeBits() const;

    /// How many plain files of a folder (not hidden, not system, not folders) match any of the patterns.
    [[nodiscard]] int countFiles(const QString &folderPath, const QStringList &patterns) const;

    /// The folder a bare drive ("D:") stands for: the working folder on its drive, otherwise the drive's root.
    [[nodiscard]] QString currentFolder(QChar letter) const;

    [[nodiscard]] QString workingFolder() const;
    [[nodiscard]] QString programFolder() const;

private:
    void rememberMounted();
    /// The view of a folder: the open scopes' read of it, or a fresh one. Throws RuntimeError as hostPath does.
    [[nodiscard]] std::shared_ptr<FolderView> folderView(const QString &programFolder) const;
    /// hostPath, by the reads of the open scopes where they tell.
    [[nodiscard]] QByteArray scopedHostPath(const QString &programFolder) const;
    [[nodiscard]] Yield *scopeYield() const;

    QList<Drive> driveList;
    bool followsMounts = false;
    MountSources mountSources;
    DriveMap remembered;
    QByteArray workingHostFolder;
    QByteArray programHostFolder;

    ReadScope *innermostScope = nullptr;
    mutable QHash<QByteArray, std::shared_ptr<FolderView>> scopeViews;
    mutable QHash<QString, QByteArray> scopeHostPaths;
    mutable std::uint64_t reads = 0;

    struct Enumeration;
    std::shared_ptr<Enumeration> running;
};

} // namespace platform
