// The per-user settings store: one INI file per application, read leniently and replaced atomically.
#include "SettingsStore.h"

#include "iniText.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

[[noreturn]] void accessError(const QString &reason)
{
    throw RuntimeError(ErrorNumber::PathFileAccess, reason);
}

QString systemReason(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A settings file is small; anything larger, or anything but a plain file (a FIFO would block, a device never end),
// is no settings file of ours.
constexpr qint64 largestFile = qint64(1024) * 1024;
// How many symbolic links a settings file may lead through, as the system allows for a path.
constexpr int mostLinks = 40;

/// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The bytes of the file, empty when there is none; nullopt (with the reason) when something is there that cannot be
// read as a settings file.
std::optional<QByteArray> load(const QByteArray &path, QString *reason = nullptr)
{
    const auto failed = [&](const QString &why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // Not blocking: whatever sits there, opening it must not wait (a FIFO with no writer would).
    const Descriptor file{::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray()) : failed(systemReason());
    struct stat info {
    };
    if (::fstat(file.fd, &info) != 0)
        return failed(systemReason());
    if (!S_ISREG(info.st_mode) || info.st_size > largestFile)
        return failed(QStringLiteral("it is not a plain settings file"));
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(systemReason());
        if (n == 0)
            break; // shorter than it was a moment ago
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.first(slash);
}

// The file a save replaces: the path itself, or the file its symbolic links lead to (which may not exist yet).
QByteArray linkTarget(QByteArray path)
{
    for (int hops = 0; hops <= mostLinks; ++hops) {
        struct stat info {
        };
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 4095) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            accessError(QStringLiteral("The settings file %1 cannot be written: %2")
                            .arg(QFile::decodeName(path), systemReason(n < 0 ? errno : ENAMETOOLONG)));
        target.truncate(n);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    accessError(
        QStringLiteral("The settings file %1 cannot be written: %2").arg(QFile::decodeName(path), systemReason(ELOOP)));
}

/// Removes a temporary file when it goes, unless it was kept.
class TemporaryName
{
public:
    explicit TemporaryName(const QByteArray &temporary)
        : name(temporary)
    {
    }
    ~TemporaryName()
    {
        if (!kept)
            ::unlink(name.constData());
    }
    TemporaryName(const TemporaryName &) = delete;
    TemporaryName &operator=(const TemporaryName &) = delete;
    void keep()
    {
        kept = true;
    }

private:
    const QByteArray &name;
    bool kept = false;
};

const QByteArray savingInfix = ".saving-";
constexpr qsizetype uniqueLength = 6; // the XXXXXX of mkstemp

// Puts text in place of the file whole or not at all: a temporary file beside it, with the old file's mode, flushed
// to the disk and renamed over it.
void replaceFile(const QByteArray &path, const QByteArray &text, const struct stat *old)
{
    const QString shownPath = QFile::decodeName(path);
    const auto failed = [&](const QString &reason) {
        accessError(QStringLiteral("The settings file %1 cannot be written: %2").arg(shownPath, reason));
    };
    QByteArray temporary = path + savingInfix + QByteArray(uniqueLength, 'X');
    const Descriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (file.fd < 0)
        failed(systemReason());
    TemporaryName removeUnlessRenamed{temporary};

    // A write cut short (a full disk) must fail here, before anything replaces the old file.
    for (qsizetype written = 0; written < text.size();) {
        const ssize_t n = ::write(file.fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failed(systemReason(n < 0 ? errno : ENOSPC));
        written += n;
    }
    if (old) {
        if (::fchmod(file.fd, old->st_mode & 07777) != 0)
            failed(systemReason());
        // Only the owner may give a file away; an ordinary user's file stays the user's all the same.
        if (::fchown(file.fd, old->st_uid, old->st_gid) != 0 && errno != EPERM)
            failed(systemReason());
    }
    if (::fsync(file.fd) != 0 || ::rename(temporary.constData(), path.constData()) != 0)
        failed(systemReason());
    removeUnlessRenamed.keep();
}

// A save killed between making its temporary file and the rename leaves that file behind; only one instance of the
// program runs, so any such file beside ours is a leftover.
void removeLeftovers(const QByteArray &path)
{
    const QByteArray folder = folderOf(path);
    const QByteArray prefix = path.sliced(path.lastIndexOf('/') + 1) + savingInfix;
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArrayView name(entry->d_name);
        if (name.size() == prefix.size() + uniqueLength && name.startsWith(prefix))
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace

SettingsStore::SettingsStore(QString storeFolder)
    : folder(std::move(storeFolder))
{
}

QString SettingsStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString SettingsStore::filePath(const QString &application) const
{
    return folder + u'/' + application + u'/' + application + QStringLiteral(".ini");
}

QString SettingsStore::read(const QString &application, const QString &section, const QString &key) const
{
    const std::optional<QByteArray> bytes = load(QFile::encodeName(filePath(application)));
    if (!bytes)
        return {};
    if (*bytes != readText) {
        readValues = IniValues(*bytes);
        readText = *bytes;
    }
    return readValues.value(section, key);
}

void SettingsStore::write(const QString &application, const QString &section, const QString &key, const QString &value)
{
    write(application, section, QList<IniEntry>{{key, value}});
}

void SettingsStore::write(const QString &application, const QString &section, const QList<IniEntry> &entries)
{
    write(application, QList<IniSection>{{section, entries}});
}

void SettingsStore::write(const QString &application, const QList<IniSection> &sections)
{
    const QString path = filePath(application);
    const QString folderPath = QFileInfo(path).path();
    if (!QDir().mkpath(folderPath))
        accessError(QStringLiteral("The folder %1 cannot be made.").arg(folderPath));

    const QByteArray target = linkTarget(QFile::encodeName(path));
    const QString shownTarget = QFile::decodeName(target);
    struct stat old {
    };
    const bool exists = ::stat(target.constData(), &old) == 0;
    // The user's own say: a file nobody may write (root could) or this user may not write is left as it is.
    if (exists && S_ISREG(old.st_mode) && ((old.st_mode & 0222) == 0 || ::access(target.constData(), W_OK) != 0))
        accessError(QStringLiteral("The settings file %1 is read-only.").arg(shownTarget));
    QString reason;
    const std::optional<QByteArray> bytes = load(target, &reason);
    if (!bytes)
        accessError(QStringLiteral("The settings file %1 cannot be read: %2").arg(shownTarget, reason));

    QByteArray text = *bytes;
    for (const IniSection &section : sections) {
        if (!section.entries.isEmpty()) // nothing to set: not even the section's name is added
            text = updateIni(text, section.name, section.entries);
    }
    replaceFile(target, text, exists ? &old : nullptr);
    removeLeftovers(target);
}

void SettingsStore::deleteApplication(const QString &application)
{
    const QString path = filePath(application);
    QFile file(path);
    if ((file.exists() || QFileInfo(path).isSymLink()) && !file.remove())
        accessError(QStringLiteral("The settings file %1 cannot be removed: %2").arg(path, file.errorString()));
    QDir().rmdir(QFileInfo(path).path()); // only when nothing else is left in it
}

} // namespace platform
