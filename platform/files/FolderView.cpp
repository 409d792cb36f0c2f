// One folder read into memory: its names and type bits, their name order, and the wildcard match of names.
#include "FolderView.h"

#include "FileSystem.h"
#include "hostNames.h"
#include "platform/Yield.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Entries read, or sorted or merged, between two yields: small enough that a slice takes well under a millisecond,
// large enough that the yield's own check is lost in the work.
constexpr std::size_t readSlice = 256;
constexpr std::size_t sortRun = 1024;

void yieldIfGiven(Yield *yield)
{
    if (yield)
        (*yield)();
}

bool isAscii(const char *bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

bool isDotName(QLatin1StringView name)
{
    return name == QLatin1StringView(".") || name == QLatin1StringView("..");
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QChar foldedAt(QStringView name, qsizetype i)
{
    return name[i].toCaseFolded();
}

// The names here are ASCII, whose folding is plain lower case.
QChar foldedAt(QLatin1StringView name, qsizetype i)
{
    return QChar(QLatin1Char(asciiLower(name[i].toLatin1())));
}

} // namespace

bool caseBlindLess(const QString &a, const QString &b)
{
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

bool isReadOnly(const struct stat &info)
{
    if (info.st_uid == geteuid())
        return (info.st_mode & S_IWUSR) == 0;
    std::vector<gid_t> groups(std::size_t(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(int(groups.size()), groups.data());
    groups.resize(std::max(count, 0));
    groups.push_back(getegid());
    if (std::find(groups.begin(), groups.end(), info.st_gid) != groups.end())
        return (info.st_mode & S_IWGRP) == 0;
    return (info.st_mode & S_IWOTH) == 0;
}

int typeBits(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return attribute::directory;
    if (S_ISREG(info.st_mode))
        return attribute::archive;
    return attribute::system;
}

std::optional<int> directoryEntryBits(int folderFd, const char *name, unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return attribute::directory;
    case DT_REG:
        return attribute::archive;
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK:
        return attribute::system;
    default:
        break;
    }
    struct stat target = {};
    if (fstatat(folderFd, name, &target, 0) != 0)
        return std::nullopt;
    int bits = typeBits(target);
    struct stat self = {};
    if (fstatat(folderFd, name, &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode))
        bits |= attribute::reparsePoint;
    return bits;
}

WildcardPattern::WildcardPattern(QStringView pattern)
{
    // Code unit by code unit, as names are compared; the wildcards fold to themselves.
    folded.reserve(pattern.size());
    for (const QChar c : pattern)
        folded.append(c.toCaseFolded());
    const QStringView rest = QStringView(folded).sliced(std::min<qsizetype>(1, folded.size()));
    plainEnding = folded.startsWith(u'*') && !rest.contains(u'*') && !rest.contains(u'?');
    asciiEnding = plainEnding && std::all_of(rest.begin(), rest.end(), [](QChar c) {
        return c.unicode() < 0x80;
    });
}

bool WildcardPattern::matches(QStringView name) const
{
    return matchesName(name);
}

bool WildcardPattern::matches(QLatin1StringView name) const
{
    return matchesName(name);
}

std::optional<bool> WildcardPattern::matchesHostBytes(QByteArrayView name) const
{
    if (!asciiEnding)
        return std::nullopt;
    const qsizetype endingSize = folded.size() - 1;
    if (name.size() < endingSize)
        return false; // fewer bytes than the ending, so fewer characters
    const QByteArrayView ending = name.last(endingSize);
    const bool plain = std::none_of(ending.begin(), ending.end(), [](char byte) {
        return static_cast<unsigned char>(byte) >= 0x80 || byte == '\\';
    });
    if (!plain)
        return std::nullopt;
    return matchesName(QLatin1StringView(ending));
}

template <typename Name> bool WildcardPattern::matchesName(const Name &name) const
{
    if (plainEnding) {
        const qsizetype endingSize = folded.size() - 1;
        if (name.size() < endingSize)
            return false;
        const qsizetype start = name.size() - endingSize;
        for (qsizetype i = 0; i < endingSize; ++i) {
            if (folded[i + 1] != foldedAt(name, start + i))
                return false;
        }
        return true;
    }
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starPattern = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (p < folded.size() && folded[p] == u'*') {
            starPattern = p++;
            starName = n;
        } else if (p < folded.size() && (folded[p] == u'?' || folded[p] == foldedAt(name, n))) {
            ++p;
            ++n;
        } else if (starPattern >= 0) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < folded.size() && folded[p] == u'*')
        ++p;
    return p == folded.size();
}

std::shared_ptr<FolderView> FolderView::read(const QByteArray &hostFolder, Yield *yield)
{
    auto view = std::make_shared<FolderView>();
    const int folderFd = open(hostFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return view;
    const auto closeFolder = qScopeGuard([folderFd] {
        close(folderFd);
    });
    view->opened = true;
    if (struct stat info = {}; fstat(folderFd, &info) == 0)
        view->stamp = stampOf(info);
    // Entries straight from the kernel's buffer: no directory stream to allocate, and one pass over each entry.
    alignas(dirent64) char buffer[32768];
    std::size_t sinceYield = 0;
    for (;;) {
        const ssize_t filled = getdents64(folderFd, buffer, sizeof buffer);
        if (filled <= 0)
            break;
        if (view->entries.empty()) { // the first batch tells roughly how large the folder is
            view->entries.reserve(std::size_t(filled) / 24);
            view->names.reserve(std::size_t(filled) / 2);
        }
        for (ssize_t at = 0; at < filled;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            at += entry->d_reclen;
            if (++sinceYield == readSlice) {
                sinceYield = 0;
                yieldIfGiven(yield);
            }
            if (const std::optional<int> bits = directoryEntryBits(folderFd, entry->d_name, entry->d_type))
                view->add(entry->d_name, std::strlen(entry->d_name), *bits);
        }
    }
    return view;
}

void FolderView::add(const char *bytes, std::size_t length, int kindBits)
{
    Entry entry;
    entry.offset = std::uint32_t(names.size());
    entry.length = std::uint32_t(length);
    // A backslash in a name is shown by its stand-in, which the plain ASCII form cannot hold.
    entry.ascii = isAscii(bytes, length) && !std::memchr(bytes, '\\', length);
    const bool dotEntry = bytes[0] == '.' && (length == 1 || (length == 2 && bytes[1] == '.'));
    entry.bits = kindBits | (bytes[0] == '.' && !dotEntry ? attribute::hidden : 0);
    names.append(bytes, length);
    entries.push_back(entry);
}

bool FolderView::readable() const
{
    return opened;
}

auto FolderView::stampOf(const struct stat &info) -> Stamp
{
    return Stamp{std::uint64_t(info.st_dev),
        std::uint64_t(info.st_ino),
        {info.st_mtim.tv_sec, info.st_mtim.tv_nsec},
        {info.st_ctim.tv_sec, info.st_ctim.tv_nsec}};
}

bool FolderView::isCurrent(const QByteArray &hostFolder) const
{
    struct stat info = {};
    if (stat(hostFolder.constData(), &info) != 0)
        return !stamp;
    return stamp == stampOf(info);
}

std::size_t FolderView::size() const
{
    return entries.size();
}

QLatin1StringView FolderView::asciiName(const Entry &entry) const
{
    return QLatin1StringView(names.data() + entry.offset, qsizetype(entry.length));
}

QByteArrayView FolderView::bytes(const Entry &entry) const
{
    return QByteArrayView(names.data() + entry.offset, qsizetype(entry.length));
}

QString FolderView::name(std::size_t entry) const
{
    const Entry &e = entries[entry];
    if (e.ascii)
        return QString(asciiName(e));
    auto known = decoded.find(std::uint32_t(entry));
    if (known == decoded.end())
        known = decoded.insert(std::uint32_t(entry), decodeHostFileName(bytes(e)));
    return *known;
}

int FolderView::bits(std::size_t entry) const
{
    return entries[entry].bits;
}

bool FolderView::matches(std::size_t entry, const WildcardPattern &pattern) const
{
    const Entry &e = entries[entry];
    if (e.ascii)
        return pattern.matches(asciiName(e));
    if (const std::optional<bool> told = pattern.matchesHostBytes(bytes(e)))
        return *told;
    return pattern.matches(QStringView(name(entry)));
}

bool FolderView::isDotEntry(std::size_t entry) const
{
    const Entry &e = entries[entry];
    return e.ascii && isDotName(asciiName(e));
}

auto FolderView::sortKey(std::uint32_t entry) const -> SortKey
{
    const Entry &e = entries[entry];
    SortKey key{0, entry};
    if (e.ascii) {
        const char *text = names.data() + e.offset;
        for (std::size_t i = 0; i < sizeof key.key; ++i)
            key.key = key.key << 8 | std::uint8_t(i < e.length ? asciiLower(text[i]) : 0);
    }
    return key;
}

bool FolderView::less(const SortKey &a, const SortKey &b) const
{
    const Entry &x = entries[a.entry];
    const Entry &y = entries[b.entry];
    if (!x.ascii || !y.ascii)
        return caseBlindLess(name(a.entry), name(b.entry));
    // Both ASCII: ignoring case is comparing the lower-case bytes, of which the keys hold the first few; the exact
    // text is then the bytes themselves.
    if (a.key != b.key)
        return a.key < b.key;
    const std::size_t common = std::min(x.length, y.length);
    const char *xBytes = names.data() + x.offset;
    const char *yBytes = names.data() + y.offset;
    for (std::size_t i = sizeof a.key; i < common; ++i) {
        if (asciiLower(xBytes[i]) != asciiLower(yBytes[i]))
            return asciiLower(xBytes[i]) < asciiLower(yBytes[i]);
    }
    if (x.length != y.length)
        return x.length < y.length;
    return std::memcmp(xBytes, yBytes, common) < 0;
}

const std::vector<std::uint32_t> &FolderView::sortedOrder(Yield *yield)
{
    if (order)
        return *order;
    std::vector<std::uint32_t> all(entries.size());
    std::iota(all.begin(), all.end(), 0U);
    std::vector<std::uint32_t> result = sorted(std::move(all), yield);
    if (!order) // a handler run by one of the yields may have sorted this view already
        order = std::move(result);
    return *order;
}

std::vector<std::uint32_t> FolderView::sorted(std::vector<std::uint32_t> some, Yield *yield) const
{
    const std::size_t count = some.size();
    std::vector<SortKey> keys;
    keys.reserve(count);
    for (const std::uint32_t entry : some)
        keys.push_back(sortKey(entry));
    const auto before = [this](const SortKey &a, const SortKey &b) {
        return less(a, b);
    };
    // Runs sorted one by one, then merged pairwise, a yield between each step.
    for (std::size_t start = 0; start < count; start += sortRun) {
        std::sort(keys.begin() + std::ptrdiff_t(start),
            keys.begin() + std::ptrdiff_t(std::min(start + sortRun, count)),
            before);
        if (count > sortRun)
            yieldIfGiven(yield);
    }
    std::vector<SortKey> merged(count > sortRun ? count : 0);
    for (std::size_t width = sortRun; width < count; width *= 2) {
        for (std::size_t start = 0; start < count; start += 2 * width) {
            const auto first = keys.begin() + std::ptrdiff_t(start);
            const auto middle = keys.begin() + std::ptrdiff_t(std::min(start + width, count));
            const auto last = keys.begin() + std::ptrdiff_t(std::min(start + 2 * width, count));
            std::merge(first, middle, middle, last, merged.begin() + std::ptrdiff_t(start), before);
            yieldIfGiven(yield);
        }
        keys.swap(merged);
    }
    for (std::size_t i = 0; i < count; ++i)
        some[i] = keys[i].entry;
    return some;
}

} // namespace platform
