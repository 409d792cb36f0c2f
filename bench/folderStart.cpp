// From a shell to the first picture of a folder on the screen: zel-slideshow --start FOLDER against feh -F -D 3 and
// eog -s on the same folder, each started as a user starts it and timed until its picture is in the screen's middle.
#include "benchSupport.h"
#include "screenWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <X11/Xlib.h>
#include <cstdio>

namespace
{

// A photo's size and detail, but a plain block in the middle, where the screen is watched.
bool writePicture(const QString &path, quint32 seed)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = qRgb((x / 7 + int(state >> 28)) & 255, (y / 5 + int(state >> 29)) & 255, ((x + y) / 9) & 255);
        }
    }
    QPainter(&image).fillRect(
        QRect(2000, 1333, 2000, 1334), QColor(bench::markerRed, bench::markerGreen, bench::markerBlue));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(image);
}

void printInfoRow(const QString &metric, double ours, double reference)
{
    std::printf("%s\t%.1f ms\t%.1f ms\t%.2f\t-\t-\n", qPrintable(metric), ours, reference, ours / reference);
    std::fflush(stdout);
}

} // namespace

// Usage: bench_folder_start PROGRAM SCRATCH_FOLDER
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM SCRATCH_FOLDER\n", argv[0]);
        return 1;
    }
    Display *display = bench::openDisplay();
    const QString program = arguments[1];
    const QDir scratch(arguments[2]);
    const QString folder = scratch.filePath(QStringLiteral("holiday"));
    QDir().mkpath(folder);
    for (quint32 i = 1; i <= 3; ++i) {
        if (!writePicture(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i), i))
            return 2;
    }
    // Ours starts with the defaults each time: no settings of an earlier run.
    const QString settings = scratch.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings));
    const auto ours = [&] {
        QDir(settings).removeRecursively();
        return bench::untilPicture(display, {program, QStringLiteral("--start"), folder});
    };
    const QStringList feh{
        QStringLiteral("feh"), QStringLiteral("-F"), QStringLiteral("-D"), QStringLiteral("3"), folder};
    const QStringList eog{QStringLiteral("eog"), QStringLiteral("-s"), folder};
    ours();
    bench::untilPicture(display, feh);
    bench::untilPicture(display, eog);
    std::vector<double> oursTimes, fehTimes, eogTimes;
    for (int i = 0; i < bench::repetitions(); ++i) {
        oursTimes.push_back(ours());
        fehTimes.push_back(bench::untilPicture(display, feh));
        eogTimes.push_back(bench::untilPicture(display, eog));
    }
    const double oursMedian = bench::median(oursTimes);
    printInfoRow(
        QStringLiteral("folder to first picture: --start vs feh -F -D 3"), oursMedian, bench::median(fehTimes));
    printInfoRow(QStringLiteral("folder to first picture: --start vs eog -s"), oursMedian, bench::median(eogTimes));
    XCloseDisplay(display);
    return 0;
}
