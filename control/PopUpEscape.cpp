// Escape closes the open pop-up (drop-down list, context menu, tool tip) and goes no further.
#include "PopUpEscape.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QToolTip>

PopUpEscape::PopUpEscape(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool PopUpEscape::closeOpenPopUp()
{
    if (QWidget *popUp = QApplication::activePopupWidget()) {
        // A drop-down list closes through its box, which then draws itself closed.
        if (auto *box = qobject_cast<QComboBox *>(popUp->parentWidget()))
            box->hidePopup();
        else
            popUp->close();
        return true;
    }
    if (QToolTip::isVisible()) {
        QToolTip::hideText();
        return true;
    }
    return false;
}

bool PopUpEscape::eventFilter(QObject *watched, QEvent *event)
{
    // Shortcuts are looked up after this event and before the key is delivered; taking it here keeps them out.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)
        && closeOpenPopUp()) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
