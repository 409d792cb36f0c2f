#include "DriveList.h"

#include "platform/FileSystem.h"
#include "platform/RuntimeError.h"

DriveList::DriveList(platform::FileSystem &files, QWidget *parent)
    : QComboBox(parent)
    , fileSystem(files)
{
    for (const platform::Drive &d : files.drives())
        addItem(QStringLiteral("%1: [%2]").arg(d.letter.toLower(), d.volumeName), d.letter);
}

QChar DriveList::drive() const
{
    return currentData().toChar();
}

void DriveList::setDrive(QChar letter)
{
    const int index = findData(letter.toUpper());
    if (index < 0)
        throw platform::RuntimeError(platform::ErrorNumber::DeviceUnavailable, QStringLiteral("Device unavailable"));
    setCurrentIndex(index);
}
