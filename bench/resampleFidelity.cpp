// The measuring tool of bench/resampleFidelity.sh: test patterns made, pictures decoded to a size through the
// program's own decode path, and the figures taken of the results (mean level, SSIM, moiré spread).
//   bench_resample_fidelity lines|plate PATH SIDE     a pattern as a 24-bit BMP (or JPEG, by the name's ending)
//   bench_resample_fidelity shrink PICTURE OUT WxH    the program's decode of PICTURE at WxH, as PNG
//   bench_resample_fidelity mean IMAGE                the mean level of the green channel
//   bench_resample_fidelity ssim IMAGE REFERENCE      SSIM (11x11 Gaussian window, sigma 1.5), mean of R, G, B
//   bench_resample_fidelity spread IMAGE SIDE         moiré of a shrunk zone plate of SIDE (see zonePlate)
#include "show/pictures/pictureDecode.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QtMath>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// A grey zone plate: level 128 + 100 cos(pi r^2 / side) about the centre, so the local frequency grows from 0 at
// the centre to r / side cycles a pixel: half a cycle (the source's own limit) at the inscribed circle.
QImage zonePlate(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    const double centre = side / 2.0;
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
            const int level = int(std::lround(128 + 100 * std::cos(M_PI * (dx * dx + dy * dy) / side)));
            line[x] = qRgb(level, level, level);
        }
    }
    return image;
}

// Black and white lines of one pixel, upright.
QImage lines(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

// The standard deviation of the shrunk plate where its frequency lies beyond what the target can hold (with a
// tenth to spare for the filter's transition) and within the source's own limit: a perfect shrink is flat there,
// and whatever pattern is left is moiré.
double spread(const QImage &image, int side)
{
    const double scale = double(image.width()) / side;
    const double centre = image.width() / 2.0;
    double sum = 0, squares = 0, count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double r = std::hypot(x + 0.5 - centre, y + 0.5 - centre) / scale; // in source pixels
            const double frequency = r / side;
            if (frequency < 1.1 * 0.5 * scale || frequency > 0.5)
                continue;
            const double level = qGreen(image.pixel(x, y));
            sum += level;
            squares += level * level;
            ++count;
        }
    }
    const double mean = sum / count;
    return std::sqrt(qMax(0.0, squares / count - mean * mean));
}

double meanLevel(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGreen(image.pixel(x, y));
    return sum / (double(image.width()) * image.height());
}

// One channel blurred by the 11-tap Gaussian (sigma 1.5) both ways, edges clamped.
std::vector<double> blurred(const std::vector<double> &in, int w, int h)
{
    std::vector<double> taps(11);
    double total = 0;
    for (int i = 0; i < 11; ++i)
        total += taps[size_t(i)] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
    for (double &t : taps)
        t /= total;
    std::vector<double> across(in.size()), out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = 0; i < 11; ++i)
                s += taps[size_t(i)] * in[size_t(y) * size_t(w) + size_t(qBound(0, x + i - 5, w - 1))];
            across[size_t(y) * size_t(w) + size_t(x)] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = 0; i < 11; ++i)
                s += taps[size_t(i)] * across[size_t(qBound(0, y + i - 5, h - 1)) * size_t(w) + size_t(x)];
            out[size_t(y) * size_t(w) + size_t(x)] = s;
        }
    return out;
}

double ssim(const QImage &a, const QImage &b)
{
    const int w = a.width(), h = a.height();
    const double c1 = std::pow(0.01 * 255, 2), c2 = std::pow(0.03 * 255, 2);
    double total = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const size_t n = size_t(w) * size_t(h);
        std::vector<double> x(n), y(n), xx(n), yy(n), xy(n);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const auto level = [channel](QRgb p) {
                    return double(channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p));
                };
                const size_t i = size_t(row) * size_t(w) + size_t(col);
                x[i] = level(a.pixel(col, row));
                y[i] = level(b.pixel(col, row));
                xx[i] = x[i] * x[i];
                yy[i] = y[i] * y[i];
                xy[i] = x[i] * y[i];
            }
        const auto mx = blurred(x, w, h), my = blurred(y, w, h);
        const auto sxx = blurred(xx, w, h), syy = blurred(yy, w, h), sxy = blurred(xy, w, h);
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const double vx = sxx[i] - mx[i] * mx[i], vy = syy[i] - my[i] * my[i], cov = sxy[i] - mx[i] * my[i];
            sum += (2 * mx[i] * my[i] + c1) * (2 * cov + c2) / ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
        }
        total += sum / double(n);
    }
    return total / 3;
}

int fail(const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if ((command == u"lines" || command == u"plate") && args.size() == 4) {
        const int side = args[3].toInt();
        const QImage image = command == u"lines" ? lines(side) : zonePlate(side);
        QImageWriter writer(args[2]);
        writer.setQuality(95);
        return writer.write(image) ? 0 : fail("cannot write the pattern");
    }
    if (command == u"shrink" && args.size() == 5) {
        const QStringList sides = args[4].split(u'x');
        const QSize size(sides.value(0).toInt(), sides.value(1).toInt());
        const pictures::DecodedPicture picture = pictures::decodePicture(QFile::encodeName(args[2]), [size](QSize) {
            return size;
        });
        if (!picture.ok())
            return fail("the program cannot decode the picture");
        return picture.image.save(args[3], "PNG") ? 0 : fail("cannot write the result");
    }
    if (command == u"mean" && args.size() == 3) {
        std::printf("%.1f\n", meanLevel(QImage(args[2])));
        return 0;
    }
    if (command == u"ssim" && args.size() == 4) {
        const QImage a(args[2]), b(args[3]);
        if (a.isNull() || a.size() != b.size())
            return fail("the images differ in size");
        std::printf("%.4f\n", ssim(a, b));
        return 0;
    }
    if (command == u"spread" && args.size() == 4) {
        std::printf("%.1f\n", spread(QImage(args[2]), args[3].toInt()));
        return 0;
    }
    return fail("usage: bench_resample_fidelity lines|plate PATH SIDE | shrink PICTURE OUT WxH | mean IMAGE | "
                "ssim IMAGE REFERENCE | spread IMAGE SIDE");
}
