#include "SettingsStore.h"

#include "RuntimeError.h"
#include "iniText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform
{

namespace
{

[[noreturn]] void accessError(const QString &reason)
{
    throw RuntimeError(ErrorNumber::PathFileAccess, reason);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The document in the file, empty when there is no file; nullopt when a file is there but cannot be read.
// A settings file is small; anything larger, or anything but a plain file (a FIFO would block, a device never end),
// is no settings file of ours.
constexpr qint64 largestFile = 1024 * 1024;

// The document in the file, empty when there is no file; nullopt when a file is there but cannot be read.
std::optional<IniDocument> load(const QString &path, QString *reason = nullptr)
{
    const QFileInfo info(path);
    if (!info.exists())
        return IniDocument{};
    if (!info.isFile() || info.size() > largestFile) {
        if (reason)
            *reason = QStringLiteral("it is not a plain settings file");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return std::nullopt;
    }
    return parseIni(file.read(largestFile));
}

const QString savingInfix = QStringLiteral(".saving-");

// Puts text in place of the file whole or not at all: a temporary file beside it, flushed to the disk, renamed
// over it.
void replaceFile(const QString &path, const QByteArray &text)
{
    const auto failed = [&](const QString &reason) {
        accessError(QStringLiteral("The settings file %1 cannot be written: %2").arg(path, reason));
    };
    QTemporaryFile file(path + savingInfix + QStringLiteral("XXXXXX"));
    if (!file.open())
        failed(file.errorString());
    // A write cut short (a full disk) must fail here, before anything replaces the old file.
    if (file.write(text) != text.size() || !file.flush())
        failed(file.errorString());
    if (::fsync(file.handle()) != 0 || ::rename(QFile::encodeName(file.fileName()), QFile::encodeName(path)) != 0)
        failed(QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
}

// A save killed between making its temporary file and the rename leaves that file behind; only one instance of the
// program runs, so any such file beside ours is a leftover.
void removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + savingInfix;
    QDir folder = info.dir();
    for (const QString &name : folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.size() == prefix.size() + 6)
            folder.remove(name);
    }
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
    const std::optional<IniDocument> document = load(filePath(application));
    if (!document)
        return {};
    for (const IniSection &s : *document) {
        if (!sameName(s.name, section))
            continue;
        for (const IniEntry &entry : s.entries) {
            if (sameName(entry.key, key))
                return entry.value;
        }
    }
    return {};
}

void SettingsStore::write(const QString &application, const QString &section, const QString &key, const QString &value)
{
    const QString path = filePath(application);
    QString reason;
    std::optional<IniDocument> document = load(path, &reason);
    if (!document)
        accessError(QStringLiteral("The settings file %1 cannot be read: %2").arg(path, reason));

    auto s = std::find_if(document->begin(), document->end(), [&](const IniSection &x) {
        return sameName(x.name, section);
    });
    if (s == document->end())
        s = document->insert(document->end(), IniSection{section, {}});
    // One entry per key: the first of any case takes the new name and value in its place, the others go.
    auto first = std::find_if(s->entries.begin(), s->entries.end(), [&](const IniEntry &e) {
        return sameName(e.key, key);
    });
    if (first == s->entries.end()) {
        s->entries.append({key, value});
    } else {
        *first = {key, value};
        const qsizetype keep = first - s->entries.begin();
        for (qsizetype i = s->entries.size() - 1; i > keep; --i) {
            if (sameName(s->entries[i].key, key))
                s->entries.removeAt(i);
        }
    }

    if (!QDir().mkpath(QFileInfo(path).path()))
        accessError(QStringLiteral("The folder %1 cannot be made.").arg(QFileInfo(path).path()));
    replaceFile(path, formatIni(*document));
    removeLeftovers(path);
}

void SettingsStore::deleteApplication(const QString &application)
{
    const QString path = filePath(application);
    QFile file(path);
    if (file.exists() && !file.remove())
        accessError(QStringLiteral("The settings file %1 cannot be removed: %2").arg(path, file.errorString()));
    QDir().rmdir(QFileInfo(path).path()); // only when nothing else is left in it
}

} // namespace platform
