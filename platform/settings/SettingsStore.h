// The per-user settings store: one INI file per application, read leniently and replaced atomically.
#pragma once

#include "iniText.h"

#include <QList>
#include <QString>

namespace platform
{

/// The per-user store of text settings named application / section / key. Each application is one INI file,
/// "<folder>/<application>/<application>.ini", that a person can read and annotate. Section and key names match
/// without regard to case. A write is on disk, whole, when it returns: the file is replaced atomically, never left
/// half-written; it keeps its mode and every line the write does not set, and a file that is a symbolic link is
/// written through to the file it leads to.
class SettingsStore
{
public:
    /// folder: where the applications' folders live (the user's configuration folder; a temporary one in tests).
    explicit SettingsStore(QString folder);

    /// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
    [[nodiscard]] static QString defaultFolder();

    /// The stored text, or empty text when the key is not stored or the file cannot be read.
    [[nodiscard]] QString read(const QString &application, const QString &section, const QString &key) const;

    /// Stores text under the key, replacing it whatever the case of its stored name. Throws RuntimeError
    /// (PathFileAccess) with the reason when the file cannot be written or is read-only; the file is then unchanged.
    void write(const QString &application, const QString &section, const QString &key, const QString &value);

    /// Stores every entry in one replacement of the file: after a failure, or a kill at any moment, the file holds
    /// all of them or none. Throws as the write of one key does.
    void write(const QString &application, const QString &section, const QList<IniEntry> &entries);

    /// Stores the entries of several sections in one replacement of the file, as the write of one section does.
    void write(const QString &application, const QList<IniSection> &sections);

    /// Deletes every section and key of the application; done already when nothing is stored. Throws
    /// RuntimeError (PathFileAccess) when the file cannot be removed.
    void deleteApplication(const QString &application);

    [[nodiscard]] QString filePath(const QString &application) const;

private:
    QString folder;
    // The text last read and its values: the program reads its keys one by one, and a file of a megabyte parsed
    // whole for each key cost a second. A read that finds other bytes than these reads them afresh.
    mutable QByteArray readText;
    mutable IniValues readValues;
};

} // namespace platform
