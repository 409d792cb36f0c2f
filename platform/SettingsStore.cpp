#include "SettingsStore.h"

#include "RuntimeError.h"
#include "iniText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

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
std::optional<IniDocument> load(const QString &path, QString *reason = nullptr)
{
    QFile file(path);
    if (!file.exists())
        return IniDocument{};
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return std::nullopt;
    }
    return parseIni(file.readAll());
}

// A save killed after QSaveFile has given its temporary file a name ("<file>.XXXXXX") and before the rename leaves
// that file behind. Only one instance of the program runs, so any such file beside ours is a leftover.
void removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + u'.';
    QDir folder = info.dir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QStringView tail = QStringView(name).mid(prefix.size());
        if (name.startsWith(prefix) && tail.size() == 6 && std::all_of(tail.begin(), tail.end(), [](QChar c) {
                return c.isLetterOrNumber();
            }))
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
    const QByteArray text = formatIni(*document);
    QSaveFile file(path);
    // commit() alone misses a write cut short (a full disk): flush() reports it before the file is put in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush() || !file.commit())
        accessError(QStringLiteral("The settings file %1 cannot be written: %2").arg(path, file.errorString()));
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
