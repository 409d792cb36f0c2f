// The file system's paths, drives and scoped reads; enumerations, counts and listings over its folder views.
#include "FileSystem.h"

#include "FolderView.h"
#include "hostNames.h"
#include "platform/RuntimeError.h"
#include "platform/Yield.h"

#include <QHash>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace platform
{

namespace
{

constexpr QChar backslash = u'\\';

QString rootOf(QChar letter)
{
    return QString(letter) + QStringLiteral(":\\");
}

bool hasDriveLetter(const QString &path)
{
    return path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128;
}

// "." and "..": a folder's own entry and its parent's.
bool isDotEntry(QStringView name)
{
    return name == u"." || name == u"..";
}

// The dot entries stand for folders, they are not hidden names.
bool isHiddenName(QStringView name)
{
    return name.startsWith(u'.') && !isDotEntry(name);
}

// Runs the yield, when given, once every slice of a long pass over a folder's entries.
void yieldPerSlice(Yield *yield, std::size_t entry)
{
    constexpr std::size_t slice = 2048;
    if (yield && entry % slice == slice - 1)
        (*yield)();
}

bool isListed(int bits, int mask)
{
    const int required = bits & (attribute::hidden | attribute::system | attribute::directory);
    return (required & ~mask) == 0;
}

} // namespace

bool matchesWildcard(QStringView name, QStringView pattern)
{
    return WildcardPattern(pattern).matches(name);
}

struct FileSystem::Enumeration {
    std::shared_ptr<FolderView> view;
    WildcardPattern pattern{u"*"};
    int mask = 0;
    bool foldersOnly = false;
    std::vector<WildcardPattern> anyOf;
    /// The entries to go through: the view's name order, or those of a filtered enumeration by name, chosen and
    /// sorted before it began; none: every entry, as enumerated.
    const std::vector<std::uint32_t> *sequence = nullptr;
    std::vector<std::uint32_t> chosen;
    std::size_t position = 0;
    std::optional<std::size_t> current;

    [[nodiscard]] bool returns(std::size_t entry) const
    {
        const int bits = view->bits(entry);
        const auto matches = [&](const WildcardPattern &w) {
            return view->matches(entry, w);
        };
        return isListed(bits, mask) && (!foldersOnly || (bits & attribute::directory)) && matches(pattern)
            && (anyOf.empty() || std::any_of(anyOf.begin(), anyOf.end(), matches));
    }
};

FileSystem::ReadScope::ReadScope(FileSystem &files, Yield &scopeYield)
    : fileSystem(files)
    , yield(scopeYield)
    , outer(files.innermostScope)
{
    fileSystem.innermostScope = this;
}

FileSystem::ReadScope::~ReadScope()
{
    fileSystem.innermostScope = outer;
    if (!outer) {
        fileSystem.scopeViews.clear();
        fileSystem.scopeHostPaths.clear();
    }
}

std::uint64_t FileSystem::folderReads() const
{
    return reads;
}

Yield *FileSystem::scopeYield() const
{
    return innermostScope ? &innermostScope->yield : nullptr;
}

QByteArray FileSystem::scopedHostPath(const QString &programFolder) const
{
    // A spelling seen before in the scope spares working out the host path again; so does the parent's, as a walk
    // reaches each folder through its parent's enumeration.
    if (const auto spelt = scopeHostPaths.constFind(programFolder); spelt != scopeHostPaths.cend())
        return *spelt;
    const qsizetype slash = programFolder.lastIndexOf(backslash);
    const QStringView name = QStringView(programFolder).sliced(slash + 1);
    if (slash >= 2 && !name.isEmpty() && isHostNameText(name)) {
        if (const auto parent = scopeHostPaths.constFind(programFolder.left(slash)); parent != scopeHostPaths.cend()) {
            const QByteArray encoded = encodeHostFileName(name);
            QByteArray host;
            host.reserve(parent->size() + 1 + encoded.size());
            host.append(*parent);
            if (!host.endsWith('/'))
                host.append('/');
            return host.append(encoded);
        }
    }
    return hostPath(programFolder);
}

std::shared_ptr<FolderView> FileSystem::folderView(const QString &programFolder) const
{
    const QByteArray hostFolder = innermostScope ? scopedHostPath(programFolder) : hostPath(programFolder);
    if (innermostScope) {
        // A folder changed since it was read, by this program or another, is read again: a folder the walk found
        // and that went away before its listing lists nothing.
        if (const auto known = scopeViews.constFind(hostFolder);
            known != scopeViews.cend() && (*known)->isCurrent(hostFolder))
            return *known;
    }
    ++reads;
    std::shared_ptr<FolderView> view = FolderView::read(hostFolder, scopeYield());
    if (innermostScope) { // still open: scopes nest, so none opened in the read's yields outlives it
        scopeViews.insert(hostFolder, view);
        scopeHostPaths.insert(programFolder, hostFolder);
    }
    return view;
}

FileSystem::FileSystem(QList<Drive> drives, QByteArray workingFolder, QByteArray programFolder)
    : driveList(std::move(drives))
    , workingHostFolder(std::move(workingFolder))
    , programHostFolder(std::move(programFolder))
{
}

QList<Drive> FileSystem::mountedDrives()
{
    return assignLetters(mountedVolumes(), {}, {});
}

void FileSystem::followMounts(DriveMap rememberedDrives, MountSources sources)
{
    followsMounts = true;
    mountSources = std::move(sources);
    remembered = std::move(rememberedDrives);
    driveList = assignLetters(mountedVolumes(mountSources), {}, remembered, mountSources.root);
    rememberMounted();
}

void FileSystem::refreshDrives()
{
    if (!followsMounts)
        return;
    driveList = assignLetters(mountedVolumes(mountSources), driveList, remembered, mountSources.root);
    rememberMounted();
}

void FileSystem::rememberMounted()
{
    for (const Drive &d : driveList) {
        if (d.letter != u'C')
            remembered.insert(d.letter, identity(d));
    }
}

const DriveMap &FileSystem::driveMap() const
{
    return remembered;
}

void FileSystem::forgetDrives()
{
    remembered.clear();
    if (followsMounts)
        rememberMounted();
}

const QList<Drive> &FileSystem::drives() const
{
    return driveList;
}

std::optional<Drive> FileSystem::drive(QChar letter) const
{
    for (const Drive &d : driveList) {
        if (d.letter.toUpper() == letter.toUpper())
            return d;
    }
    return std::nullopt;
}

QString FileSystem::normalPath(const QString &path) const
{
    if (!isHostNameText(path))
        throw RuntimeError(ErrorNumber::BadFileName);
    if (path.startsWith(u'/')) {
        const QString mapped = programPath(encodeHostName(path));
        if (mapped.isEmpty())
            throw RuntimeError(ErrorNumber::BadFileName);
        return normalPath(mapped);
    }
    if (!hasDriveLetter(path))
        throw RuntimeError(ErrorNumber::BadFileName);
    const QChar letter = path[0].toUpper();
    if (!drive(letter))
        throw RuntimeError(ErrorNumber::DeviceUnavailable);

    QString rest = path.mid(2);
    rest.replace(u'/', backslash);
    if (!rest.startsWith(backslash))
        rest = currentFolder(letter).mid(2) + backslash + rest; // relative to the drive's current folder
    QStringList parts;
    for (const QString &part : rest.split(backslash, Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts.append(part);
        }
    }
    return rootOf(letter) + parts.join(backslash);
}

QByteArray FileSystem::hostPath(const QString &programPath) const
{
    if (!hasDriveLetter(programPath) || !isHostNameText(programPath))
        throw RuntimeError(ErrorNumber::BadFileName);
    const std::optional<Drive> d = drive(programPath[0]);
    if (!d)
        throw RuntimeError(ErrorNumber::DeviceUnavailable);
    QByteArray host = d->mountPoint;
    for (const QString &part : programPath.mid(2).split(backslash, Qt::SkipEmptyParts)) {
        if (!host.endsWith('/'))
            host.append('/');
        host.append(encodeHostFileName(part));
    }
    return host;
}

QString FileSystem::programPath(const QByteArray &rawHostPath) const
{
    const QByteArray hostPath = cleanHostPath(rawHostPath);
    if (hostPath.isEmpty())
        return {};
    const Drive *best = nullptr;
    for (const Drive &d : driveList) {
        const QByteArray &point = d.mountPoint;
        const bool holds = hostPath == point || hostPath.startsWith(point.endsWith('/') ? point : point + '/');
        if (holds && (!best || point.size() > best->mountPoint.size()))
            best = &d;
    }
    if (!best)
        return {};
    QStringList parts;
    for (const QByteArray &part : hostPath.mid(best->mountPoint.size()).split('/')) {
        if (part.isEmpty())
            continue;
        parts.append(decodeHostFileName(part));
    }
    return rootOf(best->letter) + parts.join(backslash);
}

bool FileSystem::isFolder(const QString &programPath) const
{
    try {
        DIR *folder = opendir(hostPath(programPath).constData());
        if (!folder)
            return false;
        closedir(folder);
        return true;
    } catch (const RuntimeError &) {
        return false;
    }
}

QStringList FileSystem::subfolders(const QString &programPath) const
{
    std::shared_ptr<FolderView> view;
    try {
        view = folderView(programPath);
    } catch (const RuntimeError &) {
        return {};
    }
    QStringList names;
    Yield *const yield = scopeYield();
    for (std::size_t i = 0; i < view->size(); ++i) {
        yieldPerSlice(yield, i);
        const int bits = view->bits(i);
        if ((bits & attribute::directory) && !(bits & attribute::hidden) && !view->isDotEntry(i))
            names.append(view->name(i));
    }
    std::sort(names.begin(), names.end(), caseBlindLess);
    return names;
}

int FileSystem::attributes(const QString &programPath) const
{
    const QByteArray host = hostPath(programPath);
    struct stat self = {};
    struct stat target = {};
    // Only a link has a target of its own to look up: one lookup for every other entry.
    if (lstat(host.constData(), &self) != 0)
        throw RuntimeError(ErrorNumber::FileNotFound);
    if (!S_ISLNK(self.st_mode))
        target = self;
    else if (stat(host.constData(), &target) != 0)
        throw RuntimeError(ErrorNumber::FileNotFound);
    int bits = typeBits(target);
    if (S_ISLNK(self.st_mode))
        bits |= attribute::reparsePoint;
    if (isReadOnly(target))
        bits |= attribute::readOnly;
    const qsizetype slash = programPath.lastIndexOf(backslash);
    if (slash >= 0 && isHiddenName(QStringView(programPath).sliced(slash + 1)))
        bits |= attribute::hidden;
    return bits;
}

QString FileSystem::firstEntry(const QString &pattern, int mask, EntryOrder order, const EntryFilter &filter)
{
    running.reset();
    const qsizetype slash = pattern.lastIndexOf(backslash);
    const QString folder = slash >= 0 ? pattern.left(slash) : pattern;
    const QStringView namePattern = slash >= 0 ? QStringView(pattern).sliced(slash + 1) : QStringView(u"*");
    auto e = std::make_shared<Enumeration>();
    e->pattern = WildcardPattern(namePattern);
    e->mask = mask;
    e->foldersOnly = filter.foldersOnly;
    for (const QString &p : filter.anyOf)
        e->anyOf.emplace_back(p);
    try {
        e->view = folderView(folder);
    } catch (const RuntimeError &) {
        return {};
    }
    // Both may yield; the enumeration becomes the running one only once they are done.
    Yield *const yield = scopeYield();
    if (order == EntryOrder::byName && (filter.foldersOnly || !filter.anyOf.isEmpty())) {
        for (std::size_t entry = 0; entry < e->view->size(); ++entry) {
            yieldPerSlice(yield, entry);
            if (e->returns(entry))
                e->chosen.push_back(std::uint32_t(entry));
        }
        e->chosen = e->view->sorted(std::move(e->chosen), yield);
        e->sequence = &e->chosen;
    } else if (order == EntryOrder::byName) {
        e->sequence = &e->view->sortedOrder(yield);
    }
    running = std::move(e);
    return nextEntry();
}

QString FileSystem::nextEntry()
{
    if (!running)
        return {};
    Enumeration &e = *running;
    const std::size_t end = e.sequence ? e.sequence->size() : e.view->size();
    while (e.position < end) {
        const std::size_t entry = e.sequence ? (*e.sequence)[e.position] : e.position;
        ++e.position;
        if (e.returns(entry)) {
            e.current = entry;
            return e.view->name(entry);
        }
    }
    e.current.reset();
    return {};
}

int FileSystem::entryTypeBits() const
{
    return running && running->current ? running->view->bits(*running->current) : 0;
}

int FileSystem::countFiles(const QString &folderPath, const QStringList &patterns) const
{
    std::shared_ptr<FolderView> view;
    try {
        view = folderView(folderPath);
    } catch (const RuntimeError &) {
        return 0;
    }
    std::vector<WildcardPattern> wildcards;
    for (const QString &p : patterns)
        wildcards.emplace_back(p);
    int count = 0;
    Yield *const yield = scopeYield();
    for (std::size_t i = 0; i < view->size(); ++i) {
        yieldPerSlice(yield, i);
        if (!isListed(view->bits(i), 0))
            continue;
        const bool matches = std::any_of(wildcards.begin(), wildcards.end(), [&](const WildcardPattern &w) {
            return view->matches(i, w);
        });
        count += matches ? 1 : 0;
    }
    return count;
}

QString FileSystem::currentFolder(QChar letter) const
{
    const QString working = workingFolder();
    if (!working.isEmpty() && working[0] == letter.toUpper())
        return working;
    return rootOf(letter.toUpper());
}

QString FileSystem::workingFolder() const
{
    return programPath(workingHostFolder);
}

QString FileSystem::programFolder() const
{
    return programPath(programHostFolder);
}

} // namespace platform
