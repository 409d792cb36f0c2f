// The linear-light resampler: each source row filtered across into a ring, each target row filtered down from the
// ring once its rows are in; wide pictures split into strips of columns that worker threads filter side by side.
#include "RowShrinker.h"

#include "filterTaps.h"

#include <QThreadPool>
#include <QtMath>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

namespace pictures
{

namespace
{

// Rows of three bytes a pixel: blue, green, red.
constexpr int pixelBytes = 3;
constexpr int blueByte = 0, greenByte = 1, redByte = 2;

// The resampler's own threads: its tasks never wait on anything, so a decode waiting for them cannot be held up by
// other decodes that fill the loaders' pool.
QThreadPool &bandThreads()
{
    static QThreadPool pool;
    return pool;
}

} // namespace

// One pixel's light as four lanes (blue, green, red and an unused one): each tap is one multiply-add of all four,
// in whatever vector instructions the machine has.
using Light = float __attribute__((vector_size(16)));

// Target columns [begin, end) of every target row, from the source columns they take.
class RowShrinker::Band
{
public:
    Band(std::shared_ptr<const FilterTaps> columnTaps,
        std::shared_ptr<const FilterTaps> rowTaps,
        int begin,
        int end,
        QImage &image)
        : columns(std::move(columnTaps))
        , rows(std::move(rowTaps))
        , firstColumn(begin)
        , width(end - begin)
        , pixels(image.bits())
        , bytesPerLine(size_t(image.bytesPerLine()))
        , sourceBegin(columns->first[size_t(begin)])
        , ringRows(rows->most)
    {
        int sourceEnd = 0;
        for (int x = begin; x < end; ++x)
            sourceEnd = qMax(sourceEnd, columns->first[size_t(x)] + columns->count[size_t(x)]);
        linear.resize(size_t(sourceEnd - sourceBegin));
        ring.resize(size_t(ringRows) * size_t(width));
        sums.resize(size_t(width));
    }

    void addRow(const uchar *row)
    {
        const float *light = linearOfLevel();
        const uchar *in = row + size_t(sourceBegin) * pixelBytes;
        for (size_t i = 0; i < linear.size(); ++i, in += pixelBytes)
            linear[i] = Light{light[in[blueByte]], light[in[greenByte]], light[in[redByte]], 0};
        Light *out = ring.data() + size_t(rowsIn % ringRows) * size_t(width);
        const size_t stride = size_t(columns->stride);
        for (int x = 0; x < width; ++x) {
            const size_t column = size_t(firstColumn) + size_t(x);
            const float *weight = columns->weights.data() + column * stride;
            const Light *from = linear.data() + (columns->first[column] - sourceBegin);
            Light sum = {};
            for (int t = 0; t < columns->count[column]; ++t)
                sum += weight[t] * from[t];
            out[x] = sum;
        }
        ++rowsIn;
        // A target row is ready once its last source row is in; the ring still holds its first.
        const int height = int(rows->first.size());
        while (nextRow < height && rows->first[size_t(nextRow)] + rows->count[size_t(nextRow)] <= rowsIn)
            writeRow(nextRow++);
    }

private:
    void writeRow(int y)
    {
        std::fill(sums.begin(), sums.end(), Light{});
        const float *weight = rows->weights.data() + size_t(y) * size_t(rows->stride);
        const int first = rows->first[size_t(y)];
        for (int t = 0; t < rows->count[size_t(y)]; ++t) {
            const float w = weight[t];
            const Light *in = ring.data() + size_t((first + t) % ringRows) * size_t(width);
            for (int x = 0; x < width; ++x)
                sums[size_t(x)] += w * in[x];
        }
        // The filter's lobes may overshoot past black or white at hard edges: clamped.
        const uchar *level = levelOfLinear();
        const auto toLevel = [level](float light) {
            return level[qRound(qBound(0.0f, light, 65535.0f))];
        };
        uchar *out = pixels + size_t(y) * bytesPerLine + size_t(firstColumn) * pixelBytes;
        for (int x = 0; x < width; ++x, out += pixelBytes) {
            const Light &pixel = sums[size_t(x)];
            out[0] = toLevel(pixel[redByte]);
            out[1] = toLevel(pixel[greenByte]);
            out[2] = toLevel(pixel[blueByte]);
        }
    }

    const std::shared_ptr<const FilterTaps> columns;
    const std::shared_ptr<const FilterTaps> rows;
    const int firstColumn;
    const int width;
    uchar *const pixels; ///< the target's pixels: this band writes only its own columns of them
    const size_t bytesPerLine;
    const int sourceBegin; ///< the first source column any of the band's columns takes
    const int ringRows; ///< rows in the ring: the most any target row takes
    std::vector<Light> linear; ///< the source row's columns this band takes
    std::vector<Light> ring; ///< source rows filtered across, row r in slot r % ringRows
    std::vector<Light> sums;
    int rowsIn = 0;
    int nextRow = 0;
};

// Rows handed to the bands in batches, each band working through its batches in order on a pool thread; the caller
// decodes the next rows meanwhile. A few batches of bounded size at most are in flight, so the rows held stay a
// small multiple of one row, and the threads wake the caller only when it waits for them.
class RowShrinker::Workers
{
public:
    Workers(std::vector<std::unique_ptr<Band>> &bandList, size_t rowBytes)
        : bands(bandList)
        , bytes(rowBytes)
        , batchRows(qMax<size_t>(1, batchBytes / rowBytes))
        , queues(bandList.size())
    {
        spare.reserve(mostBatches + 1); // the workers hand buffers back without allocating on their threads
    }
    ~Workers()
    {
        finish();
    }

    /// Where the next row goes: bytes of it, handed over by added().
    uchar *nextRow()
    {
        if (!filling)
            filling = takeSpare();
        return filling->bytes.data() + filling->rows * bytes;
    }

    void added()
    {
        if (++filling->rows == batchRows)
            hand();
    }

    /// Waits until every row handed over has been filtered by every band.
    void finish()
    {
        if (filling && filling->rows > 0)
            hand(true);
        std::unique_lock lock(mutex);
        startIdle(0, 1);
        waitFor(lock, [this] {
            return inFlight == 0 && running == 0;
        });
    }

private:
    static constexpr size_t batchBytes = size_t(256) * 1024;
    static constexpr int mostBatches = 4;

    struct Batch {
        std::vector<uchar> bytes;
        size_t rows = 0;
        std::atomic<int> pending{0}; ///< bands still to filter it
    };

    template <typename Condition> void waitFor(std::unique_lock<std::mutex> &lock, Condition condition)
    {
        ownerWaits = true;
        changed.wait(lock, condition);
        ownerWaits = false;
    }

    std::shared_ptr<Batch> takeSpare()
    {
        std::unique_lock lock(mutex);
        if (inFlight >= mostBatches)
            startIdle(0, 1); // whatever waits is worked on before the caller waits for it
        waitFor(lock, [this] {
            return inFlight < mostBatches;
        });
        auto batch = std::make_shared<Batch>();
        if (!spare.empty()) {
            batch->bytes = std::move(spare.back());
            spare.pop_back();
        }
        batch->bytes.resize(batchRows * bytes);
        return batch;
    }

    // Waking a thread costs the waker a system call, dear on a virtual machine: the caller wakes only the first
    // band, once a few batches wait for it (or at the end), and that band wakes the others as it takes each batch.
    void hand(bool last = false)
    {
        const std::lock_guard lock(mutex);
        ++inFlight;
        filling->pending = int(bands.size());
        for (Queue &queue : queues)
            queue.batches.push_back(filling);
        filling.reset();
        if (last || queues[0].batches.size() >= size_t(mostBatches / 2))
            startIdle(0, 1);
    }

    /// Starts the bands from first to end that have batches waiting and no task; under the lock.
    void startIdle(size_t first, size_t end)
    {
        for (size_t band = first; band < end; ++band) {
            if (queues[band].running || queues[band].batches.empty())
                continue;
            queues[band].running = true;
            ++running;
            bandThreads().start([this, band] {
                work(band);
            });
        }
    }

    void work(size_t band)
    {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                const std::lock_guard lock(mutex);
                Queue &queue = queues[band];
                if (queue.batches.empty()) {
                    queue.running = false;
                    --running;
                    if (ownerWaits)
                        changed.notify_all(); // under the lock: once it is released the owner may be gone
                    return;
                }
                batch = std::move(queue.batches.front());
                queue.batches.pop_front();
                if (band == 0)
                    startIdle(1, queues.size());
            }
            for (size_t row = 0; row < batch->rows; ++row)
                bands[band]->addRow(batch->bytes.data() + row * bytes);
            if (--batch->pending == 0) {
                const std::lock_guard lock(mutex);
                spare.push_back(std::move(batch->bytes));
                --inFlight;
                if (ownerWaits)
                    changed.notify_all();
            }
        }
    }

    struct Queue {
        std::deque<std::shared_ptr<Batch>> batches;
        bool running = false;
    };

    std::vector<std::unique_ptr<Band>> &bands;
    const size_t bytes;
    const size_t batchRows;
    std::shared_ptr<Batch> filling;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Queue> queues;
    std::vector<std::vector<uchar>> spare;
    int inFlight = 0; ///< batches some band has still to filter
    int running = 0; ///< bands with a pool task
    bool ownerWaits = false;
};

RowShrinker::RowShrinker(QSize sourceSize, QSize target, int bandCount)
    : source(sourceSize)
    , image(target, shownFormat)
{
    if (source.isEmpty()) {
        image = QImage(); // no rows to make it of
        return;
    }
    if (image.isNull())
        return;
    copying = source == target;
    if (copying)
        return;
    // Below a megapixel or so the filter costs less than handing the rows over; above, a band a megapixel of the
    // source and a quarter megapixel of the target (each thread costs memory of its own), up to eight: past that
    // the threads mostly wait on the decoder and the memory.
    if (bandCount <= 0) {
        constexpr qint64 mostBands = 8;
        const qint64 megapixels = qint64(source.width()) * source.height() / 1'000'000;
        const qint64 targetQuarters = qint64(target.width()) * target.height() / 250'000;
        bandCount = int(qBound<qint64>(
            1, qMin(megapixels, targetQuarters), qMin<qint64>(mostBands, bandThreads().maxThreadCount())));
    }
    bandCount = qBound(1, bandCount, qMax(1, target.width() / 32));
    try {
        const auto columns = std::make_shared<const FilterTaps>(tapsOf(source.width(), target.width()));
        const auto rows = std::make_shared<const FilterTaps>(tapsOf(source.height(), target.height()));
        for (int band = 0; band < bandCount; ++band) {
            const int begin = int(qint64(target.width()) * band / bandCount);
            const int end = int(qint64(target.width()) * (band + 1) / bandCount);
            bands.push_back(std::make_unique<Band>(columns, rows, begin, end, image));
        }
        if (bandCount > 1)
            workers = std::make_unique<Workers>(bands, size_t(source.width()) * pixelBytes);
    } catch (const std::bad_alloc &) { // too large a ring for the memory to be had: no picture
        bands.clear();
        image = QImage();
    }
}

RowShrinker::~RowShrinker() = default;

void RowShrinker::addRow(const uchar *row)
{
    if (image.isNull() || sourceRow >= source.height())
        return;
    if (workers) {
        std::memcpy(workers->nextRow(), row, size_t(source.width()) * pixelBytes);
        workers->added();
    } else {
        take(row);
    }
    ++sourceRow;
}

uchar *RowShrinker::nextRow()
{
    if (workers)
        return workers->nextRow();
    spareRow.resize(size_t(qMax(0, source.width())) * pixelBytes);
    return spareRow.data();
}

void RowShrinker::addNextRow()
{
    if (image.isNull() || sourceRow >= source.height())
        return;
    if (workers)
        workers->added();
    else
        take(spareRow.data());
    ++sourceRow;
}

void RowShrinker::take(const uchar *row)
{
    if (copying) {
        uchar *out = image.scanLine(sourceRow);
        for (int x = 0; x < source.width(); ++x, row += pixelBytes, out += pixelBytes) {
            out[0] = row[redByte];
            out[1] = row[greenByte];
            out[2] = row[blueByte];
        }
    } else {
        bands.front()->addRow(row);
    }
}

QImage RowShrinker::takeImage()
{
    if (workers)
        workers->finish();
    if (sourceRow < source.height())
        return {};
    return std::move(image);
}

QImage enlarged(const QImage &image, QSize target)
{
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(shownFormat);
}

} // namespace pictures
