// The yield of long loops: how often it runs the event loop, with and without its gap, in plain and tight loops.
#include "platform/Yield.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include <limits>

class tst_yield : public QObject
{
    Q_OBJECT

private slots:
    void eventLoopRuns_data();
    void eventLoopRuns();
    void tightLoopLetsEventsIn();
};

void tst_yield::eventLoopRuns_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("tight");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("runs");

    const int endless = std::numeric_limits<int>::max();
    QTest::newRow("no gap: every yield") << 0 << false << 10 << 10;
    QTest::newRow("no gap: every yield of a tight loop") << 0 << true << 200 << 200;
    QTest::newRow("endless gap: the first yield only") << endless << false << 10 << 1;
    // Past the calls that read no clock: the first call and the first clock check both find the gap not over.
    QTest::newRow("endless gap: the first yield of a tight loop only") << endless << true << 200 << 1;
}

void tst_yield::eventLoopRuns()
{
    QFETCH(int, gap);
    QFETCH(bool, tight);
    QFETCH(int, calls);
    QFETCH(int, runs);

    platform::Yield yield(gap);
    // Runs once each time the event loop runs.
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        ++ticks;
    });
    ticker.start();
    for (int i = 0; i < calls; ++i) {
        if (tight)
            yield.inTightLoop();
        else
            yield();
    }
    QCOMPARE(ticks, runs);
}

void tst_yield::tightLoopLetsEventsIn()
{
    // A loop that yields only through the tight-loop form still lets an event in once the gap is over.
    platform::Yield yield(1);
    yield();
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
    });
    const QDeadlineTimer deadline(10000);
    while (!ran && !deadline.hasExpired())
        yield.inTightLoop();
    QVERIFY(ran);
}

QTEST_GUILESS_MAIN(tst_yield)
#include "tst_yield.moc"
