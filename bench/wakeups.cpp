// How often the program wakes while it waits for the user: the control window 10 s after the last input, and a paused
// show, each counted over 10 s as context switches of every thread of the process, read from /proc.
#include "benchSupport.h"

#include "control/FolderList.h"
#include "control/frmMain.h"
#include "platform/session/TextCursorRest.h"
#include "show/Form1.h"
#include "startup/setUpApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace
{

// Voluntary and involuntary context switches of every thread of this process so far.
qint64 contextSwitches()
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

// A precise timer: a coarse one may end up to 5 % early, before what the program does at 10 s has happened.
void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The cursor's rest runs on a coarse timer, up to 5 % late: waits for the rest itself, then for the box's last
// repaint to reach the screen (under X the server answers the drawing with an event of its own).
void waitForTheCursorsRest()
{
    const auto *rest = qApp->findChild<platform::TextCursorRest *>(QString(), Qt::FindDirectChildrenOnly);
    if (!rest) {
        std::fprintf(stderr, "the program's set-up made no text cursor rest\n");
        std::exit(2);
    }
    while (!rest->isResting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    runEventsFor(500);
}

// Wakeups a second over ten seconds of the event loop left to itself. The timer that ends the ten seconds wakes the
// user-interface thread once: that wakeup is the measurement's, not the program's.
double wakeupsPerSecond()
{
    constexpr int seconds = 10;
    const qint64 before = contextSwitches();
    runEventsFor(seconds * 1000);
    const qint64 ownWakeup = 1;
    return double(std::max<qint64>(contextSwitches() - before - ownWakeup, 0)) / seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    startup::setUpApplication(); // the program's own, the text cursor's rest included
    const QFileInfo folder(app.arguments()[1]);
    bench::Services fixture(QFile::encodeName(folder.absolutePath()));
    frmMain control(fixture.services);
    control.Form_Load();
    control.Text1->setFocus();
    control.activateWindow();
    waitForTheCursorsRest();
    bench::printBoundRow(
        QStringLiteral("idle: control window, wakeups a second after 10 s idle"), wakeupsPerSecond(), "/s", 0);

    control.Dir1->setPath(fixture.programPath(QFile::encodeName(folder.absoluteFilePath())));
    control.chkSubDirs->setChecked(false);
    control.Text1->setText(QStringLiteral("1"));
    control.cmdBegin_Click();
    Form1 *show = control.showWindow();
    if (!show || show->picCount < 1) {
        std::fprintf(stderr, "the show did not start\n");
        return 2;
    }
    show->Form_Click(); // paused
    // The pointer hides, the next picture is read ahead, and Qt's pixmap cache lets go of what the start drew.
    runEventsFor(int(std::chrono::milliseconds(platform::TextCursorRest::restAfter).count()) + 500);
    bench::printBoundRow(QStringLiteral("idle: paused show, wakeups a second"), wakeupsPerSecond(), "/s", 0);
    show->Form_DblClick();
    return 0;
}
