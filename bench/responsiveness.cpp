// How long a posted key event waits for its handler in each long phase: while a show is prepared (the walk of the
// 1000-folder tree, the listing of its pictures and the sort of the 2000 taken, all run by the control window's
// Begin button; then the listing of one folder of 50,000 entries), and while the jump box's Enter counts the
// pictures of a folder of 100,000 files.
#include "benchSupport.h"

#include "catalogue/Form2.h"
#include "control/FolderList.h"
#include "control/frmMain.h"
#include "show/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace
{

// Takes the probe keys; each handled one gives a wait, filed under the phase the progress window shows.
class Probe : public QWidget
{
public:
    explicit Probe(frmMain &owner)
        : control(owner)
    {
    }

    void posted(double at)
    {
        const std::lock_guard lock(mutex);
        postedAt.push_back(at);
    }

    std::map<QString, std::vector<double>> waits;
    /// Filed under this phase, when set, whatever the progress window shows.
    QString fixedPhase;
    /// The name of the listing phase of the preparation under way.
    QString listingPhase = QStringLiteral("listing");

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QWidget::event(event);
        const double now = bench::nowMs();
        double at = now;
        {
            const std::lock_guard lock(mutex);
            if (!postedAt.empty()) {
                at = postedAt.front();
                postedAt.pop_front();
            }
        }
        waits[phase()].push_back(now - at);
        return true;
    }

private:
    QString phase() const
    {
        if (!fixedPhase.isEmpty())
            return fixedPhase;
        const Form2 *progress = control.progressWindow();
        if (!progress || !progress->isVisible())
            return QStringLiteral("other");
        const QString text = progress->Label1->text();
        if (text.contains(QStringLiteral("Getting Directories")))
            return QStringLiteral("walk");
        if (text.contains(QStringLiteral("Loading Images")))
            return listingPhase;
        if (text.contains(QStringLiteral("Sorting")))
            return QStringLiteral("sort");
        return QStringLiteral("other");
    }

    frmMain &control;
    std::mutex mutex;
    std::deque<double> postedAt;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: %s TREE LISTED_FOLDER COUNTED_FOLDER (all in one folder)\n", argv[0]);
        return 1;
    }
    const QFileInfo tree(args[1]);
    bench::Services fixture(QFile::encodeName(tree.absolutePath()));
    const auto programPath = [&](const QString &path) {
        return fixture.programPath(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    };
    const QString listed = programPath(args[2]);
    const QString counted = programPath(args[3]);
    const QString listedPhase =
        QStringLiteral("listing of %1 entries").arg(QDir(args[2]).entryList(QDir::Files).size());
    const QString countedPhase = QStringLiteral("census of %1 files").arg(QDir(args[3]).entryList(QDir::Files).size());
    frmMain control(fixture.services);
    control.Form_Load();
    control.Text1->setText(QStringLiteral("1000"));
    Probe probe(control);
    { // the first key event makes the keyboard device, which must belong to this thread
        QKeyEvent first(QEvent::KeyPress, Qt::Key_F13, Qt::NoModifier);
    }

    // Runs one job while another thread posts probe keys every 1 to 3 ms.
    const auto probed = [&](int run, const std::function<void()> &job) {
        std::atomic<bool> running{true};
        std::thread poster([&] {
            std::mt19937 random{unsigned(run)};
            while (running) {
                std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 2000));
                probe.posted(bench::nowMs());
                QCoreApplication::postEvent(&probe, new QKeyEvent(QEvent::KeyPress, Qt::Key_F13, Qt::NoModifier));
            }
        });
        job();
        running = false;
        poster.join();
        QCoreApplication::processEvents();
    };
    const auto prepare = [&](int run, const QString &folder, bool subfolders, const QString &listingPhase) {
        control.Dir1->setPath(folder);
        control.chkSubDirs->setChecked(subfolders);
        probe.listingPhase = listingPhase;
        probed(run, [&] {
            control.cmdBegin_Click();
        });
        // The show stops as the user stops it, and the screen settles before the next measurement: the first
        // paint of a full-screen show window belongs to no phase.
        if (Form1 *show = control.showWindow(); show && !show->isUnloaded())
            show->Form_DblClick();
        control.show();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    };
    for (int run = 0; run < bench::repetitions(); ++run) {
        prepare(run, programPath(args[1]), true, QStringLiteral("listing"));
        prepare(run, listed, false, listedPhase);
        control.Dir1->setPath(programPath(tree.absolutePath()));
        control.txtJump->setFocus();
        control.txtJump->setText(counted);
        probe.fixedPhase = countedPhase;
        probed(run, [&] {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(control.txtJump, &enter);
        });
        probe.fixedPhase.clear();
    }
    for (const QString &phase :
        {QStringLiteral("walk"), QStringLiteral("listing"), listedPhase, countedPhase, QStringLiteral("sort")}) {
        const std::vector<double> &waits = probe.waits[phase];
        std::fprintf(stderr, "%s: %zu events\n", qPrintable(phase), waits.size());
        if (waits.empty()) {
            // A phase shorter than the probes' spacing may hold no yield: its probes wait into the next phase
            // and are counted there, where they are handled.
            std::printf(
                "responsiveness: %s, 95th pct\tno probe handled in it\t-\t-\t<= 20 ms\tinfo\n", qPrintable(phase));
            continue;
        }
        bench::printBoundRow(
            QStringLiteral("responsiveness: %1, 95th pct").arg(phase), bench::percentile(waits, 0.95), "ms", 20);
    }
    return 0;
}
