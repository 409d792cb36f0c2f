// The folder list: the chain from the drive's root to the current folder and its subfolders, drawn as a tree.
#include "FolderList.h"

#include "platform/RuntimeError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/oneLineName.h"

#include <QApplication>
#include <QStyle>
#include <QStyledItemDelegate>

namespace
{

constexpr int pathRole = Qt::UserRole;
constexpr int depthRole = Qt::UserRole + 1;

// Draws each row moved right by its depth, icon and name together, as a folder tree does: half an icon a level.
class TreeIndent : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem moved(option);
        moved.rect.setLeft(option.rect.left() + indentOf(option, index));
        QStyledItemDelegate::paint(painter, moved, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indentOf(option, index), 0);
    }

private:
    [[nodiscard]] static int indentOf(const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        return option.decorationSize.width() / 2 * index.data(depthRole).toInt();
    }
};

} // namespace

FolderList::FolderList(platform::FileSystem &files, platform::Yield &readYield, QWidget *parent)
    : QListWidget(parent)
    , fileSystem(files)
    , yield(readYield)
{
    setItemDelegate(new TreeIndent(this));
    connect(this, &QListWidget::itemActivated, this, &FolderList::open);
    const QString working = fileSystem.workingFolder();
    current = working.isEmpty() || !fileSystem.isFolder(working) ? QStringLiteral("C:\\") : working;
    lastFolderOnDrive.insert(current[0], current);
    refresh();
}

QString FolderList::path() const
{
    return current;
}

void FolderList::setPath(const QString &newPath)
{
    QString target;
    const bool bareDrive = newPath.size() == 2 && newPath[1] == u':';
    if (bareDrive) {
        const QChar letter = newPath[0].toUpper();
        if (!fileSystem.drive(letter))
            throw platform::RuntimeError(platform::ErrorNumber::DeviceUnavailable);
        target = lastFolderOnDrive.value(letter, fileSystem.currentFolder(letter));
        if (!fileSystem.isFolder(target))
            target = fileSystem.normalPath(newPath + u'\\');
    } else {
        target = fileSystem.normalPath(newPath);
    }
    if (!fileSystem.isFolder(target)) {
        const bool driveRoot = target.size() == 3;
        throw platform::RuntimeError(
            driveRoot ? platform::ErrorNumber::DeviceUnavailable : platform::ErrorNumber::PathNotFound);
    }
    lastFolderOnDrive.insert(target[0], target);
    if (target == current)
        return;
    current = target;
    refresh();
    if (current == target) // else a folder opened in the read's yields has changed the path and told so
        emit pathChanged();
}

void FolderList::refresh()
{
    const QString listed = current;
    const QStringList subfolders = fileSystem.subfolders(listed);
    if (current != listed)
        return;
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QString root = current.left(3);
    const QStringList parts = current.mid(3).split(u'\\', Qt::SkipEmptyParts);

    QString chain = root;
    auto addItem = [this](const QString &text, const QString &path, const QIcon &icon, int level) {
        // A name may hold a line break: it would draw over the next row.
        auto *item = new QListWidgetItem(icon, platform::oneLineName(text), this);
        item->setData(pathRole, path);
        item->setData(depthRole, level);
        return item;
    };
    QListWidgetItem *currentItem = addItem(root.toLower(), root, openIcon, 0);
    for (int level = 0; level < parts.size(); ++level) {
        chain = level == 0 ? chain + parts[level] : chain + u'\\' + parts[level];
        currentItem = addItem(parts[level], chain, openIcon, level + 1);
    }
    const QString prefix = parts.isEmpty() ? current : current + u'\\';
    for (const QString &name : subfolders)
        addItem(name, prefix + name, closedIcon, int(parts.size()) + 1);
    setCurrentItem(currentItem);
}

void FolderList::open(QListWidgetItem *item)
{
    // The folder is read once for its subfolders and for the census its change sets off.
    const platform::FileSystem::ReadScope scope(fileSystem, yield);
    try {
        setPath(item->data(pathRole).toString());
    } catch (const platform::RuntimeError &) {
        refresh(); // the folder went away since it was listed
    }
}
