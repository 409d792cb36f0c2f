// The area-average row shrinker: sums of source rows weighted by the share of each target pixel they cover.
#include "RowShrinker.h"

#include <QtMath>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace pictures
{

namespace
{

// Rows of three bytes a pixel: blue, green, red.
constexpr int pixelBytes = 3;
constexpr int blueByte = 0, greenByte = 1, redByte = 2;

} // namespace

// Rows handed to a thread that sums them, a batch at a time: the decoder's thread decodes the next rows meanwhile.
// A few batches at most are in flight, so the rows held stay a small multiple of one row.
class RowShrinker::Pipeline
{
public:
    Pipeline(RowShrinker &owner, size_t rowBytes)
        : shrinker(owner)
        , bytes(rowBytes)
        , worker([this] {
            sumBatches();
        })
    {
    }
    ~Pipeline()
    {
        finish();
    }

    void push(const uchar *row)
    {
        if (filling.empty())
            filling = takeSpare();
        filling.insert(filling.end(), row, row + bytes);
        if (filling.size() == batchRows * bytes)
            hand(std::move(filling));
    }

    /// Waits until every row handed over has been summed.
    void finish()
    {
        if (!worker.joinable())
            return;
        if (!filling.empty())
            hand(std::move(filling));
        {
            const std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
        worker.join();
    }

private:
    static constexpr size_t batchRows = 32;
    static constexpr size_t mostBatches = 4;

    std::vector<uchar> takeSpare()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] {
            return full.size() < mostBatches;
        });
        std::vector<uchar> batch;
        if (!spare.empty()) {
            batch = std::move(spare.back());
            spare.pop_back();
        }
        batch.clear();
        batch.reserve(batchRows * bytes);
        return batch;
    }

    void hand(std::vector<uchar> batch)
    {
        {
            const std::lock_guard lock(mutex);
            full.push_back(std::move(batch));
        }
        changed.notify_all();
        filling.clear();
    }

    void sumBatches()
    {
        for (;;) {
            std::vector<uchar> batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] {
                    return !full.empty() || ended;
                });
                if (full.empty())
                    return;
                batch = std::move(full.front());
                full.pop_front();
            }
            changed.notify_all();
            for (size_t at = 0; at < batch.size(); at += bytes)
                shrinker.sumRow(batch.data() + at);
            const std::lock_guard lock(mutex);
            spare.push_back(std::move(batch));
        }
    }

    RowShrinker &shrinker;
    const size_t bytes;
    std::vector<uchar> filling;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<uchar>> full;
    std::vector<std::vector<uchar>> spare;
    bool ended = false;
    std::thread worker; ///< last: it starts once everything it uses is made
};

RowShrinker::RowShrinker(QSize sourceSize, QSize targetSize)
    : source(sourceSize)
    , target(targetSize)
    , image(targetSize, QImage::Format_RGB32)
    , rows(sharesOf(sourceSize.height(), targetSize.height()))
    , present(size_t(qMax(0, sourceSize.width())) * pixelBytes)
    , next(size_t(qMax(0, sourceSize.width())) * pixelBytes)
{
    spanColumns();
    // Below a few megapixels the sums cost less than handing the rows over.
    constexpr qint64 pipelinedPixels = 4'000'000;
    if (!image.isNull() && qint64(source.width()) * source.height() >= pipelinedPixels) {
        try {
            pipeline = std::make_unique<Pipeline>(*this, size_t(source.width()) * pixelBytes);
        } catch (const std::system_error &) { // no thread to be had: summed as added
        }
    }
}

RowShrinker::~RowShrinker() = default;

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
        present.resize(present.size() + 2 * size_t(pixelBytes)); // the last pixel's missing columns read nothing real
        next.resize(present.size());
    }
}

void RowShrinker::addRow(const uchar *row)
{
    if (pipeline)
        pipeline->push(row);
    else
        sumRow(row);
}

void RowShrinker::sumRow(const uchar *row)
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
    if (pipeline)
        pipeline->finish();
    if (sourceRow < source.height())
        return {};
    return std::move(image);
}

} // namespace pictures
