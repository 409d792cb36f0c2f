// Escape for the control window's open pop-up, before the window's own Escape shortcut sees it.
#pragma once

#include <QObject>

/// Gives Escape to the pop-up that is open (a drop-down list, a context menu, a tool tip): the key closes that
/// pop-up and does nothing else. The window system sends keys to the window that has the focus even while one of
/// its pop-ups is open, so without this the window's own Escape shortcut would run too.
class PopUpEscape : public QObject
{
    Q_OBJECT

public:
    /// Watches every key of the application for as long as it lives.
    explicit PopUpEscape(QObject *parent);

    /// Closes the pop-up open on top, or else the tool tip shown; false when neither was open.
    static bool closeOpenPopUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
