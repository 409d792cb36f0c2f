// A control window over the test services for starting shows, and helpers to act inside a tick's yields.
#include "ShowFixture.h"

#include "control/FolderList.h"
#include "control/checkValue.h"
#include "pictureFiles.h"
#include "show/Form1.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>

ShowFixture::ShowFixture()
{
    w.Form_Load();
    setCheckValue(w.chkSubDirs, 0);
    setCheckValue(w.chkShowFile, 1);
    setCheckValue(w.chkShowNum, 1);
    setCheckValue(w.chkShowHelp, 1);
    setCheckValue(w.chkRandom, 0);
}

bool ShowFixture::addPicture(const QString &programPath, QSize size, const QColor &colour) const
{
    return writePicture(t.host(programPath), size, colour);
}

Form1 *ShowFixture::launch(const QString &folder, const QString &delay, bool random)
{
    w.Dir1->setPath(folder);
    w.Text1->setText(delay);
    setCheckValue(w.chkRandom, random ? 1 : 0);
    w.cmdBegin_Click();
    return w.showWindow();
}

OnceWhen::OnceWhen(std::function<bool()> condition, std::function<void()> action)
{
    connect(&timer, &QTimer::timeout, this, [this, condition = std::move(condition), action = std::move(action)] {
        if (done || !condition())
            return;
        done = true;
        timer.stop();
        action();
    });
    timer.start(0);
}

bool isAt(TickYield yield, const Form1 *show, const platform::MousePointer &pointer)
{
    switch (yield) {
    case TickYield::BeforeLoad:
        return !show->Timer1->isActive() && pointer.current() == platform::Pointer::Default;
    case TickYield::InLoad:
        return pointer.current() == platform::Pointer::Hourglass;
    case TickYield::AfterLoad:
        return show->Timer1->isActive();
    }
    return false;
}

QString StandInChoices::folder() const
{
    return chosenFolder;
}

int StandInChoices::subFolders() const
{
    return subFolderValue;
}

int StandInChoices::showFileName() const
{
    return fileNameValue;
}

int StandInChoices::showNumber() const
{
    return numberValue;
}

int StandInChoices::showHelp() const
{
    return helpValue;
}

QString StandInChoices::delayText() const
{
    return delay;
}

QScreen *StandInChoices::showScreen() const
{
    return QGuiApplication::primaryScreen();
}

void StandInChoices::showAgain()
{
    ++shownAgain;
}

void StandInProgress::setPhase(const QString &text)
{
    phase = text;
}

void StandInProgress::setBarVisible(bool visible)
{
    barVisible = visible;
}

void StandInProgress::setBarMinimum(int newMinimum)
{
    minimum = newMinimum;
}

void StandInProgress::setBarMaximum(int newMaximum)
{
    maximum = newMaximum;
}

int StandInProgress::barMinimum() const
{
    return minimum;
}

int StandInProgress::barValue() const
{
    return value;
}

void StandInProgress::setBarValue(int newValue)
{
    value = newValue;
    if (onBarValue)
        onBarValue(newValue);
}

void StandInProgress::setCancelEnabled(bool enabled)
{
    cancelEnabled = enabled;
}

void StandInProgress::finish()
{
    ++finished;
}
