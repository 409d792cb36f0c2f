// The area-average row shrinker: sums of source rows weighted by the share of each target pixel they cover.
#include "RowShrinker.h"

#include <QtMath>

#include <algorithm>

namespace pictures
{

namespace
{

// Rows of three bytes a pixel: blue, green, red.
constexpr int pixelBytes = 3;
constexpr int blueByte = 0, greenByte = 1, redByte = 2;

} // namespace

RowShrinker::RowShrinker(QSize sourceSize, QSize targetSize)
    : source(sourceSize)
    , target(targetSize)
    , image(targetSize, QImage::Format_RGB32)
    , rows(sharesOf(sourceSize.height(), targetSize.height()))
    , present(size_t(qMax(0, sourceSize.width())) * pixelBytes)
    , next(size_t(qMax(0, sourceSize.width())) * pixelBytes)
{
    spanColumns();
}

// Source pixel i covers [i * target, (i + 1) * target) and target pixel x covers [x * source, (x + 1) * source) on
// a line of source * target units: with target no larger than source, a source pixel falls into one target pixel
// or is shared by two neighbours. Each target pixel's weights add up to source.
std::vector<RowShrinker::Share> RowShrinker::sharesOf(int sourceLength, int targetLength)
{
    std::vector<Share> shares(size_t(qMax(0, sourceLength)));
    const qint64 s = sourceLength;
    const qint64 t = targetLength;
    for (qint64 i = 0; i < s; ++i) {
        const qint64 first = i * t / s;
        const qint64 boundary = (first + 1) * s;
        const qint64 end = (i + 1) * t;
        const qint64 firstWeight = end <= boundary ? t : boundary - i * t;
        shares[size_t(i)] = {int(first), quint32(firstWeight), quint32(t - firstWeight)};
    }
    return shares;
}

// Rows are summed first, as they come, over whole source rows (a loop the compiler vectorises); a target row once
// complete is then brought to the target width.
// The same units as sharesOf, seen from the target: target column x takes the part of each source column that
// overlaps [x * source, (x + 1) * source).
void RowShrinker::spanColumns()
{
    const qint64 s = source.width();
    const qint64 t = target.width();
    spans.reserve(size_t(qMax<qint64>(0, t)));
    columnWeights.reserve(size_t(qMax<qint64>(0, s + t)));
    for (qint64 x = 0; x < t; ++x) {
        const qint64 begin = x * s;
        const qint64 end = (x + 1) * s;
        const qint64 first = begin / t;
        const qint64 last = (end - 1) / t;
        spans.push_back({int(first), int(last - first + 1)});
        for (qint64 i = first; i <= last; ++i)
            columnWeights.push_back(quint32(qMin((i + 1) * t, end) - qMax(i * t, begin)));
    }
    // Less than twice as wide, the usual case once the library has scaled, each target pixel takes at most three
    // source columns: three weights each (the missing ones nothing) make a loop of fixed length.
    threeTaps = std::all_of(spans.begin(), spans.end(), [](Span span) {
        return span.count <= 3;
    });
    if (threeTaps) {
        std::vector<quint32> padded(spans.size() * 3, 0);
        const quint32 *weight = columnWeights.data();
        for (size_t x = 0; x < spans.size(); ++x)
            for (int i = 0; i < spans[x].count; ++i)
                padded[3 * x + size_t(i)] = *weight++;
        columnWeights = std::move(padded);
        present.resize(present.size() + 2 * pixelBytes); // the last pixel's missing columns read nothing real
        next.resize(present.size());
    }
}

void RowShrinker::addRow(const uchar *row)
{
    if (image.isNull() || sourceRow >= source.height())
        return;
    const Share &share = rows[size_t(sourceRow)];
    const size_t count = size_t(source.width()) * pixelBytes; // the sums may run on past the row, unused
    quint32 *sums = present.data();
    const quint32 firstWeight = share.firstWeight;
    for (size_t k = 0; k < count; ++k)
        sums[k] += firstWeight * row[k];
    if (share.secondWeight) {
        quint32 *after = next.data();
        const quint32 secondWeight = share.secondWeight;
        for (size_t k = 0; k < count; ++k)
            after[k] += secondWeight * row[k];
    }
    ++sourceRow;
    // A target row is whole once the source row that ends inside it, or at its end, has been added.
    const bool rowEnds =
        share.secondWeight || sourceRow == source.height() || rows[size_t(sourceRow)].first != share.first;
    if (rowEnds) {
        writeRow(share.first);
        present.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
}

void RowShrinker::writeRow(int y)
{
    if (y < 0 || y >= target.height())
        return;
    // Every target pixel's weights add up to the source's width times its height: the average is the sum times
    // the reciprocal of that, in 48-bit fixed point (a division per channel would cost more than the rest). The
    // whole is below 2^28 (the pixel cap) and a sum at most 255 times it, so the product stays below 2^57, and the
    // reciprocal is exact to far under half a level even for a whole picture shrunk to one pixel.
    const quint64 whole = quint64(source.width()) * quint64(source.height());
    const quint64 half = whole / 2;
    constexpr int fraction = 48;
    const quint64 reciprocal = (quint64(1) << fraction) / whole + 1;
    const auto average = [half, reciprocal](quint64 sum) {
        return int(qMin<quint64>(255, ((sum + half) * reciprocal) >> fraction));
    };
    // Each target pixel sums its own source columns in registers: no two source pixels write the same memory.
    const quint32 *weight = columnWeights.data();
    auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
    if (threeTaps) {
        for (int x = 0; x < target.width(); ++x, weight += 3) {
            const quint32 *sums = present.data() + pixelBytes * size_t(spans[size_t(x)].first);
            const quint64 a = weight[0], b = weight[1], c = weight[2];
            pixels[x] = qRgb(
                average(a * sums[redByte] + b * sums[pixelBytes + redByte] + c * sums[2 * pixelBytes + redByte]),
                average(a * sums[greenByte] + b * sums[pixelBytes + greenByte] + c * sums[2 * pixelBytes + greenByte]),
                average(a * sums[blueByte] + b * sums[pixelBytes + blueByte] + c * sums[2 * pixelBytes + blueByte]));
        }
        return;
    }
    for (int x = 0; x < target.width(); ++x) {
        const Span span = spans[size_t(x)];
        const quint32 *sums = present.data() + pixelBytes * size_t(span.first);
        quint64 red = 0, green = 0, blue = 0;
        for (int i = 0; i < span.count; ++i, sums += pixelBytes) {
            const quint64 w = *weight++;
            red += w * sums[redByte];
            green += w * sums[greenByte];
            blue += w * sums[blueByte];
        }
        pixels[x] = qRgb(average(red), average(green), average(blue));
    }
}

QImage RowShrinker::takeImage()
{
    if (sourceRow < source.height())
        return {};
    return std::move(image);
}

} // namespace pictures
