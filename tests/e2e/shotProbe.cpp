// Reads screenshots for the end-to-end journeys and writes their test pictures.
//   shotProbe box FILE X Y W H R G B TOL      bounding box "x y w h" of the pixels near a colour in a region
//   shotProbe bright FILE X Y W H             bounding box of the pixels brighter than dark grey in a region
//   shotProbe pixel FILE X Y                  "r g b" of one pixel
//   shotProbe checker FILE X Y W H            how many neighbouring pixels in the region differ (sharpness)
//   shotProbe make FILE W H R G B             a picture of one colour
//   shotProbe makeChecker FILE W H            a black and white one-pixel checkerboard
//   shotProbe makeMany FOLDER COUNT           COUNT small BMP pictures
// Prints "none" when no pixel matches.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{

int fail(const char *why)
{
    std::fprintf(stderr, "shotProbe: %s\n", why);
    return 2;
}

QImage load(const QString &file)
{
    QImage image(file);
    return image.convertToFormat(QImage::Format_RGB32);
}

int printBox(const QImage &image, QRect region, const std::function<bool(QRgb)> &matches)
{
    region &= image.rect();
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = region.left(); x <= region.right(); ++x)
            if (matches(line[x]))
                box |= QRect(x, y, 1, 1);
    }
    if (box.isNull())
        std::printf("none\n");
    else
        std::printf("%d %d %d %d\n", box.x(), box.y(), box.width(), box.height());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList a;
    for (int i = 1; i < argc; ++i)
        a << QString::fromLocal8Bit(argv[i]);
    const auto n = [&](int i) {
        return a.value(i).toInt();
    };
    const QString command = a.value(0);
    if (command == QLatin1String("box") && a.size() == 10) {
        const QColor want(n(6), n(7), n(8));
        const int tolerance = n(9);
        return printBox(load(a[1]), QRect(n(2), n(3), n(4), n(5)), [&](QRgb p) {
            return std::abs(qRed(p) - want.red()) <= tolerance && std::abs(qGreen(p) - want.green()) <= tolerance
                && std::abs(qBlue(p) - want.blue()) <= tolerance;
        });
    }
    if (command == QLatin1String("bright") && a.size() == 6)
        return printBox(load(a[1]), QRect(n(2), n(3), n(4), n(5)), [](QRgb p) {
            return qGray(p) > 96;
        });
    if (command == QLatin1String("pixel") && a.size() == 4) {
        const QImage image = load(a[1]);
        if (!image.rect().contains(n(2), n(3)))
            return fail("the pixel is outside the picture");
        const QRgb p = image.pixel(n(2), n(3));
        std::printf("%d %d %d\n", qRed(p), qGreen(p), qBlue(p));
        return 0;
    }
    if (command == QLatin1String("checker") && a.size() == 6) {
        const QImage image = load(a[1]);
        const QRect region = QRect(n(2), n(3), n(4), n(5)) & image.rect().adjusted(0, 0, -1, -1);
        long differing = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                differing += qGray(image.pixel(x, y)) / 128 != qGray(image.pixel(x + 1, y)) / 128;
        std::printf("%ld\n", differing);
        return 0;
    }
    if (command == QLatin1String("make") && a.size() == 7) {
        QImage image(n(2), n(3), QImage::Format_RGB32);
        image.fill(QColor(n(4), n(5), n(6)));
        return image.save(a[1]) ? 0 : fail("cannot write the picture");
    }
    if (command == QLatin1String("makeChecker") && a.size() == 4) {
        QImage image(n(2), n(3), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        return image.save(a[1]) ? 0 : fail("cannot write the picture");
    }
    if (command == QLatin1String("makeMany") && a.size() == 3) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(0, 128, 255));
        QDir().mkpath(a[1]);
        for (int i = 0; i < n(2); ++i)
            if (!image.save(QStringLiteral("%1/p%2.bmp").arg(a[1]).arg(i, 5, 10, QLatin1Char('0'))))
                return fail("cannot write the pictures");
        return 0;
    }
    return fail("unknown command or wrong number of arguments");
}
