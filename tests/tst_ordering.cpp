// The order of a show's pictures: the next position, and the sort of the list under the progress window.
#include "catalogue/Form2.h"
#include "catalogue/showPreparation.h"
#include "platform/session/MousePointer.h"
#include "show/Form1.h"
#include "show/pictureOrder.h"
#include "support/ShowFixture.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>

namespace
{

using platform::Pointer;

struct SortRun {
    bool finished = false;
    int comparisons = 0;
    int exchanges = 0;
    QList<int> passes;
};

// The selection sort over numbers, counting what it does; keepGoing(comparisons so far) runs after each comparison.
SortRun sortCounting(QList<int> &values, const std::function<bool(int)> &keepGoing)
{
    SortRun run;
    run.finished = showPreparation::selectionSort(
        std::int32_t(values.size()),
        [&](std::int32_t a, std::int32_t b) {
            return values[a] < values[b];
        },
        [&](std::int32_t a, std::int32_t b) {
            ++run.exchanges;
            std::swap(values[a], values[b]);
        },
        [&] {
            return keepGoing(++run.comparisons);
        },
        [&](std::int32_t done) {
            run.passes << done;
        });
    return run;
}

// count paths in reverse order of their names 001.jpg to count.jpg.
pictureList::PictureArray reversedPaths(std::int32_t count)
{
    pictureList::PictureArray pictures;
    for (std::int32_t i = 0; i < count; ++i)
        pictures[i] = QStringLiteral("C:\\P\\%1.jpg").arg(count - i, 3, 10, QLatin1Char('0'));
    return pictures;
}

} // namespace

class tst_ordering : public QObject
{
    Q_OBJECT

private slots:
    void nextAtRandom_data();
    void nextAtRandom();
    void sortOrder_data();
    void sortOrder();
    void positionKnownBeforeTheSort_data();
    void positionKnownBeforeTheSort();
    void sortOfFewEntriesComparesNothing_data();
    void sortOfFewEntriesComparesNothing();
    void cancelDuringSortReturnsToControlWindow();
    void selectionSortCounts_data();
    void selectionSortCounts();
    void selectionSortStopsAtOnce_data();
    void selectionSortStopsAtOnce();
    void cancelSeenAtTheNextComparison_data();
    void cancelSeenAtTheNextComparison();
    void barDrawnOnlyWhenTheEventLoopRuns();
};

void tst_ordering::nextAtRandom_data()
{
    QTest::addColumn<int>("picCount");
    QTest::addColumn<int>("lastRandom");
    QTest::addColumn<QList<float>>("draws");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("drawsUsed");

    QTest::newRow("first pick") << 3 << -1 << QList<float>{0.5f, 0.9f} << 1 << 1;
    QTest::newRow("repeat drawn again") << 3 << 1 << QList<float>{0.5f, 0.9f} << 2 << 2;
    QTest::newRow("second repeat kept") << 3 << 1 << QList<float>{0.4f, 0.6f, 0.0f} << 1 << 2;
    QTest::newRow("one picture") << 1 << 0 << QList<float>{0.3f, 0.7f, 0.5f} << 0 << 2;
    QTest::newRow("largest draw stays inside") << 2000 << -1 << QList<float>{0.99999997f} << 1999 << 1;
    QTest::newRow("smallest draw") << 2000 << 5 << QList<float>{0.0f} << 0 << 1;
}

void tst_ordering::nextAtRandom()
{
    QFETCH(int, picCount);
    QFETCH(int, lastRandom);
    QFETCH(QList<float>, draws);
    QFETCH(int, expected);
    QFETCH(int, drawsUsed);

    ScriptedRandom random;
    random.values = draws;
    std::int32_t picIndex = 77;
    auto lastRandomIndex = std::int16_t(lastRandom);
    pictureOrder::nextAtRandom(picIndex, lastRandomIndex, picCount, random);
    QCOMPARE(picIndex, expected);
    QCOMPARE(lastRandomIndex, expected);
    QCOMPARE(int(draws.size() - random.values.size()), drawsUsed);
}

void tst_ordering::sortOrder_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("expected");

    const QString e = QStringLiteral("C:\\P\\e.jpg");
    const QString eAcute = QStringLiteral("C:\\P\\\u00e9.jpg");
    const QString f = QStringLiteral("C:\\P\\f.jpg");
    // The C locale, as under a bare environment, and a locale with a language of its own.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        const QByteArray name = locale.name().toLatin1();
        QTest::addRow("%s: case blind", name.constData())
            << locale << QStringList{"C:\\P\\b.jpg", "C:\\P\\A.gif", "C:\\P\\c.bmp"}
            << QStringList{"C:\\P\\A.gif", "C:\\P\\b.jpg", "C:\\P\\c.bmp"};
        QTest::addRow("%s: not by character code", name.constData())
            << locale << QStringList{"C:\\P\\Z.jpg", "C:\\P\\a.jpg"} << QStringList{"C:\\P\\a.jpg", "C:\\P\\Z.jpg"};
        QTest::addRow("%s: accent beside its letter", name.constData())
            << locale << QStringList{f, eAcute, e} << QStringList{e, eAcute, f};
        QTest::addRow("%s: already in order", name.constData())
            << locale << QStringList{"C:\\P\\a.jpg", "C:\\P\\B.jpg", "C:\\Q\\a.jpg", "D:\\a.jpg"}
            << QStringList{"C:\\P\\a.jpg", "C:\\P\\B.jpg", "C:\\Q\\a.jpg", "D:\\a.jpg"};
        QTest::addRow("%s: reversed", name.constData())
            << locale << QStringList{"C:\\e.jpg", "C:\\D.jpg", "C:\\c.jpg", "C:\\B.jpg", "C:\\a.jpg"}
            << QStringList{"C:\\a.jpg", "C:\\B.jpg", "C:\\c.jpg", "C:\\D.jpg", "C:\\e.jpg"};
    }
}

void tst_ordering::positionKnownBeforeTheSort_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("exactUpTo");

    QTest::newRow("one") << QStringList{R"(C:\P\a.jpg)"} << 1;
    QTest::newRow("reversed") << QStringList{R"(C:\e.jpg)", R"(C:\D.jpg)", R"(C:\c.jpg)", R"(C:\B.jpg)", R"(C:\a.jpg)"}
                              << 5;
    QTest::newRow("folders and case")
        << QStringList{R"(D:\a.jpg)", R"(C:\Q\a.jpg)", R"(C:\P\B.jpg)", R"(C:\P\a.jpg)", R"(C:\P\c.gif)"} << 5;
    // Names equal but for their case: the sort's first pass takes the first of them; later positions may differ.
    QTest::newRow("equal but for case, smallest")
        << QStringList{R"(C:\P\b.jpg)", R"(C:\P\A.jpg)", R"(C:\P\a.jpg)"} << 1;
    QTest::newRow("equal but for case, not the smallest")
        << QStringList{R"(C:\P\B.jpg)", R"(C:\P\a.jpg)", R"(C:\P\b.jpg)"} << 1;
}

// The entry the sort will put at a position, told before the sort: so that the show's first picture can be
// decoded meanwhile.
void tst_ordering::positionKnownBeforeTheSort()
{
    QFETCH(QStringList, paths);
    QFETCH(int, exactUpTo);

    TestServices t;
    StandInProgress progress;
    pictureList::PictureArray pictures;
    for (qsizetype i = 0; i < paths.size(); ++i)
        pictures[i] = paths[i];
    const auto count = std::int32_t(paths.size());
    const showPreparation::SortKeys keys = showPreparation::sortKeys(pictures, count);
    QStringList predicted;
    for (std::int32_t position = 0; position < exactUpTo; ++position)
        predicted << pictures[showPreparation::positionBeforeOrdering(keys, position)];
    QCOMPARE(showPreparation::positionBeforeOrdering(keys, count), -1);
    QCOMPARE(showPreparation::positionBeforeOrdering(keys, -1), -1);

    // The ordering takes the keys made for the prediction.
    QCOMPARE(
        showPreparation::orderPictures(t.services, progress, pictures, count, keys), showPreparation::Outcome::Ready);
    QStringList sorted;
    for (std::int32_t position = 0; position < exactUpTo; ++position)
        sorted << pictures[position];
    QCOMPARE(predicted, sorted);
}

void tst_ordering::sortOrder()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, expected);

    const QLocale previous;
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(previous);
    });

    TestServices t;
    StandInChoices choices;
    StandInProgress progress;
    Form1 show(t.services, choices, progress);
    for (qsizetype i = 0; i < paths.size(); ++i)
        show.pictures[i] = paths[i];
    const auto count = std::int32_t(paths.size());
    show.arraySelectSortPic(show.pictures, count);

    QStringList sorted;
    for (qsizetype i = 0; i < paths.size(); ++i)
        sorted << show.pictures[i];
    QCOMPARE(sorted, expected);
    QCOMPARE(progress.phase, QStringLiteral("Please Wait\r\nSorting Pictures..."));
    QCOMPARE(progress.maximum, count - 1);
    QCOMPARE(progress.value, count - 1);
    QVERIFY(progress.cancelEnabled);
    QVERIFY(!show.isUnloaded());
}

void tst_ordering::sortOfFewEntriesComparesNothing_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("stopped");

    // The cancel flag is read only after a comparison: with fewer than two entries there is none.
    QTest::newRow("none") << 0 << false;
    QTest::newRow("one") << 1 << false;
    QTest::newRow("two") << 2 << true;
}

void tst_ordering::sortOfFewEntriesComparesNothing()
{
    QFETCH(int, count);
    QFETCH(bool, stopped);

    TestServices t;
    StandInChoices choices;
    StandInProgress progress;
    Form1 show(t.services, choices, progress);
    show.pictures[0] = QStringLiteral("C:\\b.jpg");
    show.pictures[1] = QStringLiteral("C:\\a.jpg");
    t.services.flags.cancelRequested = true;
    const std::int32_t size = count;
    show.arraySelectSortPic(show.pictures, size);
    QCOMPARE(show.isUnloaded(), stopped);
    QCOMPARE(choices.shownAgain, stopped ? 1 : 0);
}

void tst_ordering::cancelDuringSortReturnsToControlWindow()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    for (const char *name : {"c.jpg", "a.jpg", "b.jpg", "d.jpg"})
        QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\") + QLatin1String(name), QSize(20, 20)));
    const OnceWhen cancel(
        [&] {
            const Form2 *progress = f.w.progressWindow();
            return progress && progress->Label1->text().contains(QStringLiteral("Sorting"));
        },
        [&] {
            f.t.services.flags.cancelRequested = true;
        });
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));

    QVERIFY(cancel.done);
    QVERIFY(show->isUnloaded());
    QVERIFY(!show->isVisible());
    QVERIFY(!show->Timer1->isActive());
    QVERIFY(!f.w.progressWindow()->isVisible());
    QVERIFY(f.w.isVisible());
    QVERIFY(f.t.messageBoxes.messages.isEmpty());
    QCOMPARE(f.t.screenSaver.inhibits, 0);
    QCOMPARE(f.t.mousePointer.current(), Pointer::Default);
}

void tst_ordering::selectionSortCounts_data()
{
    QTest::addColumn<QList<int>>("values");

    QTest::newRow("none") << QList<int>{};
    QTest::newRow("one") << QList<int>{7};
    QTest::newRow("two reversed") << QList<int>{2, 1};
    QTest::newRow("already in order") << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("reversed") << QList<int>{6, 5, 4, 3, 2, 1};
    QTest::newRow("equal entries") << QList<int>{3, 1, 3, 1, 3};
}

void tst_ordering::selectionSortCounts()
{
    QFETCH(QList<int>, values);

    // Whatever the order, the same comparisons and exchanges for a list of a size: n (n - 1) / 2 and n - 1.
    const auto n = std::int32_t(values.size());
    const SortRun run = sortCounting(values, [](int) {
        return true;
    });

    QVERIFY(run.finished);
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QCOMPARE(run.comparisons, n * (n - 1) / 2);
    QCOMPARE(run.exchanges, std::max(n - 1, 0));
    QList<int> expectedPasses;
    for (int i = 1; i < n; ++i)
        expectedPasses << i;
    QCOMPARE(run.passes, expectedPasses);
}

void tst_ordering::selectionSortStopsAtOnce_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<int>("exchanges");

    // Five entries: the first pass makes four comparisons, the second three.
    QTest::newRow("at the first comparison") << 1 << 0;
    QTest::newRow("at the last of the first pass") << 4 << 0;
    QTest::newRow("at the first of the second pass") << 5 << 1;
    QTest::newRow("at the very last") << 10 << 3;
}

void tst_ordering::selectionSortStopsAtOnce()
{
    QFETCH(int, stopAfter);
    QFETCH(int, exchanges);

    QList<int> values{5, 4, 3, 2, 1};
    const SortRun run = sortCounting(values, [&](int comparisons) {
        return comparisons < stopAfter;
    });
    QVERIFY(!run.finished);
    QCOMPARE(run.comparisons, stopAfter);
    QCOMPARE(run.exchanges, exchanges);
}

void tst_ordering::cancelSeenAtTheNextComparison_data()
{
    QTest::addColumn<int>("cancelAtYield");

    QTest::newRow("in the first pass") << 3;
    QTest::newRow("at a pass's end") << 41; // the yield after the first pass's 39 comparisons, past the phase's own
    QTest::newRow("late") << 500;
}

void tst_ordering::cancelSeenAtTheNextComparison()
{
    QFETCH(int, cancelAtYield);

    TestServices t;
    StandInProgress progress;
    const std::int32_t count = 40;
    pictureList::PictureArray pictures = reversedPaths(count);

    // Every yield runs the event loop once, and with it this timer: a cancel arrives in one of them.
    int yields = 0;
    int yieldsAfterCancel = 0;
    int barAtCancel = -1;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        if (t.services.flags.cancelRequested) {
            ++yieldsAfterCancel;
        } else if (++yields == cancelAtYield) {
            t.services.flags.cancelRequested = true;
            barAtCancel = progress.value;
        }
    });
    ticker.start();
    const showPreparation::Outcome outcome = showPreparation::orderPictures(t.services, progress, pictures, count);

    QCOMPARE(outcome, showPreparation::Outcome::Cancelled);
    QCOMPARE(yields, cancelAtYield);
    QCOMPARE(yieldsAfterCancel, 0); // stopped after the next comparison, before its yield
    QCOMPARE(progress.value, barAtCancel);
    QStringList ordered;
    for (std::int32_t i = 0; i < count; ++i)
        ordered << pictures[i];
    QVERIFY(!std::is_sorted(ordered.begin(), ordered.end())); // left partly ordered
}

void tst_ordering::barDrawnOnlyWhenTheEventLoopRuns()
{
    // A yield that runs the event loop only the first time: the bar must not be drawn at every pass anyway.
    TestServices t(std::numeric_limits<int>::max());
    Form2 progress(t.services);
    progress.show();
    const std::int32_t count = 40;
    pictureList::PictureArray pictures = reversedPaths(count);
    QSignalSpy drawn(progress.progressBar1, &QProgressBar::valueChanged);

    QCOMPARE(showPreparation::orderPictures(t.services, progress, pictures, count), showPreparation::Outcome::Ready);
    QCOMPARE(pictures[0], QStringLiteral("C:\\P\\001.jpg"));
    QCOMPARE(progress.barValue(), count - 1);
    QCOMPARE_LE(drawn.count(), 1); // at most once, at the one yield that ran
    QCoreApplication::processEvents();
    QCOMPARE(progress.progressBar1->value(), count - 1); // drawn when the event loop runs
    QCOMPARE(drawn.count(), 2);
}

QTEST_MAIN(tst_ordering)
#include "tst_ordering.moc"
