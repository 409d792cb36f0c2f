// A control window over the test services for starting shows, and helpers to act inside a tick's yields.
#pragma once

#include "TestServices.h"
#include "catalogue/PreparationProgress.h"
#include "catalogue/ShowChoices.h"
#include "control/frmMain.h"

#include <QColor>
#include <QObject>
#include <QTimer>

#include <functional>

class Form1;

/// A delay no test outlives, so that the show's own timer never ticks in the middle of a test.
inline const QString longDelay = QStringLiteral("9999");

/// writePicture's colour; its top-left quarter is white.
inline const QColor orange(200, 120, 40);

/// A control window over the test services, with every display option on and the show in list order.
class ShowFixture
{
public:
    ShowFixture();

    bool addPicture(const QString &programPath, QSize size, const QColor &colour = orange) const;
    /// Starts a show of folder as the Start button does; returns the show window it made.
    Form1 *launch(const QString &folder, const QString &delay = longDelay, bool random = false);

    TestServices t;
    frmMain w{t.services};
};

/// Runs action once, at the first pass of the event loop where condition holds: inside one of a tick's yields.
class OnceWhen : public QObject
{
public:
    OnceWhen(std::function<bool()> condition, std::function<void()> action);

    bool done = false;

private:
    QTimer timer;
};

/// The three yields of a tick, told apart by what the tick has done by then.
enum class TickYield {
    BeforeLoad,
    InLoad,
    AfterLoad,
};

[[nodiscard]] bool isAt(TickYield yield, const Form1 *show, const platform::MousePointer &pointer);

/// Plain choices for a show window built without a control window.
class StandInChoices : public ShowChoices
{
public:
    [[nodiscard]] QString folder() const override;
    [[nodiscard]] int subFolders() const override;
    [[nodiscard]] int showFileName() const override;
    [[nodiscard]] int showNumber() const override;
    [[nodiscard]] int showHelp() const override;
    [[nodiscard]] QString delayText() const override;
    [[nodiscard]] QScreen *showScreen() const override;
    void showAgain() override;

    QString chosenFolder = QStringLiteral("C:\\");
    int subFolderValue = 0;
    int fileNameValue = 1;
    int numberValue = 1;
    int helpValue = 1;
    QString delay = longDelay;
    int shownAgain = 0;
};

/// A progress report that only records what it is told. onBarValue, when set, runs at every value set.
class StandInProgress : public PreparationProgress
{
public:
    void setPhase(const QString &text) override;
    void setBarVisible(bool visible) override;
    void setBarMinimum(int minimum) override;
    void setBarMaximum(int maximum) override;
    [[nodiscard]] int barMinimum() const override;
    [[nodiscard]] int barValue() const override;
    void setBarValue(int value) override;
    void setCancelEnabled(bool enabled) override;
    void finish() override;

    QString phase;
    bool barVisible = true;
    int minimum = 0;
    int maximum = 100;
    int value = 0;
    bool cancelEnabled = false;
    int finished = 0;
    std::function<void(int)> onBarValue;
};
