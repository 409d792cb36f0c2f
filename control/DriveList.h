// The drive list of the control window.
#pragma once

#include <QComboBox>

namespace platform
{
class FileSystem;
}

/// The drive list: each drive as its lower-case letter, a colon and its volume name ("c: [/]", "d: [CARD]"), on one
/// line whatever the name holds.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    DriveList(platform::FileSystem &fileSystem, QWidget *parent);

    /// The current drive's letter.
    [[nodiscard]] QChar drive() const;

    /// Selects the drive of a letter; a change runs the list's change notification at once. Throws RuntimeError
    /// (DeviceUnavailable) for a letter that is no drive.
    void setDrive(QChar letter);

    /// Lists the drives anew: a card or stick put in since shows up, one taken out goes.
    void refresh();

protected:
    void showPopup() override;

private:
    platform::FileSystem &fileSystem;
};
