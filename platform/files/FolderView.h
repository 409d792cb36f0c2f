// One folder as read from disk, shared by every enumeration and count of it, and the wildcard patterns they match.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct stat;

namespace platform
{

class Yield;

/// The order of names in listings: ignoring case, the exact text breaking ties.
[[nodiscard]] bool caseBlindLess(const QString &a, const QString &b);

/// Whether this process may not write to the entry the information describes.
[[nodiscard]] bool isReadOnly(const struct stat &info);

/// The directory, archive or system bit of the entry the information describes: a folder, a regular file, or any
/// other kind (device, pipe, socket).
[[nodiscard]] int typeBits(const struct stat &info);

/// The type bits (directory, archive or system, reparse point) of the entry name of an open folder, from its
/// directory-entry type (d_type) where that tells; a link, or an entry of unknown type (DT_UNKNOWN, from a file
/// system that keeps no types), is looked up. Empty when a look-up fails (a link whose target is gone).
[[nodiscard]] std::optional<int> directoryEntryBits(int folderFd, const char *name, unsigned char type);

/// A wildcard pattern (* and ?, case-blind) prepared once for matching many names.
class WildcardPattern
{
public:
    explicit WildcardPattern(QStringView pattern);

    [[nodiscard]] bool matches(QStringView name) const;
    /// The same answer for a name of ASCII characters held as bytes, without making text of it.
    [[nodiscard]] bool matches(QLatin1StringView name) const;
    /// The same answer for a host name (bytes, decoded as decodeHostFileName does) where its bytes alone tell: the
    /// pattern is "*" or a case-blind ASCII ending, and the name's last bytes are ASCII other than a backslash, which
    /// decode to themselves. Empty where the name must be decoded first.
    [[nodiscard]] std::optional<bool> matchesHostBytes(QByteArrayView name) const;

private:
    template <typename Name> bool matchesName(const Name &name) const;

    QString folded;
    // "*" and "*.jpg", the patterns listings use, need no backtracking: any name, or a case-blind ending.
    bool plainEnding = false;
    bool asciiEnding = false;
};

/// One folder as it was read: every entry a program path can name, with its type bits (directory, archive or
/// system, reparse point, hidden). Names are held as bytes in one buffer and made text only when asked for, so an
/// entry nobody asks about costs no allocation. A view never changes once read, but for the order of its names,
/// which is worked out once, when first asked, and the text of names beyond ASCII, decoded once, when first asked.
class FolderView
{
public:
    /// Reads a host folder, one pass of getdents with no look-up where the entry's type tells. Between slices of
    /// entries it runs yield, when given, so a huge folder does not hold the event loop; the folder is read only by
    /// this call, so whatever runs in the yield cannot disturb it.
    [[nodiscard]] static std::shared_ptr<FolderView> read(const QByteArray &hostFolder, Yield *yield);

    /// False when the folder could not be opened: the view then has no entries.
    [[nodiscard]] bool readable() const;
    /// Whether the folder on disk still looks as it did when read: the same folder, not changed since (a name
    /// added, removed or renamed changes its time stamps). One look-up, no reading.
    [[nodiscard]] bool isCurrent(const QByteArray &hostFolder) const;
    [[nodiscard]] std::size_t size() const;
    [[nodiscard]] QString name(std::size_t entry) const;
    [[nodiscard]] int bits(std::size_t entry) const;
    [[nodiscard]] bool matches(std::size_t entry, const WildcardPattern &pattern) const;
    /// "." or "..".
    [[nodiscard]] bool isDotEntry(std::size_t entry) const;

    /// The entries sorted by name ignoring case, exact text breaking ties (see sorted). Worked out once; a sort that
    /// a yield's handler finished first is the one kept.
    [[nodiscard]] const std::vector<std::uint32_t> &sortedOrder(Yield *yield);
    /// Some of the entries sorted by name as sortedOrder sorts them all, in slices with yield run between them.
    [[nodiscard]] std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> some, Yield *yield) const;

private:
    struct Entry {
        std::uint32_t offset = 0; // in names
        std::uint32_t length = 0;
        int bits = 0;
        /// ASCII without a backslash: the bytes are the name's text.
        bool ascii = true;
    };
    /// An entry to sort, with the first bytes of its ASCII name in lower case packed so that their order is the
    /// keys' order: most comparisons of a sort end there.
    struct SortKey {
        std::uint64_t key = 0;
        std::uint32_t entry = 0;
    };

    [[nodiscard]] QLatin1StringView asciiName(const Entry &entry) const;
    [[nodiscard]] QByteArrayView bytes(const Entry &entry) const;
    [[nodiscard]] SortKey sortKey(std::uint32_t entry) const;
    [[nodiscard]] bool less(const SortKey &a, const SortKey &b) const;
    /// kindBits: the entry's type bits (directory, archive or system, reparse point); the name tells whether it is
    /// hidden.
    void add(const char *bytes, std::size_t length, int kindBits);

    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t modified[2] = {};
        std::int64_t changed[2] = {};
        bool operator==(const Stamp &) const = default;
    };
    [[nodiscard]] static Stamp stampOf(const struct stat &info);

    bool opened = false;
    std::optional<Stamp> stamp; // taken before the entries are read, so a change made meanwhile shows later
    std::string names;
    std::vector<Entry> entries;
    /// The names beyond ASCII asked for so far, by entry.
    mutable QHash<std::uint32_t, QString> decoded;
    std::optional<std::vector<std::uint32_t>> order;
};

} // namespace platform
