// The walk of a folder tree and the listing of its pictures, against find giving the same pictures: as a show's
// preparation does them (one read scope, the progress window shown with its phase texts and its bar moved per
// folder), with the disk caches kept or dropped before every run; and from the Start click to the list.
#include "benchSupport.h"

#include "catalogue/Form2.h"
#include "catalogue/modFileNames.h"
#include "catalogue/modSubDirectories.h"
#include "catalogue/pictureList.h"
#include "control/FolderList.h"
#include "control/frmMain.h"
#include "show/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace
{

// find's test for the files the listing takes: plain files whose names end in jpg, gif or bmp, in any case.
QStringList findPictures(const QString &tree)
{
    return {"find", tree, "-type", "f", "(", "-iname", "*jpg", "-o", "-iname", "*gif", "-o", "-iname", "*bmp", ")"};
}

int findCount(const QString &tree)
{
    QProcess find;
    const QStringList arguments = findPictures(tree);
    find.start(arguments.front(), arguments.mid(1));
    find.waitForFinished(-1);
    return int(find.readAllStandardOutput().count('\n'));
}

// Writes the file systems' dirty data and drops their page, inode and name caches, as after a fresh boot; false
// when this process may not (only root may).
bool dropCaches()
{
    sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The walk and the listing of every folder, as a show's preparation runs them but for the limit of 2000 pictures
// (find lists them all). Returns the pictures listed.
int walkAndList(bench::Services &fixture,
    Form2 &progress,
    modSubDirectories::FolderWalk &folders,
    pictureList::PictureArray &pictures,
    const QString &root)
{
    const platform::FileSystem::ReadScope scope(fixture.fileSystem, fixture.yield);
    progress.setPhase(QStringLiteral("Please Wait\r\nGetting Directories"));
    progress.setBarVisible(false);
    fixture.services.yield();
    const std::int32_t total = modSubDirectories::getSubDirectories(fixture.services, folders, root);
    progress.setBarVisible(true);
    progress.setPhase(QStringLiteral("Please Wait\r\nLoading Images..."));
    progress.setBarMaximum(total);
    progress.setBarValue(0);
    fixture.services.yield();
    int listed = 0;
    for (std::int32_t i = 0; i < total; ++i) {
        QString folder = folders.folderList[i];
        modFileNames::setTrailingBackslash(folder, QStringLiteral("\\"));
        progress.setBarValue(progress.barValue() + 1);
        fixture.services.yield();
        fixture.services.yield();
        std::int32_t count = 0;
        pictureList::listPictures(fixture.fileSystem, folder, pictures, count);
        listed += count;
    }
    return listed;
}

int catalogueRow(const QFileInfo &tree, bool cold)
{
    bench::Services fixture(QFile::encodeName(tree.absolutePath()));
    const QString root = fixture.programPath(QFile::encodeName(tree.absoluteFilePath())) + u'\\';
    auto folders = std::make_unique<modSubDirectories::FolderWalk>();
    auto pictures = std::make_unique<pictureList::PictureArray>();
    Form2 progress(fixture.services);
    progress.show();
    QCoreApplication::processEvents();
    if (cold && !dropCaches()) {
        std::fprintf(stderr, "catalogue: the caches cannot be dropped (not root): no cold row\n");
        return 0;
    }

    // Processor time as well as wall time: on a busy machine it tells our own cost apart from waiting for a core
    // (or, with cold caches, for the disk).
    std::vector<double> cpu;
    int listed = 0;
    const auto oursOnce = [&] {
        if (cold)
            dropCaches();
        const double start = bench::nowMs();
        const double cpuStart = cpuMs();
        listed = walkAndList(fixture, progress, *folders, *pictures, root);
        cpu.push_back(cpuMs() - cpuStart);
        return bench::nowMs() - start;
    };
    const auto referenceOnce = [&] {
        if (cold)
            dropCaches();
        return bench::runMs(findPictures(tree.absoluteFilePath()));
    };
    oursOnce();
    referenceOnce();
    const int found = findCount(tree.absoluteFilePath());
    if (folders->folderCount != 1001 || listed != found)
        std::fprintf(
            stderr, "catalogue: %d folders, %d pictures listed, find %d\n", folders->folderCount, listed, found);
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int i = 0; i < bench::repetitions(); ++i) {
        ours.push_back(oursOnce());
        theirs.push_back(referenceOnce());
    }
    std::fprintf(stderr, "catalogue%s: %.1f ms of processor time (median)\n", cold ? " cold" : "", bench::median(cpu));
    bench::printRow(QStringLiteral("catalogue: walk + listing, 1000 folders%1").arg(cold ? " (cold)" : ""),
        bench::median(ours),
        bench::median(theirs),
        "ms",
        1.2);
    return 0;
}

// Marks the moment a show's listing ends: the bar of its progress window goes back to 0 for the ordering, having
// counted the folders.
class ListingEnd : public QObject
{
public:
    double at = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *progress = qobject_cast<Form2 *>(watched); progress && event->type() == QEvent::Show) {
            at = 0;
            counted = false;
            connect(progress->progressBar1, &QProgressBar::valueChanged, this, [this](int value) {
                if (value > 0)
                    counted = true;
                else if (counted && at == 0)
                    at = bench::nowMs();
            });
        }
        return false;
    }

private:
    bool counted = false;
};

// From the Start click to the list, with subfolders on over the tree, above the same Start over its root alone.
int startRow(const QFileInfo &tree, bool cold)
{
    bench::Services fixture(QFile::encodeName(tree.absolutePath()));
    frmMain control(fixture.services);
    control.Form_Load();
    ListingEnd listingEnd;
    qApp->installEventFilter(&listingEnd);
    const QString root = fixture.programPath(QFile::encodeName(tree.absoluteFilePath()));
    if (cold && !dropCaches()) {
        std::fprintf(stderr, "catalogue: the caches cannot be dropped (not root): no cold row\n");
        return 0;
    }
    int picCount = 0;
    const auto startOnce = [&](bool subfolders) {
        control.Dir1->setPath(root);
        control.chkSubDirs->setChecked(subfolders);
        control.chkRandom->setChecked(false);
        control.Text1->setText(QStringLiteral("1000"));
        QCoreApplication::processEvents();
        if (cold)
            dropCaches();
        const double start = bench::nowMs();
        control.cmdBegin_Click();
        const double listed = listingEnd.at - start;
        Form1 *show = control.showWindow();
        picCount = show ? show->picCount : -1;
        if (show && !show->isUnloaded())
            show->Form_DblClick();
        control.show();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        return listed;
    };
    const auto referenceOnce = [&] {
        if (cold)
            dropCaches();
        QStringList find = findPictures(tree.absoluteFilePath());
        for (QString &a : find)
            a = u'\'' + a + u'\'';
        return bench::runMs({"sh", "-c", find.join(u' ') + QStringLiteral(" | sort")});
    };
    startOnce(true);
    if (const int found = findCount(tree.absoluteFilePath()); picCount != found)
        std::fprintf(stderr, "start: %d pictures listed, find %d\n", picCount, found);
    startOnce(false);
    referenceOnce();
    std::vector<double> all;
    std::vector<double> one;
    std::vector<double> theirs;
    for (int i = 0; i < bench::repetitions(); ++i) {
        all.push_back(startOnce(true));
        one.push_back(startOnce(false));
        theirs.push_back(referenceOnce());
    }
    std::fprintf(stderr,
        "start%s: %.1f ms to the list over 1000 folders, %.1f ms over the root alone (medians)\n",
        cold ? " cold" : "",
        bench::median(all),
        bench::median(one));
    bench::printRow(QStringLiteral("catalogue: Start to list, 1000 folders above one%1").arg(cold ? " (cold)" : ""),
        bench::median(all) - bench::median(one),
        bench::median(theirs),
        "ms",
        1.2);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList modes = args.mid(2);
    const bool known = std::all_of(modes.begin(), modes.end(), [](const QString &m) {
        return m == u"cold" || m == u"start";
    });
    if (args.size() < 2 || !known) {
        std::fprintf(stderr, "usage: %s TREE [start] [cold]\n", argv[0]);
        return 1;
    }
    const QFileInfo tree(args[1]);
    const bool cold = modes.contains(u"cold");
    return modes.contains(u"start") ? startRow(tree, cold) : catalogueRow(tree, cold);
}
