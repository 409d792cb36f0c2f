// The control window as the control-window and catalogue tests drive it: loaded over the test services, ready to
// start a show in list order, and the checks those tests share.
#pragma once

#include "TestServices.h"
#include "control/frmMain.h"

#include <QString>
#include <QStringList>

class FolderList;
class QListWidgetItem;

/// A loaded control window over the test drives, in list order and with no message of its load left. A show still
/// running at the end is stopped, so that no show window outlives its test.
class ControlWindowFixture
{
public:
    ControlWindowFixture();
    ~ControlWindowFixture();
    ControlWindowFixture(const ControlWindowFixture &) = delete;
    ControlWindowFixture &operator=(const ControlWindowFixture &) = delete;

    /// Opens folder, sets the subfolder box and the delay, and presses Start as its handler does.
    void start(const QString &folder, int subDirectories, const QString &delay = QStringLiteral("1"));
    /// The show window is up with its timer running; the control and progress windows are hidden.
    [[nodiscard]] bool showRunning() const;
    /// The last show has ended: its window is unloaded and hidden, the control window is shown again.
    [[nodiscard]] bool backAtControlWindow() const;
    /// The pictures of the last show, in their order.
    [[nodiscard]] QStringList pictures() const;

    TestServices t;
    frmMain w{t.services};
};

/// The census text of the yellow box for these counts.
[[nodiscard]] QString censusText(int gif, int jpeg, int bmp);

/// The folder list's entry of that name (its text without the indent), or null.
[[nodiscard]] QListWidgetItem *folderItem(const FolderList &list, const QString &name);

/// Key and focus events reach a window only while it is the active one, in offscreen as on a desktop.
[[nodiscard]] bool activate(QWidget &window);

/// The object name of the widget that has the keyboard focus, or an empty text.
[[nodiscard]] QString focusName();
