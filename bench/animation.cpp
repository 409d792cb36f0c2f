// Animated GIFs in the running show: the distinct frames on screen each second of a 10-frame GIF at 100 ms a frame
// (the screen grabbed every 20 ms under X; offscreen, the image the window's paint draws), none while paused, and the
// peak resident memory of a 2000-frame 1920x1080 GIF's show above that of a still picture of the same size.
#include "benchSupport.h"

#include "control/FolderList.h"
#include "control/frmMain.h"
#include "show/Form1.h"
#include "show/pictures/PictureBox.h"
#include "startup/setUpApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace
{

constexpr double oneScreenPicture = 1920.0 * 1080 * 4; // bytes
constexpr int cadenceSeconds = 5;
constexpr int pausedSeconds = 2;
constexpr int memorySeconds = 3;

void putWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

// A frame of 8-bit indices, coded as 9-bit LZW codes with a clear code often enough that the width never grows.
void putFrame(QByteArray &out, QRect area, int delayHundredths, const std::function<int(int x, int y)> &index)
{
    out.append(QByteArray("\x21\xF9\x04\x04", 4)); // disposal 1: left in place
    putWord(out, delayHundredths);
    out.append(QByteArray("\0\0", 2)).append(',');
    putWord(out, area.x());
    putWord(out, area.y());
    putWord(out, area.width());
    putWord(out, area.height());
    out.append('\0').append(char(8));
    QByteArray data;
    quint32 bits = 0;
    int held = 0;
    const auto code = [&](int value) {
        bits |= quint32(value) << held;
        for (held += 9; held >= 8; held -= 8, bits >>= 8)
            data.append(char(bits & 0xFF));
    };
    code(256);
    int sinceClear = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            code(index(x, y));
            if (++sinceClear == 250) {
                code(256);
                sinceClear = 0;
            }
        }
    code(257);
    if (held > 0)
        data.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0');
}

// A GIF looping for ever: a first frame over the screen, then frames - 1 patches of patch moving over it.
bool writeGif(const QString &path, QSize screen, int frames, QSize patch, int delayHundredths)
{
    QByteArray out("GIF89a");
    putWord(out, screen.width());
    putWord(out, screen.height());
    out.append(char(0xF7)).append('\0').append('\0');
    for (int i = 0; i < 256; ++i)
        out.append(char((i * 37) % 256)).append(char((i * 91) % 256)).append(char(255 - i));
    out.append(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19));
    putFrame(out, QRect(QPoint(0, 0), screen), delayHundredths, [](int x, int y) {
        return (x / 16 + y / 16) % 200;
    });
    for (int k = 1; k < frames; ++k) {
        const int across = std::max(1, screen.width() / patch.width());
        const QPoint at(
            (k % across) * patch.width(), (k / across) * patch.height() % (screen.height() - patch.height() + 1));
        putFrame(out, QRect(at, patch), delayHundredths, [k](int, int) {
            return 200 + k % 50;
        });
    }
    out.append(';');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// Runs the event loop for the given time.
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A show of the one picture in folder, started as the Start button does, with no tick of its own.
struct Show {
    explicit Show(const QString &folder)
        : fixture(QFile::encodeName(QFileInfo(folder).absolutePath()))
        , control(fixture.services)
    {
        control.Form_Load();
        QCoreApplication::processEvents();
        base = bench::residentBytes();
        control.Dir1->setPath(fixture.programPath(QFile::encodeName(QFileInfo(folder).absoluteFilePath())));
        control.chkSubDirs->setChecked(false);
        control.Text1->setText(QStringLiteral("1000"));
        control.cmdBegin_Click();
        window = control.showWindow();
        if (!window || window->picCount < 1) {
            std::fprintf(stderr, "the show did not start\n");
            std::exit(2);
        }
    }
    bench::Services fixture;
    frmMain control;
    Form1 *window = nullptr;
    qint64 base = 0;
};

// Distinct contents of the picture's place on screen, sampled every 20 ms: the moments each new one was seen.
class Sampler : public QObject
{
public:
    explicit Sampler(Form1 *show)
        : window(show)
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, &Sampler::sample);
        clock.start();
        timer.start();
    }
    std::vector<double> changes; ///< milliseconds since the sampler started
    int samples = 0;

private:
    void sample()
    {
        // Under X the screen itself; offscreen, where the window may be larger than the screen, what its paint
        // draws (the show paints its picture from this image).
        const QRect place = window->placeOnScreen();
        const QImage seen = QGuiApplication::platformName() == u"xcb"
            ? window->screen()->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage()
            : window->imageOnScreen();
        ++samples;
        const QByteArray bytes(reinterpret_cast<const char *>(seen.constBits()), seen.sizeInBytes());
        if (bytes != last && !seen.isNull())
            changes.push_back(double(clock.elapsed()));
        last = bytes;
    }
    Form1 *window;
    QTimer timer;
    QElapsedTimer clock;
    QByteArray last;
};

// Counts changes in each whole second after the first one seen, the seconds starting half a frame after it.
std::vector<int> perSecond(const std::vector<double> &changes, int seconds)
{
    std::vector<int> counts(size_t(seconds), 0);
    if (changes.empty())
        return counts;
    const double start = changes.front() + 50;
    for (double at : changes) {
        const auto second = qint64((at - start) / 1000);
        if (at >= start && second < seconds)
            ++counts[size_t(second)];
    }
    return counts;
}

int cadence(const QString &folder)
{
    Show show(folder + QStringLiteral("/cadence"));
    runFor(300); // the window is up and painted
    Sampler playing(show.window);
    runFor((cadenceSeconds + 1) * 1000 + 200);
    const std::vector<int> counts = perSecond(playing.changes, cadenceSeconds);
    show.window->Form_Click(); // pause
    runFor(100);
    Sampler paused(show.window);
    runFor(pausedSeconds * 1000);
    const size_t frozen = paused.changes.empty() ? 0 : paused.changes.size() - 1; // the first is from nothing
    show.window->Form_Click(); // resume
    Sampler resumed(show.window);
    runFor(2 * 1000 + 200);
    const std::vector<int> after = perSecond(resumed.changes, 2);
    int fewest = 1000, most = 0;
    for (int c : counts) {
        fewest = std::min(fewest, c);
        most = std::max(most, c);
    }
    const QString where = QGuiApplication::platformName();
    std::printf("animation: distinct frames on screen in the fewest / most of %d seconds, 10-frame GIF at 100 ms "
                "(%s)\t%d / %d a second\t10 a second\t%.2f\t>= 1.00 and most <= 10\t%s\n",
        cadenceSeconds,
        qPrintable(where),
        fewest,
        most,
        fewest / 10.0,
        fewest >= 10 && most <= 10 ? "pass" : "FAIL");
    bench::printBoundRow(
        QStringLiteral("animation: frames shown while paused, %1 s (%2)").arg(pausedSeconds).arg(where),
        double(frozen),
        QStringLiteral("frames"),
        0);
    std::printf("animation: distinct frames in the second after a resume (%s)\t%d a second\t10 a second\t%.2f\t>= "
                "1.00\t%s\n",
        qPrintable(where),
        after[0],
        after[0] / 10.0,
        after[0] >= 10 ? "pass" : "FAIL");
    std::fflush(stdout);
    return 0;
}

// One show in a fresh process: its peak resident memory above the control window's, and the frames shown.
int memoryOnce(const QString &folder)
{
    startup::setUpApplication();
    Show show(folder);
    runFor(memorySeconds * 1000);
    const pictures::Animation *playing = show.window->Image1->animation();
    std::printf("%.0f\n", double(bench::peakResidentBytes() - show.base));
    return playing || !folder.endsWith(u"animated") ? 0 : 3;
}

double medianPeak(const QString &self, const QString &folder)
{
    std::vector<double> peaks;
    for (int i = 0; i < 5; ++i) {
        FILE *child = popen(qPrintable(QStringLiteral("'%1' --memory '%2'").arg(self, folder)), "r");
        double bytes = 0;
        if (!child || std::fscanf(child, "%lf", &bytes) != 1 || pclose(child) != 0) {
            std::fprintf(stderr, "a memory measurement failed\n");
            std::exit(2);
        }
        peaks.push_back(bytes / 1e6);
    }
    return bench::median(peaks);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--memory")
        return memoryOnce(args[2]);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    const QString folder = args[1];
    for (const char *name : {"cadence", "animated", "still"})
        QDir(folder).mkpath(QString::fromLatin1(name));
    const bool made =
        (QFile::exists(folder + QStringLiteral("/cadence/a.gif"))
            || writeGif(folder + QStringLiteral("/cadence/a.gif"), QSize(240, 160), 10, QSize(240, 160), 10))
        && (QFile::exists(folder + QStringLiteral("/animated/a.gif"))
            || writeGif(folder + QStringLiteral("/animated/a.gif"), QSize(1920, 1080), 2000, QSize(64, 64), 2))
        && (QFile::exists(folder + QStringLiteral("/still/a.gif"))
            || writeGif(folder + QStringLiteral("/still/a.gif"), QSize(1920, 1080), 1, QSize(64, 64), 2));
    if (!made) {
        std::fprintf(stderr, "cannot write the GIFs\n");
        return 2;
    }
    cadence(folder);
    const double still = medianPeak(app.applicationFilePath(), folder + QStringLiteral("/still"));
    const double animated = medianPeak(app.applicationFilePath(), folder + QStringLiteral("/animated"));
    bench::printRow(QStringLiteral("animation memory: 2000-frame 1920x1080 GIF shown %1 s, peak above a still one's "
                                   "show (%2 MB; %3)")
                        .arg(memorySeconds)
                        .arg(still, 0, 'f', 1)
                        .arg(QGuiApplication::platformName()),
        animated - still,
        oneScreenPicture / 1e6,
        QStringLiteral("MB"),
        3);
    return 0;
}
