// The walk of a folder tree and the listing of its pictures, as a show's preparation does them (one read scope, the
// progress window shown with its phase texts, its bar moved per folder through the window's own interface and
// repainted when the event loop runs), against find.
#include "benchSupport.h"

#include "catalogue/Form2.h"
#include "catalogue/modFileNames.h"
#include "catalogue/modSubDirectories.h"
#include "catalogue/pictureList.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <memory>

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
    const QString root = fixture.programPath(QFile::encodeName(tree.absoluteFilePath())) + u'\\';
    auto folders = std::make_unique<modSubDirectories::FolderWalk>();
    auto pictures = std::make_unique<pictureList::PictureArray>();
    Form2 progress(fixture.services);
    progress.show();
    QCoreApplication::processEvents();

    // Processor time as well as wall time: on a busy machine it tells our own cost apart from waiting for a core.
    const auto cpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    std::vector<double> cpu;
    int listed = 0;
    const auto oursOnce = [&] {
        const double start = bench::nowMs();
        const double cpuStart = cpuMs();
        const platform::FileSystem::ReadScope scope(fixture.fileSystem, fixture.yield);
        progress.setPhase(QStringLiteral("Please Wait\r\nGetting Directories"));
        progress.setBarVisible(false);
        fixture.services.yield();
        const std::int32_t total = modSubDirectories::getSubDirectories(fixture.services, *folders, root);
        progress.setBarVisible(true);
        progress.setPhase(QStringLiteral("Please Wait\r\nLoading Images..."));
        progress.setBarMaximum(total);
        progress.setBarValue(0);
        fixture.services.yield();
        listed = 0;
        for (std::int32_t i = 0; i < total; ++i) {
            QString folder = folders->folderList[i];
            modFileNames::setTrailingBackslash(folder, QStringLiteral("\\"));
            progress.setBarValue(progress.barValue() + 1);
            fixture.services.yield();
            fixture.services.yield();
            // Every folder is listed in full, as find lists them all; the show's limit of 2000 would stop early.
            std::int32_t count = 0;
            pictureList::listPictures(fixture.fileSystem, folder, *pictures, count);
            listed += count;
        }
        cpu.push_back(cpuMs() - cpuStart);
        return bench::nowMs() - start;
    };
    const auto referenceOnce = [&] {
        return bench::runMs({"find", tree.absoluteFilePath(), "-iname", "*.jpg"});
    };
    oursOnce();
    referenceOnce();
    if (folders->folderCount != 1001 || listed != 20000)
        std::fprintf(stderr, "unexpected tree: %d folders, %d pictures\n", folders->folderCount, listed);
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int i = 0; i < bench::repetitions(); ++i) {
        ours.push_back(oursOnce());
        theirs.push_back(referenceOnce());
    }
    std::fprintf(stderr, "catalogue: %.1f ms of processor time (median)\n", bench::median(cpu));
    bench::printRow(QStringLiteral("catalogue: walk + listing, 1000 folders"),
        bench::median(ours),
        bench::median(theirs),
        "ms",
        1.2);
    return 0;
}
