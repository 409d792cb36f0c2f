// The running show's input from the Start click on: presses while pictures load, and Escape right after the click.
#include "showBench.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{

// --- presses while pictures load ----------------------------------------------------------------------------

// Watches a show: each paint of the help line, with its colour, and each first paint of a new picture.
class HelpWatch : public QObject
{
public:
    explicit HelpWatch(Form1 *window)
        : show(window)
    {
        show->Label1->installEventFilter(this);
        show->installEventFilter(this);
    }
    [[nodiscard]] bool paused() const
    {
        return show->Label1->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
    }

    double paintedRedAt = 0;
    double paintedWhiteAt = 0;
    std::vector<double> newPictureAt;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == show->Label1) {
            (paused() ? paintedRedAt : paintedWhiteAt) = bench::nowMs();
        } else if (show->imageOnScreen().cacheKey() != shownKey) {
            shownKey = show->imageOnScreen().cacheKey();
            newPictureAt.push_back(bench::nowMs());
        }
        return false;
    }

private:
    Form1 *show;
    qint64 shownKey = 0;
};

void pressSpace(Form1 *window)
{
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(window, &space);
}

bool runFor(double milliseconds, const std::function<bool()> &done)
{
    const double until = bench::nowMs() + milliseconds;
    while (!done() && bench::nowMs() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct Presses {
    std::vector<double> inLoad; ///< from the tick's picture painted to the help line painted red
    std::vector<double> otherwise; ///< from the press to the help line painted red
    int lost = 0;
};

// One Space afterMs from now, at a timer's moment: it runs inside whatever the show is doing, the waits of a
// tick's load too. A press that paused the show is followed by one that resumes it.
void pressOnce(Form1 *window, const HelpWatch &watch, int afterMs, Presses &presses)
{
    bool loading = false;
    double pressedAt = 0;
    QTimer::singleShot(afterMs, window, [&] {
        loading = !window->Timer1->isActive();
        pressedAt = bench::nowMs();
        pressSpace(window);
    });
    runFor(afterMs + 1000, [&] {
        return pressedAt > 0;
    });
    const auto pictureAfterPress = [&] {
        return std::find_if(watch.newPictureAt.begin(), watch.newPictureAt.end(), [&](double at) {
            return at > pressedAt;
        });
    };
    const bool red = runFor(2000, [&] {
        return watch.paintedRedAt > pressedAt && (!loading || pictureAfterPress() != watch.newPictureAt.end());
    });
    if (!red)
        ++presses.lost;
    else if (loading) // the tick's own picture comes in the same pass: the help line turns red with it
        presses.inLoad.push_back(std::abs(watch.paintedRedAt - *pictureAfterPress()));
    else
        presses.otherwise.push_back(watch.paintedRedAt - pressedAt);
    if (!watch.paused())
        return; // the press was lost: the show runs on
    const double resumedAt = bench::nowMs();
    pressSpace(window);
    runFor(2000, [&] {
        return watch.paintedWhiteAt > resumedAt;
    });
}

} // namespace

// Space at random moments of a show at a 0.25 s delay: each press must pause it (the help line painted red), one
// that lands while a picture loads once the tick has switched the timer on again.
int presses(const QString &folder, const QString &label)
{
    Show show(folder);
    show.control.chkShowHelp->setChecked(true);
    Form1 *window = show.start(QStringLiteral("0.25"));
    const HelpWatch watch(window);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pause(50, 700);
    Presses taken;
    for (int i = 0; i < 100; ++i)
        pressOnce(window, watch, pause(random), taken);
    const std::vector<double> &inLoad = taken.inLoad;
    std::fprintf(
        stderr, "%zu presses in a load, %zu otherwise, %d lost\n", inLoad.size(), taken.otherwise.size(), taken.lost);
    bench::printBoundRow(label + QStringLiteral(": presses lost of 100"), taken.lost, "", 0);
    bench::printBoundRow(label + QStringLiteral(": in a load, red to the tick's picture, max"),
        inLoad.empty() ? 0 : *std::max_element(inLoad.begin(), inLoad.end()),
        "ms",
        17);
    bench::printBoundRow(label + QStringLiteral(": otherwise, press to red, 95th pct"),
        bench::percentile(taken.otherwise, 0.95),
        "ms",
        20);
    return 0;
}

namespace
{

// --- Escape right after the Start click ---------------------------------------------------------------------

// Delivers Escape as the window system would: under X a real key press (xdotool) to whatever window has the focus;
// offscreen to Qt's focus window, if any.
class EscapeProbe : public QObject
{
public:
    static constexpr QEvent::Type kind = QEvent::Type(QEvent::User + 2);
    explicit EscapeProbe(bool pressedByX)
        : byX(pressedByX)
    {
    }
    bool delivered = false;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != kind)
            return QObject::event(event);
        QWindow *target = byX ? nullptr : QGuiApplication::focusWindow();
        if (target) { // its widget window hands it to the focus widget
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            QCoreApplication::sendEvent(target, &escape);
        }
        delivered = true;
        return true;
    }

private:
    bool byX;
};

} // namespace

int escapeAfterStart(const QString &folder, const QString &label)
{
    Show show(folder);
    const bool x11 = QGuiApplication::platformName() == u"xcb";
    constexpr int tries = 20;
    int ended = 0;
    for (int i = 0; i < tries; ++i) {
        const int after = i * 300 / (tries - 1); // 0 to 300 ms after the click
        show.choose(QStringLiteral("0.25"));
        QCoreApplication::processEvents(); // what the choice set off, before the click
        EscapeProbe probe(x11);
        std::thread presser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(after));
            if (x11 && std::system("xdotool key Escape") != 0)
                std::fprintf(stderr, "xdotool failed\n");
            QCoreApplication::postEvent(&probe, new QEvent(EscapeProbe::kind)); // under X it only wakes the loop
        });
        show.click(true);
        runEventsUntil([&] {
            return probe.delivered;
        });
        presser.join();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200); // the key's way through the X server
        Form1 *window = show.control.showWindow();
        const bool stopped = (!window || window->isUnloaded()) && show.control.isVisible();
        std::fprintf(stderr, "Escape %d ms after the click: %s\n", after, stopped ? "stopped" : "ran on");
        ended += stopped;
        if (window && !window->isUnloaded())
            window->Form_DblClick();
        show.control.show();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    bench::printBoundRow(
        label + QStringLiteral(": Escape 0-300 ms after Start, shows run on of 20"), tries - ended, "", 0);
    return 0;
}
