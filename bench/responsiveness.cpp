// How long a posted key event waits for its handler while a show is prepared: the walk of the 1000-folder tree,
// the listing of its pictures and the sort of the 2000 taken, all run by the control window's Begin button.
#include "benchSupport.h"

#include "catalogue/Form2.h"
#include "control/FolderList.h"
#include "control/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <atomic>
#include <cstdio>
#include <deque>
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
        const Form2 *progress = control.progressWindow();
        if (!progress || !progress->isVisible())
            return QStringLiteral("other");
        const QString text = progress->Label1->text();
        if (text.contains(QStringLiteral("Getting Directories")))
            return QStringLiteral("walk");
        if (text.contains(QStringLiteral("Loading Images")))
            return QStringLiteral("listing");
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
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s TREE\n", argv[0]);
        return 1;
    }
    const QFileInfo tree(args[1]);
    bench::Services fixture(QFile::encodeName(tree.absolutePath()));
    frmMain control(fixture.services);
    control.Form_Load();
    control.Dir1->setPath(fixture.programPath(QFile::encodeName(tree.absoluteFilePath())));
    control.chkSubDirs->setChecked(true);
    control.Text1->setText(QStringLiteral("1000"));
    Probe probe(control);
    { // the first key event makes the keyboard device, which must belong to this thread
        QKeyEvent first(QEvent::KeyPress, Qt::Key_F13, Qt::NoModifier);
    }

    for (int run = 0; run < bench::repetitions(); ++run) {
        std::atomic<bool> preparing{true};
        std::thread poster([&] {
            std::mt19937 random{unsigned(run)};
            while (preparing) {
                std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 2000));
                probe.posted(bench::nowMs());
                QCoreApplication::postEvent(&probe, new QKeyEvent(QEvent::KeyPress, Qt::Key_F13, Qt::NoModifier));
            }
        });
        control.cmdBegin_Click();
        preparing = false;
        poster.join();
        QCoreApplication::processEvents();
        control.show();
    }
    for (const char *phase : {"walk", "listing", "sort"}) {
        const std::vector<double> &waits = probe.waits[QString::fromLatin1(phase)];
        std::fprintf(stderr, "%s: %zu events\n", phase, waits.size());
        bench::printBoundRow(QStringLiteral("responsiveness: %1, 95th pct").arg(QString::fromLatin1(phase)),
            bench::percentile(waits, 0.95),
            "ms",
            20);
    }
    return 0;
}
