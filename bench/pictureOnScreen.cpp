// Load, fit and first paint of one picture for a 1920 x 1080 screen (or another size), as each tick of the show
// does, against a reference decoder run on the same file (djpeg at the libjpeg scale the program's own decode
// takes); for JPEGs a second row against djpeg at the least scale that keeps the shown size, which the decode took
// before it filtered in linear light.
#include "benchSupport.h"

#include "platform/Twips.h"
#include "platform/settings/leadingNumber.h"
#include "show/modPictures.h"
#include "show/pictures/PictureBox.h"
#include "show/pictures/PictureSupply.h"
#include "show/pictures/jpegToSize.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtMath>

#include <cstdio>

namespace
{

double showOnce(bench::Services &fixture, QWidget &window, pictures::PictureBox &box, const QString &path)
{
    static pictures::PictureSupply supply; // nothing prepared ahead: every call decodes afresh, as a first picture does
    const platform::Screen &screen = fixture.screen;
    const double start = bench::nowMs();
    modPictures::fitPicture(fixture.services,
        path,
        box,
        platform::toInteger32(screen.widthTwips()),
        platform::toInteger32(screen.heightTwips()),
        supply);
    box.move((window.width() - box.width()) / 2, (window.height() - box.height()) / 2);
    box.show();
    window.repaint();
    return bench::nowMs() - start;
}

double plainRead(const QString &hostPath)
{
    const double start = bench::nowMs();
    QImageReader reader(hostPath);
    const QImage image = reader.read();
    const double elapsed = bench::nowMs() - start;
    if (image.isNull()) {
        std::fprintf(
            stderr, "QImageReader cannot read %s: %s\n", qPrintable(hostPath), qPrintable(reader.errorString()));
        std::exit(2);
    }
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr, "usage: %s PICTURE djpeg|reader METRIC TARGET [WIDTHxHEIGHT]\n", argv[0]);
        return 1;
    }
    const QFileInfo picture(args[1]);
    const QString reference = args[2];
    bench::Services fixture(QFile::encodeName(picture.absolutePath()));
    if (args.size() == 6) {
        const QStringList sides = args[5].split(u'x');
        fixture.screen.size = QSize(sides.value(0).toInt(), sides.value(1).toInt());
    }
    const QString path = fixture.programPath(QFile::encodeName(picture.absoluteFilePath()));

    QWidget window;
    window.setGeometry(fixture.screen.geometry());
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    pictures::PictureBox box(&window);
    window.show();
    QCoreApplication::processEvents();

    // djpeg at the scale the program's own decode takes for this screen, so the two do the same work.
    const QSize stored = QImageReader(picture.absoluteFilePath()).size();
    const QSize screenPixels = fixture.screen.geometry().size();
    const QSize shown = stored.boundedTo(stored.scaled(screenPixels, Qt::KeepAspectRatio));
    const QString scale = QString::number(pictures::jpegScaleNumerator(stored, shown)) + u"/8"_qs;
    const double reduction = qMin(double(stored.width()) / shown.width(), double(stored.height()) / shown.height());
    const QString leastScale = QString::number(qBound(1, qCeil(8 / reduction), 8)) + u"/8"_qs;
    const auto djpegOnce = [&](const QString &at) {
        return bench::runMs({"djpeg", "-scale", at, "-outfile", "/dev/null", picture.absoluteFilePath()});
    };
    const auto referenceOnce = [&] {
        if (reference == u"djpeg")
            return djpegOnce(scale);
        return plainRead(picture.absoluteFilePath());
    };
    try {
        showOnce(fixture, window, box, path); // warms the file cache and the code
    } catch (const std::exception &) {
        std::fprintf(stderr, "the program cannot show %s\n", qPrintable(path));
        std::printf("%s\tnot shown\t-\t-\t<= %s\tFAIL\n", qPrintable(args[3]), qPrintable(args[4]));
        return 0;
    }
    referenceOnce();
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> least;
    const bool againstLeast = reference == u"djpeg" && leastScale != scale;
    for (int i = 0; i < bench::repetitions(); ++i) {
        ours.push_back(showOnce(fixture, window, box, path));
        theirs.push_back(referenceOnce());
        if (againstLeast)
            least.push_back(djpegOnce(leastScale));
    }
    bench::printRow(args[3], bench::median(ours), bench::median(theirs), QStringLiteral("ms"), args[4].toDouble());
    if (againstLeast) // for the record: no target, as the decode no longer stops at that scale
        std::printf("%s, djpeg at %s\t%.1f ms\t%.1f ms\t%.2f\t-\tinfo\n",
            qPrintable(args[3]),
            qPrintable(leastScale),
            bench::median(ours),
            bench::median(least),
            bench::median(ours) / bench::median(least));
    return 0;
}
