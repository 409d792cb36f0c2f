// A 50-megapixel BMP (24-bit, bottom up) on the screen, against feh showing it: zel-slideshow --start FOLDER and
// feh -F FILE, each started as a user starts it and timed until the picture's middle is on the screen, less the same
// program's time for a small BMP, so that the two are compared on the large picture's cost (read, shrink, paint)
// and not on their start-up. The splash waits until a whole second of the clock, so our starts all begin at the same
// point of a second.
#include "benchSupport.h"
#include "screenWatch.h"

#include <QCoreApplication>
#include <QDir>

#include <X11/Xlib.h>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

void putLe(std::string &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(value >> (8 * i) & 0xFF));
}

// A 24-bit bottom-up BMP of a photo's detail with the marker block in its middle third, written a row at a time.
bool writeBmp(const QString &path, int width, int height)
{
    const quint32 stride = (quint32(width) * 3 + 3) / 4 * 4;
    std::string header = "BM";
    putLe(header, 54 + stride * quint32(height), 4);
    putLe(header, 0, 4);
    putLe(header, 54, 4);
    for (const quint32 field : {40u, quint32(width), quint32(height)})
        putLe(header, field, 4);
    putLe(header, 1, 2);
    putLe(header, 24, 2);
    for (const quint32 field : {0u, stride * quint32(height), 2835u, 2835u, 0u, 0u})
        putLe(header, field, 4);
    std::ofstream out(QFile::encodeName(path).constData(), std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    std::string row(stride, '\0');
    quint32 state = 2654435761u;
    for (int y = height - 1; y >= 0; --y) {
        const bool middleRows = y >= height / 3 && y < 2 * height / 3;
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            char *p = &row[size_t(x) * 3];
            if (middleRows && x >= width / 3 && x < 2 * width / 3) {
                p[0] = char(bench::markerBlue), p[1] = char(bench::markerGreen), p[2] = char(bench::markerRed);
            } else {
                p[0] = char((x + y) / 9), p[1] = char(y / 5 + int(state >> 29)), p[2] = char(x / 7 + int(state >> 28));
            }
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
    return bool(out);
}

// Sleeps until the wall clock is at the start of a second.
void waitForWholeSecond()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    usleep(useconds_t((1000000000L - now.tv_nsec) / 1000));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM SCRATCH_FOLDER\n", argv[0]);
        return 1;
    }
    QCoreApplication app(argc, argv);
    const QString program = QFile::decodeName(argv[1]);
    const QDir scratch(QFile::decodeName(argv[2]));
    Display *display = bench::openDisplay();
    const QString large = scratch.filePath(QStringLiteral("large"));
    const QString small = scratch.filePath(QStringLiteral("small"));
    QDir().mkpath(large);
    QDir().mkpath(small);
    const QString largeFile = large + QStringLiteral("/photo.bmp");
    const QString smallFile = small + QStringLiteral("/photo.bmp");
    if (!writeBmp(largeFile, 8660, 5774) || !writeBmp(smallFile, 96, 64))
        return 2;
    // Ours starts with the defaults each time: no settings of an earlier run.
    const QString settings = scratch.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings));
    const auto ours = [&](const QString &folder) {
        QDir(settings).removeRecursively();
        waitForWholeSecond();
        return bench::untilPicture(display, {program, QStringLiteral("--start"), folder});
    };
    const auto feh = [&](const QString &file) {
        return bench::untilPicture(display, {QStringLiteral("feh"), QStringLiteral("-F"), file});
    };
    ours(large); // the file into the page cache, the code warmed
    feh(largeFile);
    std::vector<double> oursLarge, oursSmall, fehLarge, fehSmall;
    for (int i = 0; i < bench::repetitions(); ++i) {
        oursLarge.push_back(ours(large));
        fehLarge.push_back(feh(largeFile));
        oursSmall.push_back(ours(small));
        fehSmall.push_back(feh(smallFile));
    }
    const double oursCost = bench::median(oursLarge) - bench::median(oursSmall);
    const double fehCost = bench::median(fehLarge) - bench::median(fehSmall);
    std::fprintf(stderr,
        "medians: ours %.1f ms (small %.1f), feh %.1f ms (small %.1f)\n",
        bench::median(oursLarge),
        bench::median(oursSmall),
        bench::median(fehLarge),
        bench::median(fehSmall));
    bench::printRow(QStringLiteral("8660x5774 BMP to the screen, less a small BMP: --start vs feh -F"),
        oursCost,
        fehCost,
        QStringLiteral("ms"),
        1.0);
    XCloseDisplay(display);
    return 0;
}
