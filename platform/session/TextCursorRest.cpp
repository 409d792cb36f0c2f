// The text cursor's rest after a while without input.
#include "TextCursorRest.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace platform
{

TextCursorRest::TextCursorRest(QObject *parent, std::chrono::milliseconds after)
    : QObject(parent)
    , restTimer(new QTimer(this))
    , flashTime(QApplication::cursorFlashTime())
{
    restTimer->setSingleShot(true);
    // At the time said: a coarse timer may be half a second late, blinking and waking the program meanwhile.
    restTimer->setTimerType(Qt::PreciseTimer);
    restTimer->setInterval(after);
    connect(restTimer, &QTimer::timeout, this, &TextCursorRest::rest);
    qApp->installEventFilter(this);
    restTimer->start();
}

TextCursorRest::~TextCursorRest()
{
    if (!QCoreApplication::closingDown()) // the application's own hints go with it
        wake();
}

bool TextCursorRest::isResting() const
{
    return resting;
}

bool TextCursorRest::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
        wake();
        restTimer->start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// A flash time of 0 stops the cursor shown; every text box hears of the change at once.
void TextCursorRest::rest()
{
    if (resting || flashTime <= 0)
        return;
    resting = true;
    QApplication::setCursorFlashTime(0);
}

void TextCursorRest::wake()
{
    if (!resting)
        return;
    resting = false;
    QApplication::setCursorFlashTime(flashTime);
}

} // namespace platform
