// One folder read into memory: its names and type bits, their name order, and the wildcard match of names.
#include "FolderView.h"

#include "FileSystem.h"
#include "hostNames.h"
#include "platform/Yield.h"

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

// The type bits of a directory entry, from the entry itself where it tells, plus the link bit; empty when a link's
// target cannot be read. Only links and entries of unknown type cost a look-up.
std::optional<int> direntTypeBits(int folderFd, const dirent &entry)
{
    switch (entry.d_type) {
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
    if (fstatat(folderFd, entry.d_name, &target, 0) != 0)
        return std::nullopt;
    int bits = typeBits(target);
    struct stat self = {};
    if (fstatat(folderFd, entry.d_name, &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode))
        bits |= attribute::reparsePoint;
    return bits;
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

WildcardPattern::WildcardPattern(QStringView pattern)
{
    // Code unit by code unit, as names are compared; the wildcards fold to themselves.
    folded.reserve(pattern.size());
    for (const QChar c : pattern)
        folded.append(c.toCaseFolded());
    const QStringView rest = QStringView(folded).sliced(std::min<qsizetype>(1, folded.size()));
    plainEnding = folded.startsWith(u'*') && !rest.contains(u'*') && !rest.contains(u'?');
}

bool WildcardPattern::matches(QStringView name) const
{
    return matchesName(name);
}

bool WildcardPattern::matches(QLatin1StringView name) const
{
    return matchesName(name);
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

std::shared_ptr<FolderView> FolderView::read(const QByteArray &hostFolder, Yield *yield, bool forWalk)
{
    auto view = std::make_shared<FolderView>();
    const std::unique_ptr<DIR, int (*)(DIR *)> folder(opendir(hostFolder.constData()), closedir);
    if (!folder)
        return view;
    view->opened = true;
    const int folderFd = dirfd(folder.get());
    if (struct stat info = {}; fstat(folderFd, &info) == 0)
        view->stamp = stampOf(info);
    view->entries.reserve(64);
    view->names.reserve(std::size_t(64) * 16);
    const uid_t user = geteuid();
    std::size_t sinceYield = 0;
    while (const dirent *entry = readdir(folder.get())) {
        if (++sinceYield == readSlice) {
            sinceYield = 0;
            yieldIfGiven(yield);
        }
        const std::size_t length = std::strlen(entry->d_name);
        const std::optional<int> bits = direntTypeBits(folderFd, *entry);
        if (!bits)
            continue;
        view->add(entry->d_name, length, *bits);
        const bool dotEntry = view->isDotEntry(view->entries.size() - 1);
        // A look-up beside the folder now is cheaper than one by its full path when the walk asks.
        if (struct stat target = {}; forWalk && (*bits & attribute::directory) && !dotEntry
            && fstatat(folderFd, entry->d_name, &target, 0) == 0) {
            view->entries.back().readOnlyKnown = true;
            view->entries.back().readOnly =
                target.st_uid == user ? (target.st_mode & S_IWUSR) == 0 : isReadOnly(target);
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
    if (entry.ascii) {
        for (std::size_t i = 0; i < sizeof entry.key; ++i)
            entry.key = entry.key << 8 | std::uint8_t(i < length ? asciiLower(bytes[i]) : 0);
    } else {
        entry.text = decodeHostFileName(QByteArrayView(bytes, qsizetype(length)));
    }
    const bool dotEntry = entry.ascii && isDotName(QLatin1StringView(bytes, qsizetype(length)));
    entry.bits = kindBits | (bytes[0] == '.' && !dotEntry ? attribute::hidden : 0);
    names.append(bytes, length);
    entries.push_back(std::move(entry));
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

QString FolderView::name(std::size_t entry) const
{
    const Entry &e = entries[entry];
    if (e.text.isNull()) // made once, as a walk and a listing both ask
        e.text = QString(asciiName(e));
    return e.text;
}

int FolderView::bits(std::size_t entry) const
{
    return entries[entry].bits;
}

std::optional<int> FolderView::attributes(std::size_t entry) const
{
    const Entry &e = entries[entry];
    if (!e.readOnlyKnown)
        return std::nullopt;
    return e.bits | (e.readOnly ? attribute::readOnly : 0);
}

bool FolderView::nameIs(std::size_t entry, QStringView text) const
{
    const Entry &e = entries[entry];
    return e.ascii ? text == asciiName(e) : text == e.text;
}

bool FolderView::matches(std::size_t entry, const WildcardPattern &pattern) const
{
    const Entry &e = entries[entry];
    return e.ascii ? pattern.matches(asciiName(e)) : pattern.matches(QStringView(e.text));
}

bool FolderView::isDotEntry(std::size_t entry) const
{
    const Entry &e = entries[entry];
    return e.ascii && isDotName(asciiName(e));
}

bool FolderView::less(std::uint32_t a, std::uint32_t b) const
{
    const Entry &x = entries[a];
    const Entry &y = entries[b];
    if (!x.ascii || !y.ascii)
        return caseBlindLess(name(a), name(b));
    // Both ASCII: ignoring case is comparing the lower-case bytes, of which the keys hold the first few; the exact
    // text is then the bytes themselves.
    if (x.key != y.key)
        return x.key < y.key;
    const std::size_t common = std::min(x.length, y.length);
    const char *xBytes = names.data() + x.offset;
    const char *yBytes = names.data() + y.offset;
    for (std::size_t i = sizeof x.key; i < common; ++i) {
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
    const std::size_t count = entries.size();
    std::vector<std::uint32_t> sorted(count);
    std::iota(sorted.begin(), sorted.end(), 0U);
    const auto before = [this](std::uint32_t a, std::uint32_t b) {
        return less(a, b);
    };
    // Runs sorted one by one, then merged pairwise, a yield between each step.
    for (std::size_t start = 0; start < count; start += sortRun) {
        std::sort(sorted.begin() + std::ptrdiff_t(start),
            sorted.begin() + std::ptrdiff_t(std::min(start + sortRun, count)),
            before);
        yieldIfGiven(yield);
    }
    std::vector<std::uint32_t> merged(count > sortRun ? count : 0);
    for (std::size_t width = sortRun; width < count; width *= 2) {
        for (std::size_t start = 0; start < count; start += 2 * width) {
            const auto first = sorted.begin() + std::ptrdiff_t(start);
            const auto middle = sorted.begin() + std::ptrdiff_t(std::min(start + width, count));
            const auto last = sorted.begin() + std::ptrdiff_t(std::min(start + 2 * width, count));
            std::merge(first, middle, middle, last, merged.begin() + std::ptrdiff_t(start), before);
            yieldIfGiven(yield);
        }
        sorted.swap(merged);
    }
    if (!order) // a handler run by one of the yields may have sorted this view already
        order = std::move(sorted);
    return *order;
}

} // namespace platform
