// The progress window of a show's preparation, built in code.
#include "Form2.h"

#include "platform/Services.h"
#include "platform/Twips.h"
#include "platform/session/Screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

Form2::Form2(platform::Services &platformServices)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , Label1(new QLabel(this))
    , progressBar1(new QProgressBar(this))
    , Command1(new QPushButton(QStringLiteral("Cancel"), this))
    , services(platformServices)
{
    setObjectName(QStringLiteral("Form2"));
    setAccessibleName(QStringLiteral("Preparing the show"));
    setAccessibleDescription(QStringLiteral("The pictures of the show are being gathered"));
    Label1->setAccessibleName(QStringLiteral("Progress message"));
    Label1->setAccessibleDescription(QStringLiteral("What the show's preparation is doing"));
    progressBar1->setAccessibleName(QStringLiteral("Progress"));
    progressBar1->setAccessibleDescription(QStringLiteral("How far the picture list is built"));
    Command1->setAccessibleName(QStringLiteral("Cancel"));
    Command1->setAccessibleDescription(QStringLiteral("Cancel the show"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    const platform::Screen &screen = services.screen;
    setFixedSize(platform::toPixels(0, 0, 4680, 1935, screen).size());

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    QFont font = Label1->font();
    font.setPointSize(12);
    Label1->setFont(font);
    platform::place(Label1, 120, 120, 4455, 735, screen);

    progressBar1->setObjectName(QStringLiteral("progressBar1"));
    progressBar1->setRange(0, 100);
    progressBar1->setTextVisible(false);
    platform::place(progressBar1, 0, 960, 4695, 375, screen);

    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setEnabled(false);
    platform::place(Command1, 1800, 1440, 1215, 375, screen);

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);

    move(screen.geometry().center() - rect().center());
}

void Form2::Command1_Click()
{
    services.flags.cancelRequested = true;
}

void Form2::setPhase(const QString &text)
{
    Label1->setText(text);
}

void Form2::setBarVisible(bool visible)
{
    progressBar1->setVisible(visible);
}

void Form2::setBarMinimum(int minimum)
{
    drawBarValue();
    progressBar1->setMinimum(minimum);
}

void Form2::setBarMaximum(int maximum)
{
    drawBarValue();
    progressBar1->setMaximum(maximum);
}

int Form2::barMinimum() const
{
    return progressBar1->minimum();
}

int Form2::barValue() const
{
    return pendingValue.value_or(progressBar1->value());
}

void Form2::setBarValue(int value)
{
    if (!pendingValue)
        QMetaObject::invokeMethod(this, &Form2::drawBarValue, Qt::QueuedConnection);
    pendingValue = value;
}

void Form2::drawBarValue()
{
    if (pendingValue)
        progressBar1->setValue(*std::exchange(pendingValue, std::nullopt));
}

void Form2::setCancelEnabled(bool enabled)
{
    Command1->setEnabled(enabled);
}

void Form2::finish()
{
    drawBarValue();
    close();
}

void Form2::keyPressEvent(QKeyEvent *event)
{
    // Command1 is the window's cancel button: Escape presses it while it can be pressed. Pressed before then (the
    // show is being launched, its folders gathered), the cancel is kept for the listing to honour.
    if (event->key() == Qt::Key_Escape && Command1->isEnabled())
        Command1->click();
    else if (event->key() == Qt::Key_Escape)
        services.flags.cancelRequested = true;
    else
        QFrame::keyPressEvent(event);
}
