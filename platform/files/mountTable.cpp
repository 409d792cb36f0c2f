// Reads the mount table and the links by UUID and label into the user volumes mounted now.
#include "mountTable.h"

#include "hostNames.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform
{

namespace
{

int digitValue(char c, int base)
{
    const int value = c >= '0' && c <= '9' ? c - '0'
        : c >= 'a' && c <= 'f'             ? c - 'a' + 10
        : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                           : base;
    return value < base ? value : -1;
}

// The value of the digits of text from start on, or -1 when one is not a digit of base.
int numberAt(const QByteArray &text, qsizetype start, qsizetype digits, int base)
{
    int value = 0;
    for (qsizetype i = start; i < start + digits; ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return -1;
        value = value * base + digit;
    }
    return value;
}

// The bytes of a name the system escaped: the mount table writes a byte as \ooo (octal), udev's links as \xHH.
// Neither writer makes the other's form, as each escapes the backslash itself.
QByteArray unescaped(const QByteArray &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const bool hex = text[i + 1] == 'x';
            const int code = hex ? numberAt(text, i + 2, 2, 16) : numberAt(text, i + 1, 3, 8);
            if (code >= 0 && code <= 0xFF) {
                bytes.append(char(code));
                i += 3;
                continue;
            }
        }
        bytes.append(text[i]);
    }
    return bytes;
}

bool isInside(const QByteArray &path, const QList<QByteArray> &folders)
{
    return std::any_of(folders.begin(), folders.end(), [&](const QByteArray &folder) {
        const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
        return path == folder || path.startsWith(prefix);
    });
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
        const QString name = decodeHostName(unescaped(entry->d_name));
        const QByteArray target = canonical(link);
        if (!target.isEmpty())
            names.byPath.insert(target, name);
        struct stat device = {};
        if (::stat(link.constData(), &device) == 0 && S_ISBLK(device.st_mode))
            names.byDevice.insert(device.st_rdev, name);
    }
    return names;
}

// One line of the mount table that puts a volume where it gets a letter.
struct Mount {
    QByteArray point;
    QByteArray source;
    dev_t device;
};

// "id parent major:minor root mount-point options [optional fields] - type source super-options"
std::optional<Mount> mountOf(const QByteArray &line, const QList<QByteArray> &volumeFolders)
{
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype separator = fields.indexOf("-");
    if (fields.size() < 5 || separator < 5 || separator + 2 >= fields.size())
        return std::nullopt;
    const QByteArray point = cleanHostPath(unescaped(fields[4]));
    if (point.isEmpty() || !isInside(point, volumeFolders))
        return std::nullopt;
    const QList<QByteArray> numbers = fields[2].split(':');
    const dev_t device = numbers.size() == 2 ? makedev(numbers[0].toUInt(), numbers[1].toUInt()) : 0;
    return Mount{point, unescaped(fields[separator + 2]), device};
}

} // namespace

QList<Volume> mountedVolumes(const MountSources &sources)
{
    QFile table(sources.mountInfo);
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QList<Mount> mounts;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const std::optional<Mount> mount = mountOf(line, sources.volumeFolders);
        if (!mount)
            continue;
        mounts.removeIf([&](const Mount &m) {
            return m.point == mount->point; // mounted over: the last one is what the folder shows
        });
        mounts.append(*mount);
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

} // namespace platform
