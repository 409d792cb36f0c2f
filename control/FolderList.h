// The folder list: the chain of folders down to the current one and its subfolders, opened by double click.
#pragma once

#include <QHash>
#include <QListWidget>

namespace platform
{
class FileSystem;
class Yield;
} // namespace platform

/// The folder list: the chain of folders from the drive's root down to the current folder, then the current
/// folder's subfolders, each row moved right by its depth. Double click or Enter opens a folder.
class FolderList : public QListWidget
{
    Q_OBJECT

public:
    /// Starts at the program's working folder (or C:\ when that has no program path), without notification.
    /// yield runs while a folder the user opens is read.
    FolderList(platform::FileSystem &fileSystem, platform::Yield &yield, QWidget *parent);

    /// The current folder, a full program path.
    [[nodiscard]] QString path() const;

    /// Opens a folder: a full program path, a native path, or a bare drive ("D:"), which stands for the last folder
    /// opened on that drive. Emits pathChanged when the path changes. Throws RuntimeError (PathNotFound, or
    /// DeviceUnavailable for a drive that cannot be read) when it cannot be opened; the list then stays as it was.
    void setPath(const QString &newPath);

    /// Lists the current folder's subfolders afresh. When a handler run in the read's yields opens another folder,
    /// that folder's listing stands and this one is dropped.
    void refresh();

signals:
    void pathChanged();

private:
    void open(QListWidgetItem *item);

    platform::FileSystem &fileSystem;
    platform::Yield &yield;
    QString current;
    QHash<QChar, QString> lastFolderOnDrive;
};
