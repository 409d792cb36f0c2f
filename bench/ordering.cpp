// The show's selection sort of 2000 paths with its yields, in a running application, against the same sort
// without any yield; and how soon a cancel posted during the sort is seen.
#include "benchSupport.h"
#include "pathNames.h"

#include "catalogue/Form2.h"
#include "catalogue/showPreparation.h"
#include "control/frmMain.h"
#include "show/Form1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{

pictureList::PictureArray makePaths(unsigned seed)
{
    std::mt19937 random(seed);
    pictureList::PictureArray paths;
    for (int i = 0; i < pictureList::pictureLimit; ++i)
        paths[i] = bench::realisticPath(random);
    return paths;
}

// The progress window as the sort meets it in the program, where it has been on screen since the listing began: shown,
// exposed and painted once, so its first paint is not counted as the sort's.
void showPainted(QWidget &window)
{
    window.show();
    const QDeadlineTimer deadline(5000);
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// The reference: keys computed once, exchanged with their entries, nothing else.
void plainSelectionSort(pictureList::PictureArray &paths, std::int32_t size)
{
    const QCollator collator = showPreparation::pathCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(std::size_t(size));
    for (std::int32_t k = 0; k < size; ++k)
        keys.push_back(collator.sortKey(paths[k]));
    for (std::int32_t i = 0; i < size - 1; ++i) {
        std::int32_t m = i;
        for (std::int32_t j = i + 1; j < size; ++j) {
            if (keys[j].compare(keys[m]) < 0)
                m = j;
        }
        std::swap(paths[m], paths[i]);
        std::swap(keys[m], keys[i]);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    bench::Services fixture(QFile::encodeName(QDir::tempPath()));
    const pictureList::PictureArray unsorted = makePaths(7);
    const std::int32_t size = pictureList::pictureLimit;

    const auto oursOnce = [&] {
        frmMain control(fixture.services);
        Form2 progress(fixture.services);
        showPainted(progress);
        Form1 show(fixture.services, control, progress);
        show.pictures = unsorted;
        fixture.services.flags.cancelRequested = false;
        const double start = bench::nowMs();
        show.arraySelectSortPic(show.pictures, size);
        return bench::nowMs() - start;
    };
    const auto referenceOnce = [&] {
        pictureList::PictureArray paths = unsorted;
        const double start = bench::nowMs();
        plainSelectionSort(paths, size);
        return bench::nowMs() - start;
    };
    // An Escape on the progress window a while into the sort: the time until the sort has given up.
    const auto cancelOnce = [&](double afterMs) {
        frmMain control(fixture.services);
        Form2 progress(fixture.services);
        showPainted(progress);
        Form1 show(fixture.services, control, progress);
        show.pictures = unsorted;
        fixture.services.flags.cancelRequested = false;
        std::atomic<double> postedAt{0};
        std::thread poster([&] {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(afterMs));
            postedAt = bench::nowMs();
            QCoreApplication::postEvent(&progress, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
        show.arraySelectSortPic(show.pictures, size);
        const double end = bench::nowMs();
        poster.join();
        if (!fixture.services.flags.cancelRequested) {
            std::fprintf(stderr, "the sort ended before the cancel was posted\n");
            return 1e9;
        }
        return end - postedAt.load();
    };

    { // the first key event makes the keyboard device, which must belong to this thread
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    }
    const double sortTime = oursOnce();
    referenceOnce();
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> cancels;
    for (int i = 0; i < bench::repetitions(); ++i) {
        ours.push_back(oursOnce());
        theirs.push_back(referenceOnce());
        cancels.push_back(cancelOnce(sortTime * (0.1 + 0.06 * (i % 7))));
    }
    bench::printRow(QStringLiteral("ordering: sort 2000 paths"), bench::median(ours), bench::median(theirs), "ms", 1.5);
    bench::printBoundRow(
        QStringLiteral("ordering: cancel seen (max)"), *std::max_element(cancels.begin(), cancels.end()), "ms", 50);
    return 0;
}
