// The running show: how long input waits, how evenly pictures follow each other, how long a tick takes to put its
// picture on the screen, the memory a show holds, the cost of pictures that cannot be loaded, and a long soak; the
// presses and Escape after the Start click are in showPresses.cpp.
// Each measurement runs a real show window over a folder, as the control window's Start button starts it.
#include "showBench.h"

#include "control/FolderList.h"
#include "control/frmMain.h"
#include "show/Form1.h"
#include "show/pictures/PictureBox.h"
#include "show/pictures/PictureLoader.h"
#include "show/pictures/jpegToSize.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace
{

// --- input latency ------------------------------------------------------------------------------------------

// One input posted by a thread of its own at a random moment, with the time it was posted.
class ProbeEvent : public QEvent
{
public:
    static constexpr QEvent::Type kind = QEvent::Type(QEvent::User + 1);
    ProbeEvent(bool escape, double at)
        : QEvent(kind)
        , isEscape(escape)
        , postedAt(at)
    {
    }
    bool isEscape;
    double postedAt;
};

// Hands each probe to the show window that runs now, as the window system would, and notes how long it waited and
// took. A stopped show is started again, so the samples keep falling inside a running show.
class Probe : public QObject
{
public:
    explicit Probe(Show &target)
        : show(target)
    {
    }

    std::vector<double> escapes;
    std::vector<double> clicks;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != ProbeEvent::kind)
            return QObject::event(event);
        const auto *probe = static_cast<ProbeEvent *>(event);
        Form1 *window = show.control.showWindow();
        if (window && !window->isUnloaded()) {
            if (probe->isEscape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
                QCoreApplication::sendEvent(window, &key);
            } else {
                const QPointF at(40, 540);
                QMouseEvent release(
                    QEvent::MouseButtonRelease, at, window->mapToGlobal(at), Qt::LeftButton, {}, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &release);
                if (!window->isUnloaded() && !window->Timer1->isActive())
                    window->Form_Click(); // resumed at once: the show goes on decoding while it is sampled
            }
        }
        (probe->isEscape ? escapes : clicks).push_back(bench::nowMs() - probe->postedAt);
        if (probe->isEscape)
            QTimer::singleShot(0, this, [this] {
                show.start(QStringLiteral("0.05"), true);
            });
        return true;
    }

private:
    Show &show;
};

int latency(const QString &folder, const QString &label)
{
    Show show(folder);
    Probe probe(show);
    show.start(QStringLiteral("0.05"));
    constexpr int samples = 120;
    std::atomic<bool> finished{false};
    std::thread poster([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pause(15, 90);
        for (int i = 0; i < samples; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            QCoreApplication::postEvent(&probe, new ProbeEvent(i % 4 == 3, bench::nowMs()));
        }
        finished = true;
    });
    runEventsUntil([&] {
        return finished && probe.escapes.size() + probe.clicks.size() == std::size_t(samples);
    });
    poster.join();
    std::vector<double> all = probe.escapes;
    all.insert(all.end(), probe.clicks.begin(), probe.clicks.end());
    bench::printBoundRow(
        label + QStringLiteral(": Escape, 95th pct"), bench::percentile(probe.escapes, 0.95), "ms", 20);
    bench::printBoundRow(label + QStringLiteral(": click, 95th pct"), bench::percentile(probe.clicks, 0.95), "ms", 20);
    bench::printBoundRow(label + QStringLiteral(": max"), *std::max_element(all.begin(), all.end()), "ms", 50);
    return 0;
}

// --- cadence --------------------------------------------------------------------------------------------------

// Notes the moment each new picture is painted.
class Appearances : public QObject
{
public:
    explicit Appearances(Form1 *window)
        : show(window)
    {
        show->installEventFilter(this);
    }
    std::vector<double> times;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == show && event->type() == QEvent::Paint) {
            const qint64 key = show->imageOnScreen().cacheKey();
            if (!show->imageOnScreen().isNull() && key != last) {
                last = key;
                times.push_back(bench::nowMs());
            }
        }
        return false;
    }

private:
    Form1 *show;
    qint64 last = 0;
};

int cadence(const QString &folder, const QString &label)
{
    constexpr int turns = 40;
    constexpr double delay = 250;
    Show show(folder);
    const double launched = bench::nowMs();
    Form1 *window = show.start(QStringLiteral("0.25"));
    Appearances seen(window);
    runEventsUntil([&] {
        return seen.times.size() >= 1;
    });
    const double firstLoad = seen.times.front() - launched;
    runEventsUntil([&] {
        return seen.times.size() >= turns + 1;
    });
    double worst = 0;
    for (std::size_t i = 1; i < seen.times.size(); ++i) {
        const double off = seen.times[i] - seen.times[i - 1] - delay;
        std::fprintf(stderr, "turn %zu: %+.1f ms\n", i, off);
        worst = std::max(worst, std::abs(off));
    }
    bench::printBoundRow(label + QStringLiteral(": worst turn off 250 ms"), worst, "ms", 17);
    bench::printRow(label + QStringLiteral(": 40 turns of 250 ms"),
        seen.times[turns] - launched,
        turns * delay + firstLoad,
        "ms",
        1.01);
    return 0;
}

// --- tick to screen -----------------------------------------------------------------------------------------

int tickToScreen(const QString &folder, const QString &label)
{
    Show show(folder);
    Form1 *window = show.start(QStringLiteral("9999"));
    const auto prepared = [&] {
        runEventsUntil([&] {
            return window->isPreparedAhead();
        });
    };
    std::vector<double> ticks;
    std::vector<double> repaints;
    std::vector<double> afresh;
    std::vector<double> djpeg;
    std::vector<double> djpegThreeEighths;
    // A tick and a repaint take a few milliseconds: more of them than of the slower rows keep the medians steady.
    for (int i = 0; i < 3 * bench::repetitions(); ++i) {
        // The repaint and the tick each come right after a picture was decoded in the background, as in a show:
        // that decode has pushed the window's pixels out of the processor's caches for both alike.
        prepared();
        double start = bench::nowMs();
        window->repaint();
        repaints.push_back(bench::nowMs() - start);

        // The next file touched since it was read ahead: decoded afresh at its tick.
        const QByteArray next = window->preparedPath();
        const utimbuf later{std::time(nullptr) + 10 + i, std::time(nullptr) + 10 + i};
        utime(next.constData(), &later);
        start = bench::nowMs();
        window->Timer1_Timer();
        window->repaint();
        afresh.push_back(bench::nowMs() - start);
        // djpeg at the scale the program's own decode took, so the two do the same work; and at 3/8, the scale
        // the program took before it kept twice the shown size for its filter.
        const QSize stored = QImageReader(QFile::decodeName(next)).size();
        const QString scale =
            QString::number(pictures::jpegScaleNumerator(stored, window->Image1->shownImage().size())) + u"/8"_qs;
        const auto djpegAt = [&next](const QString &at) {
            return bench::runMs({"djpeg", "-scale", at, "-outfile", "/dev/null", QFile::decodeName(next)});
        };
        djpeg.push_back(djpegAt(scale));
        djpegThreeEighths.push_back(djpegAt(QStringLiteral("3/8")));

        prepared();
        start = bench::nowMs();
        window->Timer1_Timer();
        window->repaint();
        ticks.push_back(bench::nowMs() - start);
    }
    // The tick's own steps (its yields to the event loop, a look at the file, the captions) take about 0.1 ms
    // whatever the picture, and the first paint of a picture just decoded on another core costs a little more than
    // a repaint of one painted before; the repaint itself takes 0.3 to 1 ms offscreen and 0.9 to 2.6 ms under X,
    // depending on the machine's memory traffic. A ratio to it measured that traffic: the tick may take at most
    // what the ratio of 1.2 allowed beyond the repaint when that bound was set (1.0 ms offscreen, 2.6 ms under X).
    const double allowance = QGuiApplication::platformName() == u"xcb" ? 0.5 : 0.2;
    const double beyond = bench::median(ticks) - bench::median(repaints);
    std::printf("%s\t%.2f ms\t%.2f ms\t%+.2f ms\t<= +%.2f ms\t%s\n",
        qPrintable(label + QStringLiteral(": read ahead, beyond a repaint")),
        bench::median(ticks),
        bench::median(repaints),
        beyond,
        allowance,
        beyond <= allowance ? "pass" : "FAIL");
    std::fflush(stdout);
    bench::printRow(label + QStringLiteral(": file changed, against djpeg at the program's scale"),
        bench::median(afresh),
        bench::median(djpeg),
        "ms",
        1.15);
    std::printf("%s\t%.1f ms\t%.1f ms\t%.2f\t-\tinfo\n",
        qPrintable(label + QStringLiteral(": file changed, against djpeg 3/8")),
        bench::median(afresh),
        bench::median(djpegThreeEighths),
        bench::median(afresh) / bench::median(djpegThreeEighths));
    return 0;
}

// --- memory -------------------------------------------------------------------------------------------------

// A fresh process per measurement: the peak is the process's own.
double childNumber(const QString &arguments)
{
    const QString command = QStringLiteral("'%1' %2").arg(QCoreApplication::applicationFilePath(), arguments);
    FILE *child = popen(qPrintable(command), "r");
    double value = 0;
    if (!child || std::fscanf(child, "%lf", &value) != 1 || pclose(child) != 0) {
        std::fprintf(stderr, "a measurement failed: %s\n", qPrintable(command));
        std::exit(2);
    }
    return value;
}

int bmpPeakOnce(const QString &folder)
{
    Show show(folder);
    Form1 *window = show.start(QStringLiteral("9999"));
    window->repaint();
    if (window->imageOnScreen().isNull()) {
        std::fprintf(stderr, "the BMP was not shown\n");
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(bench::peakResidentBytes()));
    return 0;
}

int bmpPeak(const QString &folder, const QString &label)
{
    const QString picture = QDir(folder).entryInfoList({QStringLiteral("*.bmp")}).value(0).absoluteFilePath();
    QImageReader reader(picture);
    const QSize size = reader.size();
    const double decoded = double(size.width()) * size.height() * 4 / 1e6; // as Qt holds it, four bytes a pixel
    std::vector<double> peaks;
    for (int i = 0; i < 3; ++i)
        peaks.push_back(childNumber(QStringLiteral("bmp-once '%1'").arg(folder)) / 1e6);
    bench::printBoundRow(label
            + QStringLiteral(": %1x%2 BMP, peak RSS (decoded %3 MB + 64)")
                  .arg(size.width())
                  .arg(size.height())
                  .arg(decoded, 0, 'f', 0),
        bench::median(peaks),
        "MB",
        decoded + 64);
    return 0;
}

// --- pictures that cannot be loaded ---------------------------------------------------------------------------

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int failing(const QString &folder, const QString &label)
{
    QDir().mkpath(folder);
    for (int i = 0; i < 2000; ++i) {
        QFile file(folder + QStringLiteral("/broken%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write("not a picture") < 0)
            return 2;
    }
    Show show(folder);
    show.start(QStringLiteral("1"));
    // The first round finds every file failing; from then on the show stands black.
    QTimer settle;
    settle.setSingleShot(true);
    settle.start(2500);
    runEventsUntil([&] {
        return !settle.isActive();
    });
    const double cpuBefore = cpuSeconds();
    const double wallBefore = bench::nowMs();
    QTimer measure;
    measure.setSingleShot(true);
    measure.start(10000);
    runEventsUntil([&] {
        return !measure.isActive();
    });
    const double share = (cpuSeconds() - cpuBefore) / ((bench::nowMs() - wallBefore) / 1000) * 100;
    bench::printBoundRow(label + QStringLiteral(": 2000 undecodable at 1 s, CPU"), share, "%", 2);
    return 0;
}

// --- soak ----------------------------------------------------------------------------------------------------

// Descriptors of files, pipes and sockets (links to files are entries of their own kind, not System ones). Each pooled
// thread also holds an event descriptor of its own while it lives: those come and go with the pools' threads, not
// with pictures.
int openDescriptors()
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    int count = 0;
    for (const QString &name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const ssize_t length =
            ::readlink(QFile::encodeName(descriptors.filePath(name)).constData(), target, sizeof target - 1);
        if (length > 0 && !QByteArrayView(target, length).startsWith("anon_inode:"))
            ++count;
    }
    return count;
}

QByteArray jpegBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Good pictures of the three kinds, a damaged one, a text, a header claiming 30000 x 30000, and one file that a
// thread of its own keeps replacing, good and damaged in turn.
int soak(const QString &folder, const QString &label)
{
    QDir().mkpath(folder);
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const QByteArray good = jpegBytes(image);
    for (int i = 0; i < 4; ++i)
        writeFile(folder + QStringLiteral("/good%1.jpg").arg(i), good);
    image.save(folder + QStringLiteral("/good.bmp"), "BMP");
    writeFile(folder + QStringLiteral("/damaged.jpg"), good.left(good.size() / 3));
    writeFile(folder + QStringLiteral("/text.gif"), "GIF89a, or so it says");
    QByteArray huge = good;
    const qsizetype frame = huge.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return 2;
    for (qsizetype i = 0; i < 2; ++i) { // height, then width: 30000 each
        huge[frame + 5 + 2 * i] = char(30000 >> 8);
        huge[frame + 6 + 2 * i] = char(30000 & 0xFF);
    }
    writeFile(folder + QStringLiteral("/huge.jpg"), huge);
    const QString changing = folder + QStringLiteral("/changing.jpg");
    writeFile(changing, good);

    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int round = 0; !stop; ++round) {
            if (round % 2) {
                writeFile(changing + QStringLiteral(".new"), good);
                QFile::remove(changing);
                QFile::rename(changing + QStringLiteral(".new"), changing);
            } else {
                writeFile(changing, good.left(good.size() / 2));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    Show show(folder);
    Form1 *window = show.start(QStringLiteral("0.001"));
    // A decode under way holds its file open, and a decode given up on keeps it until it ends: the fewest
    // descriptors seen from tick 100 to 500 are compared with those left once the show is stopped and every decode
    // has ended.
    int ticks = 0;
    qint64 peakAt500 = 0;
    int fewestBefore500 = 1 << 20;
    QObject::connect(window->Timer1, &QTimer::timeout, window, [&] {
        ++ticks;
        if (ticks == 500)
            peakAt500 = bench::peakResidentBytes();
        if (ticks >= 100 && ticks <= 500 && ticks % 25 == 0)
            fewestBefore500 = std::min(fewestBefore500, openDescriptors());
    });
    runEventsUntil([&] {
        return ticks >= 10000;
    });
    const double growth = double(bench::peakResidentBytes() - peakAt500) / 1e6;
    window->Form_DblClick();
    stop = true;
    changer.join();
    while (pictures::PictureLoader::stragglers() > 0) // they end on their own and tell nobody
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    const int left = openDescriptors();
    bench::printBoundRow(label + QStringLiteral(": 10000 ticks at 1 ms, peak RSS growth after 500"), growth, "MB", 2);
    bench::printBoundRow(
        label + QStringLiteral(": open descriptors left beyond ticks 100 to 500"), left - fewestBefore500, "", 0);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const QString folder = args.value(2);
    const QString label = args.value(3, QStringLiteral("show"));
    if (mode == u"latency")
        return latency(folder, label);
    if (mode == u"cadence")
        return cadence(folder, label);
    if (mode == u"tick")
        return tickToScreen(folder, label);
    if (mode == u"bmp")
        return bmpPeak(folder, label);
    if (mode == u"bmp-once")
        return bmpPeakOnce(folder);
    if (mode == u"failing")
        return failing(folder, label);
    if (mode == u"soak")
        return soak(folder, label);
    if (mode == u"presses")
        return presses(folder, label);
    if (mode == u"escape")
        return escapeAfterStart(folder, label);
    std::fprintf(stderr, "usage: %s latency|cadence|tick|bmp|failing|soak|presses|escape FOLDER [LABEL]\n", argv[0]);
    return 1;
}
