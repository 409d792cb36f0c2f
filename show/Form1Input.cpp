// The show window's input: pause and resume, stop, the clicks and keys that lead to them, and the pointer.
#include "Form1.h"

#include "catalogue/ShowChoices.h"
#include "show/pictures/PictureBox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace
{

constexpr int keyEnter = 13;
constexpr int keyEscape = 27;
constexpr int keySpace = 32;

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

void Form1::hidePointer()
{
    if (!unloaded)
        setCursor(Qt::BlankCursor);
}

void Form1::setHelpText(bool running)
{
    Label1->setText(running ? QStringLiteral("click to pause, double click to stop")
                            : QStringLiteral("click to resume, double click to stop"));
    setTextColour(Label1, running ? QColor(255, 255, 255) : QColor(255, 0, 0));
}

void Form1::Form_Click()
{
    if (handOver != HandOver::None || loading || tickDue) {
        toggleWaiting = !toggleWaiting; // a second press before the load ends takes the first back
        return;
    }
    if (Timer1->isActive())
        Timer1->stop();
    else
        Timer1->start();
    setHelpText(Timer1->isActive());
    // Inside a tick the picture may be the next one, not yet on screen: the tick's present() sees to it then.
    if (!tickRunning)
        Image1->setAnimationPaused(!Timer1->isActive());
}

void Form1::Form_DblClick()
{
    Timer1->stop();
    unload();
    choices.showAgain();
}

void Form1::Image1_Click()
{
    Form_Click();
}

void Form1::Image1_DblClick()
{
    Form_DblClick();
}

void Form1::Label1_Click()
{
    Form_Click();
}

void Form1::Label1_DblClick()
{
    Form_DblClick();
}

void Form1::Form_KeyPress(int keyAscii)
{
    if (keyAscii == keyEscape)
        Form_DblClick();
    else if (keyAscii == keySpace || keyAscii == keyEnter)
        Form_Click();
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (std::exchange(releaseEndsDoubleClick, false))
        return; // the release that ends a double click must not toggle again
    QWidget *child = childAt(event->position().toPoint());
    if (child == Image1 && Image1->isShown())
        Image1_Click();
    else if (child == Label1)
        Label1_Click();
    else
        Form_Click();
}

void Form1::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    releaseEndsDoubleClick = true;
    QWidget *child = childAt(event->position().toPoint());
    if (child == Image1 && Image1->isShown())
        Image1_DblClick();
    else if (child == Label1)
        Label1_DblClick();
    else
        Form_DblClick();
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->globalPosition();
    if (at != lastPointerPlace && !unloaded) {
        lastPointerPlace = at; // a window shown or moved under a still pointer reports it again: that is no motion
        unsetCursor();
        pointerIdle->start();
    }
    QWidget::mouseMoveEvent(event);
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Form_KeyPress(keyEscape);
        break;
    case Qt::Key_Space:
        Form_KeyPress(keySpace);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Form_KeyPress(keyEnter);
        break;
    default:
        if (!event->text().isEmpty())
            Form_KeyPress(event->text().front().unicode());
        else
            QWidget::keyPressEvent(event);
    }
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Closed by the window manager (Alt+F4): the same as a stop, or the program would run on with no window.
    if (!unloaded)
        Form_DblClick();
    event->accept();
}
