// From the Start click to the first picture on the screen: each step of the launch as the real control window runs
// it (progress window, preparation, decode, paint), the steps' own costs taken alone, and the whole against the
// picture's decode. Usage: bench_first_picture FOLDER LABEL frame|decode
// A folder of one picture. "frame": the whole at most 1.2 times djpeg -scale of the file plus one frame (16.7 ms);
// "decode": at most 15 ms beyond the program's own decode of it.
#include "benchSupport.h"

#include "catalogue/Form2.h"
#include "catalogue/PreparationProgress.h"
#include "catalogue/pictureList.h"
#include "catalogue/showPreparation.h"
#include "control/FolderList.h"
#include "control/frmMain.h"
#include "show/Form1.h"
#include "show/modPictures.h"
#include "show/pictures/PictureLoader.h"
#include "show/pictures/jpegToSize.h"
#include "show/pictures/pictureDecode.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcherBase>
#include <QImageReader>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace
{

constexpr double oneFrame = 16.7;

// The moments of one launch, in milliseconds on the monotonic clock; 0 until seen.
struct Moments {
    double click = 0;
    double progressPainted = 0;
    double prepared = 0; ///< the list built and ordered: the random generator is reseeded for the first tick
    double decoded = 0; ///< the first decode's result reached the user-interface thread
    double shown = 0; ///< the show window was shown
    double exposed = 0; ///< the window system said the show window is on the screen
    double onScreen = 0; ///< the first picture painted and flushed to the window system
};

// The random generator of the show, noting when the load reseeds it: its list is then built and ordered.
class MarkedRandom : public platform::StandardRandom
{
public:
    void reseedFromClock() override
    {
        if (moments && moments->prepared == 0)
            moments->prepared = bench::nowMs();
        StandardRandom::reseedFromClock();
    }
    Moments *moments = nullptr;
};

// Watches every event of the program for the moments of a launch.
class Watch : public QObject
{
public:
    Moments moments;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto type = event->type();
        if (type == QEvent::Paint && moments.progressPainted == 0 && watched->isWidgetType()
            && qobject_cast<Form2 *>(static_cast<QWidget *>(watched)->window()))
            moments.progressPainted = bench::nowMs();
        // A decode's watcher hears of its start, its result and its end: the last one before the show window is
        // shown is the first picture's end.
        if (type == QEvent::FutureCallOut && moments.shown == 0 && qobject_cast<QFutureWatcherBase *>(watched)) {
            moments.decoded = bench::nowMs();
        }
        if (type == QEvent::Expose && moments.shown != 0 && moments.exposed == 0)
            moments.exposed = bench::nowMs();
        auto *show = qobject_cast<Form1 *>(watched);
        if (show && type == QEvent::Show && moments.shown == 0)
            moments.shown = bench::nowMs();
        if (show && type == QEvent::Paint && !show->imageOnScreen().isNull())
            painted = true;
        return false;
    }

public:
    void reset()
    {
        moments = {};
        painted = false;
    }
    /// An event handed over by the event loop has been handled: when it painted the picture, the paint has been
    /// flushed to the window system by now.
    void handled()
    {
        if (painted && moments.onScreen == 0)
            moments.onScreen = bench::nowMs();
    }

private:
    bool painted = false;
};

// Tells the watch when each event the event loop delivers has been handled, with all it set off.
class WatchedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        ++depth;
        const bool result = QApplication::notify(receiver, event);
        if (--depth == 0 && watch)
            watch->handled();
        return result;
    }
    Watch *watch = nullptr;

private:
    int depth = 0;
};

// A progress window that shows nothing, for the preparation's steps taken alone.
class SilentProgress : public PreparationProgress
{
public:
    void setPhase(const QString &) override
    {
    }
    void setBarVisible(bool) override
    {
    }
    void setBarMinimum(int minimum) override
    {
        low = minimum;
    }
    void setBarMaximum(int) override
    {
    }
    [[nodiscard]] int barMinimum() const override
    {
        return low;
    }
    [[nodiscard]] int barValue() const override
    {
        return value;
    }
    void setBarValue(int to) override
    {
        value = to;
    }
    void setCancelEnabled(bool) override
    {
    }
    void finish() override
    {
    }

private:
    int low = 0;
    int value = 0;
};

double timeOf(const std::function<void()> &step)
{
    const double start = bench::nowMs();
    step();
    return bench::nowMs() - start;
}

void infoRow(const QString &metric, double ms)
{
    std::printf("%s\t%.1f ms\t-\t-\t-\tinfo\n", qPrintable(metric), ms);
}

struct Launch {
    explicit Launch(const QString &folder)
        : fixture(QFile::encodeName(QFileInfo(folder).absolutePath()))
        , services{fixture.fileSystem,
              fixture.settings,
              fixture.instanceLock,
              fixture.messageBoxes,
              fixture.mousePointer,
              fixture.yield,
              fixture.clock,
              random,
              fixture.screen,
              fixture.programEnd,
              fixture.screenSaver}
        , control(services)
        , path(fixture.programPath(QFile::encodeName(QFileInfo(folder).absoluteFilePath())))
    {
        control.Form_Load();
        control.Dir1->setPath(path);
        control.chkSubDirs->setChecked(false);
        control.chkRandom->setChecked(false);
        control.Text1->setText(QStringLiteral("9999"));
        QCoreApplication::processEvents();
    }

    /// One Start click until the first picture is on the screen; the show is stopped again after it.
    Moments once(Watch &watch)
    {
        watch.reset();
        random.moments = &watch.moments;
        watch.moments.click = bench::nowMs();
        control.cmdBegin_Click();
        Form1 *show = control.showWindow();
        if (!show || show->isUnloaded()) {
            std::fprintf(stderr, "the show did not start\n");
            std::exit(2);
        }
        while (watch.moments.onScreen == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        random.moments = nullptr;
        show->Form_DblClick();
        QCoreApplication::processEvents();
        return watch.moments;
    }

    bench::Services fixture;
    MarkedRandom random;
    platform::Services services;
    frmMain control;
    QString path;
};

} // namespace

int main(int argc, char *argv[])
{
    WatchedApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || (args[3] != u"frame" && args[3] != u"decode")) {
        std::fprintf(stderr, "usage: %s FOLDER LABEL frame|decode\n", argv[0]);
        return 1;
    }
    const QString folder = args[1];
    const QString label = args[2];
    const QFileInfo picture = QDir(folder).entryInfoList(QDir::Files).value(0);
    const QByteArray hostPicture = QFile::encodeName(picture.absoluteFilePath());

    Launch launch(folder);
    Watch watch;
    app.installEventFilter(&watch);
    app.watch = &watch;

    const QSize stored = QImageReader(picture.absoluteFilePath()).size();
    const QSize screenPixels = launch.fixture.screen.geometry().size();
    const QSize shown = stored.boundedTo(stored.scaled(screenPixels, Qt::KeepAspectRatio));
    const QString scale = QString::number(pictures::jpegScaleNumerator(stored, shown)) + u"/8"_qs;
    const pictures::TargetSize target = [shown](QSize) {
        return shown;
    };

    std::map<QString, std::vector<double>> steps;
    std::vector<double> whole;
    std::vector<double> djpeg;
    std::vector<double> decode;
    launch.once(watch); // warms the file cache and the code
    for (int i = 0; i < bench::repetitions(); ++i) {
        const Moments m = launch.once(watch);
        whole.push_back(m.onScreen - m.click);
        std::fprintf(stderr, "launch %d: %.1f ms to the screen\n", i, m.onScreen - m.click);
        // One after the other; the progress window is painted meanwhile, whenever the window system has it up.
        steps["1 click to list built and ordered"].push_back(m.prepared - m.click);
        steps["2 list ordered to first decode done"].push_back(m.decoded - m.prepared);
        steps["3 decode done to show window shown"].push_back(m.shown - m.decoded);
        steps["4 shown to exposed by the window system"].push_back(m.exposed - m.shown);
        steps["5 exposed to first picture on screen"].push_back(m.onScreen - m.exposed);
        steps["click to progress window painted"].push_back(m.progressPainted - m.click);

        // The stopped show's read-ahead may still decode, given up on: the decodes alone run once it has ended.
        while (pictures::PictureLoader::stragglers() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        djpeg.push_back(bench::runMs({"djpeg", "-scale", scale, "-outfile", "/dev/null", picture.absoluteFilePath()}));
        decode.push_back(timeOf([&] {
            if (pictures::decodePicture(hostPicture, target).image.isNull())
                std::exit(2);
        }));
        // The steps alone, on the same folder, for where the time of step 2 goes.
        SilentProgress progress;
        steps["alone: show window created"].push_back(timeOf([&] {
            const Form1 window(launch.services, launch.control, progress);
        }));
        pictureList::PictureArray list;
        std::int32_t count = 0;
        QString listed = launch.path + u'\\';
        steps["alone: listing"].push_back(timeOf([&] {
            (void)pictureList::listPictures(launch.fixture.fileSystem, listed, list, count);
        }));
        steps["alone: sort"].push_back(timeOf([&] {
            (void)showPreparation::orderPictures(launch.services, progress, list, count);
        }));
        steps["alone: progress window shown and painted"].push_back(timeOf([&] {
            Form2 window(launch.services);
            window.show();
            window.repaint();
        }));
    }
    for (const auto &[name, values] : steps)
        infoRow(label + QStringLiteral(": ") + name, bench::median(values));
    infoRow(label + QStringLiteral(": the program's own decode, alone"), bench::median(decode));
    const double ours = bench::median(whole);
    if (args[3] == u"frame") {
        // At most 1.2 times djpeg plus one frame: the ratio of the time less that frame to djpeg's.
        std::printf("%s\t%.1f ms\t%.1f ms\t%.2f\t<= 1.20\t%s\n",
            qPrintable(label + QStringLiteral(": Start click to on screen, less one frame, against djpeg ") + scale),
            ours,
            bench::median(djpeg),
            (ours - oneFrame) / bench::median(djpeg),
            (ours - oneFrame) / bench::median(djpeg) <= 1.2 ? "pass" : "FAIL");
    } else {
        infoRow(label + QStringLiteral(": Start click to on screen"), ours);
        bench::printBoundRow(label + QStringLiteral(": Start click to on screen, beyond the decode"),
            ours - bench::median(decode),
            QStringLiteral("ms"),
            15);
    }
    return 0;
}
