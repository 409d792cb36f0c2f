#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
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
} // namespace attribute

/// A drive letter and the host folder it stands for.
struct Drive {
    QChar letter;
    QByteArray mountPoint;
    QString volumeName;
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

    /// The drives for the given user volumes' mount points: C: for "/", then a letter for each volume. A mount point
    /// already in known keeps its letter, so a card put in later does not move the others; a new one takes the first
    /// free letter from D:, in mount-point order; those beyond Z: are left out.
    [[nodiscard]] static QList<Drive> assignLetters(QList<QByteArray> mountPoints, const QList<Drive> &known);

    /// Makes refreshDrives() read the machine's mounted volumes again; a file system given its drives keeps them.
    void followMounts();
    /// Brings the drives up to date with the volumes mounted now (see followMounts).
    void refreshDrives();

    [[nodiscard]] const QList<Drive> &drives() const;
    [[nodiscard]] std::optional<Drive> drive(QChar letter) const;

    /// A full program path in its plain form: upper-case drive letter, single backslashes, "." and ".." resolved,
    /// no trailing backslash but at a drive root. Also takes a native absolute path ("/home/me"). Throws
    /// RuntimeError (BadFileName) for text that is neither, (DeviceUnavailable) for an unknown drive.
    [[nodiscard]] QString normalPath(const QString &path) const;

    /// The host path of a program path (no normalisation). Throws RuntimeError for an unknown drive.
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
    /// listed when its hidden, system and directory bits are all in mask. Names come sorted ignoring case. A folder
    /// that cannot be read lists nothing. The folder is read (and sorted) before the enumeration starts, so an
    /// enumeration begun by a handler in a yield of the read is over before this one begins.
    QString firstEntry(const QString &pattern, int mask);

    /// The next name of the running enumeration, empty at its end.
    QString nextEntry();

    /// The type bits (directory, archive or system, reparse point, hidden) that the running enumeration read for
    /// the name firstEntry or nextEntry returned last, with no further look-up; 0 when no name is current. A walk
    /// can pass over plain files by them without asking for each one's attributes.
    [[nodiscard]] int entryTypeBits() const;

    /// How many plain files of a folder (not hidden, not system, not folders) match any of the patterns.
    [[nodiscard]] int countFiles(const QString &folderPath, const QStringList &patterns) const;

    /// The folder a bare drive ("D:") stands for: the working folder on its drive, otherwise the drive's root.
    [[nodiscard]] QString currentFolder(QChar letter) const;

    [[nodiscard]] QString workingFolder() const;
    [[nodiscard]] QString programFolder() const;

private:
    /// The view of a folder: the open scopes' read of it, or a fresh one (see FolderView::read for forWalk).
    /// Throws RuntimeError as hostPath does.
    [[nodiscard]] std::shared_ptr<FolderView> folderView(const QString &programFolder, bool forWalk) const;
    [[nodiscard]] Yield *scopeYield() const;
    [[nodiscard]] std::optional<int> enumeratedAttributes(const QString &programPath) const;

    QList<Drive> driveList;
    bool followsMounts = false;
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
