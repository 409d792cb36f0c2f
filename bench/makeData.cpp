// Makes the benchmarks' files: photo-like pictures, catalogue trees and a crowded folder.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{

// Smooth light and shapes with grain on top: compresses like a photo, not like a flat colour or pure noise.
QImage photoLike(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    struct Blob {
        double x, y, r;
        int red, green, blue;
    };
    std::vector<Blob> blobs;
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 12; ++i)
        blobs.push_back({unit(random) * width,
            unit(random) * height,
            (0.05 + unit(random) * 0.25) * width,
            int(unit(random) * 120) - 60,
            int(unit(random) * 120) - 60,
            int(unit(random) * 120) - 60});
    std::uint32_t noise = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double fy = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width;
            double r = 90 + 100 * fx + 30 * std::sin(fy * 9);
            double g = 110 + 60 * fy + 25 * std::sin(fx * 13);
            double b = 140 - 70 * fx * fy;
            for (const Blob &blob : blobs) {
                const double dx = x - blob.x;
                const double dy = y - blob.y;
                if (std::abs(dx) < blob.r && std::abs(dy) < blob.r && dx * dx + dy * dy < blob.r * blob.r) {
                    r += blob.red;
                    g += blob.green;
                    b += blob.blue;
                }
            }
            noise = noise * 1664525u + 1013904223u;
            const int grain = int((noise >> 24) % 35) - 17;
            line[x] = qRgb(std::clamp(int(r) + grain, 0, 255),
                std::clamp(int(g) + grain, 0, 255),
                std::clamp(int(b) + grain, 0, 255));
        }
    }
    return image;
}

void writeBits(QByteArray &out, std::uint32_t &buffer, int &bits, std::uint32_t code, int width)
{
    buffer |= code << bits;
    bits += width;
    while (bits >= 8) {
        out.append(char(buffer & 0xFF));
        buffer >>= 8;
        bits -= 8;
    }
}

// Qt reads GIF but cannot write it: an LZW stream of literal codes only, with a clear code before the code width
// would grow, on a 6x6x6 colour cube.
bool writeGif(const QString &path, const QImage &image)
{
    QByteArray out("GIF89a");
    const auto word = [&](int value) {
        out.append(char(value & 0xFF));
        out.append(char((value >> 8) & 0xFF));
    };
    word(image.width());
    word(image.height());
    out.append(char(0xF7)); // global colour table of 256 entries
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < 256; ++i) {
        const int c = std::min(i, 215);
        out.append(char(c / 36 * 51));
        out.append(char(c / 6 % 6 * 51));
        out.append(char(c % 6 * 51));
    }
    out.append(',');
    word(0);
    word(0);
    word(image.width());
    word(image.height());
    out.append('\0');
    out.append(char(8));
    QByteArray codes;
    std::uint32_t buffer = 0;
    int bits = 0;
    int sinceClear = 0;
    writeBits(codes, buffer, bits, 256, 9);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int index = (qRed(p) + 25) / 51 * 36 + (qGreen(p) + 25) / 51 * 6 + (qBlue(p) + 25) / 51;
            writeBits(codes, buffer, bits, std::uint32_t(index), 9);
            if (++sinceClear == 250) {
                writeBits(codes, buffer, bits, 256, 9);
                sinceClear = 0;
            }
        }
    }
    writeBits(codes, buffer, bits, 257, 9);
    if (bits > 0)
        codes.append(char(buffer & 0xFF));
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const qsizetype n = std::min<qsizetype>(255, codes.size() - i);
        out.append(char(n));
        out.append(codes.mid(i, n));
    }
    out.append('\0');
    out.append(';');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

void touch(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// 1000 folders, ten to a level, each with pictures of the three kinds (the first ten .JPG) and other files.
void makeTree(const QString &root, int pictures, const QStringList &otherEndings, int others)
{
    const QStringList pictureEndings{"JPG", "jpg", "gif", "bmp", "Jpg"};
    QStringList level{root};
    int folders = 0;
    while (folders < 1000) {
        QStringList next;
        for (const QString &parent : level) {
            for (int i = 0; i < 10 && folders < 1000; ++i, ++folders) {
                const QString folder = parent + QStringLiteral("/Album %1").arg(i);
                QDir().mkpath(folder);
                for (int p = 0; p < pictures; ++p) {
                    const QString ending = p < 10 ? QStringLiteral("JPG") : pictureEndings[p % pictureEndings.size()];
                    touch(folder + QStringLiteral("/IMG_%1.%2").arg(p, 4, 10, QChar(u'0')).arg(ending));
                }
                for (int o = 0; o < others; ++o)
                    touch(folder + QStringLiteral("/notes %1.%2").arg(o).arg(otherEndings[o % otherEndings.size()]));
                next.append(folder);
            }
        }
        level = next;
    }
}

// A folder of many files, a third of them pictures of the three kinds in both cases.
void makeCrowd(const QString &folder, int count)
{
    QDir().mkpath(folder);
    const QStringList pictureEndings{"jpg", "JPG", "gif", "GIF", "bmp", "BMP"};
    for (int i = 0; i < count; ++i) {
        const QString ending = i % 3 == 0 ? pictureEndings[(i / 3) % pictureEndings.size()] : QStringLiteral("dat");
        touch(folder + QStringLiteral("/file%1.%2").arg(i).arg(ending));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr,
            "usage: %s jpeg|gif|bmp PATH WIDTH HEIGHT [SEED] | tree|albums ROOT | crowd FOLDER COUNT\n",
            argv[0]);
        return 1;
    }
    const QString kind = args[1];
    const QString path = args[2];
    if (kind == u"tree") { // 20 pictures and 10 other files a folder: a show takes the first 2000
        makeTree(path, 20, {"txt"}, 10);
        return 0;
    }
    if (kind == u"albums") { // 2 pictures and 28 other files a folder, some named nearly like pictures: 2000 in all
        makeTree(path, 2, {"txt", "jpeg", "png", "xmp"}, 28);
        return 0;
    }
    if (kind == u"crowd") {
        makeCrowd(path, args.value(3).toInt());
        return 0;
    }
    const QImage image = photoLike(args.value(3).toInt(), args.value(4).toInt(), args.value(5, "1").toUInt());
    bool written = false;
    if (kind == u"jpeg") {
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        written = writer.write(image);
    } else if (kind == u"gif") {
        written = writeGif(path, image);
    } else if (kind == u"bmp") {
        written = image.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
    }
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
