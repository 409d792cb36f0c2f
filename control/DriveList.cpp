// The drive list: the drives as letters and volume names, and the choice of one.
#include "DriveList.h"

#include "platform/RuntimeError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/oneLineName.h"

#include <QSignalBlocker>

DriveList::DriveList(platform::FileSystem &files, QWidget *parent)
    : QComboBox(parent)
    , fileSystem(files)
{
    refresh();
}

void DriveList::refresh()
{
    const QChar current = drive();
    {
        // Refilling the list is no change of drive; only losing the current one is (below).
        const QSignalBlocker quiet(this);
        clear();
        for (const platform::Drive &d : fileSystem.drives())
            addItem(QStringLiteral("%1: [%2]").arg(d.letter.toLower(), platform::oneLineName(d.volumeName)), d.letter);
        setCurrentIndex(findData(current));
    }
    if (currentIndex() < 0 && count() > 0)
        setCurrentIndex(0); // the current drive was taken out: its change handler falls back
}

void DriveList::showPopup()
{
    fileSystem.refreshDrives();
    refresh();
    QComboBox::showPopup();
}

QChar DriveList::drive() const
{
    return currentData().toChar();
}

void DriveList::setDrive(QChar letter)
{
    const int index = findData(letter.toUpper());
    if (index < 0)
        throw platform::RuntimeError(platform::ErrorNumber::DeviceUnavailable);
    setCurrentIndex(index);
}
