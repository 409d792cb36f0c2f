#include "FileSystem.h"

#include "FolderView.h"
#include "hostNames.h"
#include "platform/RuntimeError.h"
#include "platform/Yield.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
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

// An absolute host path with "." and ".." resolved by its text, as program paths are; empty for a relative one.
QByteArray cleanHostPath(const QByteArray &path)
{
    if (!path.startsWith('/'))
        return {};
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!part.isEmpty() && part != ".") {
            parts.append(part);
        }
    }
    return '/' + parts.join('/');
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

bool caseBlindLess(const QString &a, const QString &b)
{
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

QByteArray unescapeMountField(const QByteArray &field)
{
    QByteArray result;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                result.append(char(code));
                i += 3;
                continue;
            }
        }
        result.append(field[i]);
    }
    return result;
}

bool isInside(const QByteArray &path, const QList<QByteArray> &folders)
{
    return std::any_of(folders.begin(), folders.end(), [&](const QByteArray &folder) {
        const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
        return path == folder || path.startsWith(prefix);
    });
}

// udev writes a byte of a link's name that is not plain as \xHH.
QString unescapeUdevName(const QByteArray &name)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int code = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(code));
                i += 3;
                continue;
            }
        }
        bytes.append(name[i]);
    }
    return decodeHostName(bytes);
}

// The canonical host path of a path, empty when it cannot be resolved.
QByteArray canonical(const QByteArray &path)
{
    const std::unique_ptr<char, void (*)(void *)> resolved(::realpath(path.constData(), nullptr), std::free);
    return resolved ? QByteArray(resolved.get()) : QByteArray();
}

// The names in a folder of links to devices (by UUID, by label), by the device each link leads to: its canonical
// path, and its device number when it is a block device.
struct DeviceNames {
    QHash<QByteArray, QString> byPath;
    QHash<dev_t, QString> byDevice;

    std::optional<QString> of(const QByteArray &source, dev_t device) const
    {
        const QByteArray path = source.startsWith('/') ? canonical(source) : QByteArray();
        if (!path.isEmpty() && byPath.contains(path))
            return byPath.value(path);
        if (byDevice.contains(device))
            return byDevice.value(device);
        return std::nullopt;
    }
};

DeviceNames deviceNames(const QString &folder)
{
    DeviceNames names;
    const QByteArray hostFolder = QFile::encodeName(folder);
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(hostFolder.constData()), closedir);
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir.get())) {
        const QByteArray link = hostFolder + '/' + entry->d_name;
        if (entry->d_name[0] == '.')
            continue;
        const QString name = unescapeUdevName(entry->d_name);
        const QByteArray target = canonical(link);
        if (!target.isEmpty())
            names.byPath.insert(target, name);
        struct stat device = {};
        if (::stat(link.constData(), &device) == 0 && S_ISBLK(device.st_mode))
            names.byDevice.insert(device.st_rdev, name);
    }
    return names;
}

bool owns(const VolumeIdentity &owner, const Volume &volume)
{
    if (!owner.uuid.isEmpty())
        return owner.uuid == volume.uuid;
    return volume.uuid.isEmpty() && !owner.mountPoint.isEmpty() && owner.mountPoint == volume.mountPoint;
}

VolumeIdentity identityOf(const Volume &volume)
{
    if (!volume.uuid.isEmpty())
        return {volume.uuid, volume.label, {}};
    return {{}, volume.label, volume.mountPoint};
}

} // namespace

bool matchesWildcard(QStringView name, QStringView pattern)
{
    return WildcardPattern(pattern).matches(name);
}

struct FileSystem::Enumeration {
    std::shared_ptr<FolderView> view;
    const std::vector<std::uint32_t> &order;
    QString folder; // as the pattern gave it
    WildcardPattern pattern;
    int mask = 0;
    std::size_t position = 0;
    std::optional<std::size_t> current;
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

std::shared_ptr<FolderView> FileSystem::folderView(const QString &programFolder, bool forWalk) const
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
    std::shared_ptr<FolderView> view = FolderView::read(hostFolder, scopeYield(), forWalk);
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

QList<Volume> FileSystem::mountedVolumes(const MountSources &sources)
{
    QFile table(sources.mountInfo);
    if (!table.open(QIODevice::ReadOnly))
        return {};
    // "id parent major:minor root mount-point options [optional fields] - type source super-options"
    struct Mount {
        QByteArray point;
        QByteArray source;
        dev_t device;
    };
    QList<Mount> mounts;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 5 || separator < 5 || separator + 2 >= fields.size())
            continue;
        const QByteArray point = cleanHostPath(unescapeMountField(fields[4]));
        if (point.isEmpty() || !isInside(point, sources.volumeFolders))
            continue;
        const QList<QByteArray> numbers = fields[2].split(':');
        const dev_t device = numbers.size() == 2 ? makedev(numbers[0].toUInt(), numbers[1].toUInt()) : 0;
        mounts.removeIf([&](const Mount &m) {
            return m.point == point; // mounted over: the last one is what the folder shows
        });
        mounts.append({point, unescapeMountField(fields[separator + 2]), device});
    }
    const DeviceNames uuids = deviceNames(sources.byUuid);
    const DeviceNames labels = deviceNames(sources.byLabel);
    QList<Volume> volumes;
    for (const Mount &m : mounts)
        volumes.append({m.point,
            uuids.of(m.source, m.device).value_or(QString()),
            labels.of(m.source, m.device).value_or(QString())});
    std::sort(volumes.begin(), volumes.end(), [](const Volume &a, const Volume &b) {
        return a.mountPoint < b.mountPoint;
    });
    return volumes;
}

QList<Drive> FileSystem::assignLetters(
    QList<Volume> volumes, const QList<Drive> &current, const DriveMap &remembered, const QByteArray &root)
{
    std::sort(volumes.begin(), volumes.end(), [](const Volume &a, const Volume &b) {
        return a.mountPoint < b.mountPoint;
    });
    QList<Drive> drives{{u'C', root, QStringLiteral("/"), {}, {}}};
    const auto taken = [&](QChar letter) {
        return std::any_of(drives.begin(), drives.end(), [&](const Drive &d) {
            return d.letter == letter;
        });
    };
    const auto place = [&](const Volume &volume, QChar letter) {
        const QByteArray &point = volume.mountPoint;
        drives.append(
            {letter, point, decodeHostFileName(point.mid(point.lastIndexOf('/') + 1)), volume.uuid, volume.label});
    };
    QList<Volume> unplaced;
    for (const Volume &volume : volumes) {
        const auto same = std::find_if(current.begin(), current.end(), [&](const Drive &d) {
            return d.letter != u'C' && d.mountPoint == volume.mountPoint && owns(identity(d), volume);
        });
        if (same != current.end() && !taken(same->letter))
            place(volume, same->letter);
        else
            unplaced.append(volume);
    }
    QList<Volume> fresh;
    for (const Volume &volume : unplaced) {
        std::optional<QChar> back;
        for (auto it = remembered.begin(); it != remembered.end(); ++it) {
            if (it.key() <= u'C' || it.key() > u'Z' || taken(it.key()) || !owns(it.value(), volume))
                continue;
            if (!back || (it.value().label == volume.label && remembered.value(*back).label != volume.label))
                back = it.key(); // among clones of one volume, the one of the same label
        }
        if (back)
            place(volume, *back);
        else
            fresh.append(volume);
    }
    const auto firstLetter = [&](auto &&free) -> std::optional<QChar> {
        for (char16_t letter = u'D'; letter <= u'Z'; ++letter) {
            if (!taken(QChar(letter)) && free(QChar(letter)))
                return QChar(letter);
        }
        return std::nullopt;
    };
    for (const Volume &volume : fresh) {
        std::optional<QChar> letter = firstLetter([&](QChar l) {
            return !remembered.contains(l);
        });
        if (!letter) // every letter has an owner: one that is not here gives way
            letter = firstLetter([](QChar) {
                return true;
            });
        if (!letter)
            break;
        place(volume, *letter);
    }
    std::sort(drives.begin(), drives.end(), [](const Drive &a, const Drive &b) {
        return a.letter < b.letter;
    });
    return drives;
}

VolumeIdentity FileSystem::identity(const Drive &drive)
{
    return identityOf({drive.mountPoint, drive.uuid, drive.label});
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
        view = folderView(programPath, false);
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
    // The entry the running enumeration returned last, as a walk asks about each folder it meets, is known from the
    // read under way.
    if (const std::optional<int> known = enumeratedAttributes(programPath))
        return *known;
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

std::optional<int> FileSystem::enumeratedAttributes(const QString &programPath) const
{
    if (!innermostScope || !running || !running->current)
        return std::nullopt;
    const QString &folder = running->folder;
    if (programPath.size() <= folder.size() + 1 || !programPath.startsWith(folder)
        || programPath[folder.size()] != backslash
        || !running->view->nameIs(*running->current, QStringView(programPath).sliced(folder.size() + 1)))
        return std::nullopt;
    return running->view->attributes(*running->current);
}

QString FileSystem::firstEntry(const QString &pattern, int mask)
{
    running.reset();
    const qsizetype slash = pattern.lastIndexOf(backslash);
    const QString folder = slash >= 0 ? pattern.left(slash) : pattern;
    const QStringView namePattern = slash >= 0 ? QStringView(pattern).sliced(slash + 1) : QStringView(u"*");
    std::shared_ptr<FolderView> view;
    try {
        // An enumeration that lists folders is a walk's, which asks for each folder's attributes.
        view = folderView(folder, (mask & attribute::directory) != 0);
    } catch (const RuntimeError &) {
        return {};
    }
    // Both may yield; the enumeration becomes the running one only once they are done.
    const std::vector<std::uint32_t> &order = view->sortedOrder(scopeYield());
    running =
        std::make_shared<Enumeration>(Enumeration{view, order, folder, WildcardPattern(namePattern), mask, 0, {}});
    return nextEntry();
}

QString FileSystem::nextEntry()
{
    if (!running)
        return {};
    Enumeration &e = *running;
    while (e.position < e.order.size()) {
        const std::size_t entry = e.order[e.position++];
        if (isListed(e.view->bits(entry), e.mask) && e.view->matches(entry, e.pattern)) {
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
        view = folderView(folderPath, false);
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
