// Decoding pictures for the screen: the header limits against decode bombs, large GIF and BMP pictures brought to
// their fitted size, and the loader that decodes on a worker thread.
#include "show/pictures/GifFrames.h"
#include "show/pictures/PictureBox.h"
#include "show/pictures/PictureLoader.h"
#include "show/pictures/pictureDecode.h"
#include "show/pictures/pictureLimits.h"
#include "support/pictureFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using pictures::DecodedPicture;
using pictures::PictureLoader;
using pictures::Refusal;
using platform::ErrorNumber;

namespace
{

using Maker = std::function<QByteArray()>;

void putBe16(QByteArray &out, int value)
{
    out.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
}

QByteArray imageBytes(const QImage &image, const char *format, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? buffer.data() : QByteArray();
}

// A greyscale picture with a white left half, written by Qt's own encoder.
QByteArray greyJpeg(QSize size, bool progressive)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(Qt::black);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    return imageBytes(image, "jpeg", progressive);
}

QByteArray colourJpeg(QSize size, bool progressive)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    return imageBytes(image, "jpeg", progressive);
}

// A real progressive JPEG whose last scan is repeated until it has `scans` scans: the decoder only warns about
// the repeats and decodes every one, at the cost of a pass over the picture each.
QByteArray jpegWithScans(int scans)
{
    const QByteArray jpeg = greyJpeg(QSize(64, 48), true);
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2)); // entropy-coded data never holds FF DA
    constexpr int written = 6; // libjpeg's progression for one component
    if (end < 0 || last < 0 || scans < written)
        return {};
    QByteArray out = jpeg.left(end);
    const QByteArray scan = jpeg.mid(last, end - last);
    for (int i = written; i < scans; ++i)
        out.append(scan);
    return out.append(jpeg.mid(end));
}

// Sets the size in a JPEG's first frame header.
QByteArray claimingSize(QByteArray jpeg, int width, int height)
{
    for (qsizetype at = 2; at + 9 < jpeg.size(); ++at) {
        const auto marker = uchar(jpeg[at + 1]);
        if (uchar(jpeg[at]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xFF);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    return {};
}

struct Stream {
    int width = 64;
    int height = 64;
    bool progressive = false;
    int scans = 1;
    QByteArray beforeScans; ///< bytes between the frame header and the first scan
    QByteArray afterEnd; ///< bytes after the end-of-image marker
};

// A JPEG marker stream of our own: a frame header, scans of a few bytes of entropy-coded data (a stuffed 0xFF and a
// restart marker among them) and the end. It need not decode: only its markers are read.
QByteArray markerStream(const Stream &s)
{
    QByteArray out("\xFF\xD8", 2);
    out.append(QByteArray("\xFF\xE0\x00\x04\xAB\xCD", 6)); // an application segment
    out.append(char(0xFF)).append(char(s.progressive ? 0xC2 : 0xC0));
    putBe16(out, 11);
    out.append(char(8));
    putBe16(out, s.height);
    putBe16(out, s.width);
    out.append(char(1)).append(char(1)).append(char(0x11)).append(char(0));
    out.append(s.beforeScans);
    for (int i = 0; i < s.scans; ++i) {
        out.append(QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10));
        out.append(QByteArray("\x12\xFF\x00\x34\xFF\xD3\x56\xFF\xFF\xFF\x00\x78", 12));
    }
    out.append(QByteArray("\xFF\xD9", 2));
    return out.append(s.afterEnd);
}

QByteArray gifHeader(int screenWidth, int screenHeight)
{
    QByteArray out("GIF89a");
    putLe(out, quint32(screenWidth), 2);
    putLe(out, quint32(screenHeight), 2);
    out.append(char(0x80)).append('\0').append('\0'); // a global table of two colours: black, white
    return out.append(QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6));
}

// One frame of width x height at the corner, all of colour 1 (white) when small enough for a single code per pixel.
QByteArray gifFrame(int width, int height)
{
    QByteArray out(",");
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, quint32(width), 2);
    putLe(out, quint32(height), 2);
    out.append('\0');
    return out.append(QByteArray("\x02\x02\x4C\x01\x00", 5)); // clear, 1, end
}

QByteArray gif(int screenWidth, int screenHeight, int frames)
{
    QByteArray out = gifHeader(screenWidth, screenHeight);
    for (int i = 0; i < frames; ++i)
        out.append(gifFrame(1, 1));
    return out.append(';');
}

struct Bmp {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    int compression = 0;
};

QByteArray bmpHeaders(const Bmp &b, quint32 dataOffset = 54)
{
    QByteArray out("BM");
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    putLe(out, dataOffset, 4);
    putLe(out, 40, 4);
    putLe(out, quint32(b.width), 4);
    putLe(out, quint32(b.height), 4);
    putLe(out, 1, 2);
    putLe(out, quint32(b.bitsPerPixel), 2);
    putLe(out, quint32(b.compression), 4);
    out.append(QByteArray(20, '\0'));
    return out;
}

qint64 rowBytes(const Bmp &b)
{
    return (qint64(b.width) * b.bitsPerPixel + 31) / 32 * 4;
}

// A 24-bit BMP whose rows are all there but for `missing` bytes at the end.
QByteArray bmpShortBy(const Bmp &b, qint64 missing)
{
    QByteArray out = bmpHeaders(b);
    out.append(QByteArray(rowBytes(b) * b.height - missing, '\x40'));
    return out;
}

// An 8-bit run-length encoded BMP of any size in a few bytes: its rows end at once, so it is all colour 0.
QByteArray rleBmp(int width, int height)
{
    QByteArray out = bmpHeaders({width, height, 8, 1}, 54 + 8);
    out.append(QByteArray("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8));
    return out.append(QByteArray("\x00\x01", 2)); // the end of the picture
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

const char *refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        return "let through to the decoder";
    case Refusal::Malformed:
        return "refused: malformed";
    case Refusal::TooManyPixels:
        return "refused: over the pixel cap";
    case Refusal::TooManyScans:
        return "refused: too many scans";
    case Refusal::CoefficientsOverBudget:
        return "refused: coefficient buffer over the memory budget";
    case Refusal::DataShorterThanHeader:
        return "refused: rows missing from the file";
    }
    return "";
}

pictures::HeaderCheck check(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return pictures::checkPictureHeader(buffer, bytes.size());
}

// Shrunk into a screen of 800 x 600 device pixels, proportions kept, never enlarged.
QSize fitted(QSize natural)
{
    return natural.width() <= 800 && natural.height() <= 600 ? natural : natural.scaled(800, 600, Qt::KeepAspectRatio);
}

// A decode that waits for the test to let it go: a decode that takes as long as the test wants, without a clock.
class Gate
{
public:
    void open()
    {
        const std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] {
            return opened;
        });
    }
    int arrived()
    {
        const std::lock_guard lock(mutex);
        return waiting;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    int waiting = 0;
};

// A decoder that holds every path holding "slow" at a gate and records the thread it ran on.
struct Recorder {
    Recorder() = default;
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
    ~Recorder()
    {
        gate->open(); // a failed test leaves no worker waiting
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<QThread *>> thread = std::make_shared<std::atomic<QThread *>>(nullptr);

    PictureLoader::Decoder decoder() const
    {
        return [gate = gate, calls = calls, thread = thread](
                   const QByteArray &hostPath, const pictures::TargetSize &targetFor) {
            ++*calls;
            thread->store(QThread::currentThread());
            if (hostPath.contains("slow")) {
                (void)targetFor(QSize(40, 30)); // past its header: a decode that holds a picture
                gate->pass();
            }
            return pictures::decodePicture(hostPath, targetFor);
        };
    }
};

// Waits for every given-up decode to end and for anything they could still post to be handled.
bool stragglersGone()
{
    if (!QTest::qWaitFor([] {
            return PictureLoader::stragglers() == 0;
        }))
        return false;
    QCoreApplication::processEvents();
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(pictures::JpegSampling)

class tst_pictureDecode : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QByteArray hostFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        return writeFile(path, bytes) ? QFile::encodeName(path) : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    // What the header check makes of each file: the limits refuse the bombs and nothing a camera or editor writes.
    void headerCheck_data()
    {
        QTest::addColumn<Maker>("bytes");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<int>("scans"); // -1: not looked at

        QTest::newRow("baseline JPEG") << Maker([] {
            return colourJpeg(QSize(64, 48), false);
        }) << Refusal::None << 1;
        QTest::newRow("progressive colour JPEG: every scan counted") << Maker([] {
            return colourJpeg(QSize(64, 48), true);
        }) << Refusal::None << 10;
        QTest::newRow("progressive grey JPEG") << Maker([] {
            return greyJpeg(QSize(64, 48), true);
        }) << Refusal::None << 6;
        QTest::newRow("as many scans as allowed") << Maker([] {
            return jpegWithScans(pictures::pictureLimits::mostScans);
        }) << Refusal::None << pictures::pictureLimits::mostScans;
        QTest::newRow("one scan too many") << Maker([] {
            return jpegWithScans(pictures::pictureLimits::mostScans + 1);
        }) << Refusal::TooManyScans << -1;
        QTest::newRow("thousands of scans") << Maker([] {
            return markerStream({8000, 8000, true, 3000, {}, {}});
        }) << Refusal::TooManyScans << -1;
        QTest::newRow("scans behind bytes that are no marker") << Maker([] {
            return markerStream({64, 64, true, 500, QByteArray("\x00\x11\x22\xFF\x00", 5), {}});
        }) << Refusal::TooManyScans << -1;
        QTest::newRow("scans after the end of the picture do not count") << Maker([] {
            return markerStream({64, 64, true, 2, {}, markerStream({64, 64, true, 500, {}, {}})});
        }) << Refusal::None << 2;
        QTest::newRow("progressive 16000x16000 in a few bytes") << Maker([] {
            return claimingSize(greyJpeg(QSize(16, 16), true), 16000, 16000);
        }) << Refusal::CoefficientsOverBudget << 6;
        QTest::newRow("progressive 11000x11000 grey: 242 MB of coefficients") << Maker([] {
            return claimingSize(greyJpeg(QSize(16, 16), true), 11000, 11000);
        }) << Refusal::None << 6;
        // 12000x12000 grey needs 288 MB: within the floor and twice a file of 10 MB, not of 7 MB.
        QTest::newRow("progressive 12000x12000 grey in a file of 10 MB") << Maker([] {
            return claimingSize(greyJpeg(QSize(16, 16), true), 12000, 12000).append(QByteArray(10'000'000, '\0'));
        }) << Refusal::None << 6;
        QTest::newRow("progressive 12000x12000 grey in a file of 7 MB") << Maker([] {
            return claimingSize(greyJpeg(QSize(16, 16), true), 12000, 12000).append(QByteArray(7'000'000, '\0'));
        }) << Refusal::CoefficientsOverBudget << 6;
        QTest::newRow("baseline 16000x16000: one scan, no coefficient buffer") << Maker([] {
            return claimingSize(greyJpeg(QSize(16, 16), false), 16000, 16000);
        }) << Refusal::None << 1;
        QTest::newRow("sequential in two scans 16000x16000") << Maker([] {
            return markerStream({16000, 16000, false, 2, {}, {}});
        }) << Refusal::CoefficientsOverBudget << 2;
        QTest::newRow("JPEG over the pixel cap") << Maker([] {
            return claimingSize(colourJpeg(QSize(16, 16), false), 30000, 30000);
        }) << Refusal::TooManyPixels << -1;
        QTest::newRow("JPEG without a frame") << Maker([] {
            return QByteArray("\xFF\xD8\xFF\xD9", 4);
        }) << Refusal::Malformed << -1;
        QTest::newRow("JPEG segment length below two") << Maker([] {
            return QByteArray("\xFF\xD8\xFF\xE0\x00\x01\xFF\xD9", 8);
        }) << Refusal::Malformed << -1;
        QTest::newRow("JPEG of zero height") << Maker([] {
            return markerStream({64, 0, false, 1, {}, {}});
        }) << Refusal::Malformed << -1;

        QTest::newRow("GIF") << Maker([] {
            return gif(40, 30, 1);
        }) << Refusal::None << -1;
        QTest::newRow("GIF on a huge logical screen") << Maker([] {
            return gif(65535, 65535, 1);
        }) << Refusal::TooManyPixels << -1;
        QTest::newRow("GIF of 20000 frames: only the first is read") << Maker([] {
            return gif(40, 30, 20000);
        }) << Refusal::None << -1;
        QTest::newRow("GIF frame reaching past a zero screen") << Maker([] {
            QByteArray out = gifHeader(0, 0);
            QByteArray frame = gifFrame(1, 1);
            frame[5] = char(0xFF); // the frame is 65535 x 65535
            frame[6] = char(0xFF);
            frame[7] = char(0xFF);
            frame[8] = char(0xFF);
            return out.append(frame).append(';');
        }) << Refusal::TooManyPixels << -1;
        QTest::newRow("GIF without a frame") << Maker([] {
            return gifHeader(40, 30).append(';');
        }) << Refusal::Malformed << -1;

        QTest::newRow("BMP") << Maker([] {
            return bmpShortBy({30, 20, 24, 0}, 0);
        }) << Refusal::None << -1;
        QTest::newRow("BMP without its last row's padding") << Maker([] {
            return bmpShortBy({30, 20, 24, 0}, 2); // 30 x 3 bytes, padded to 92
        }) << Refusal::None << -1;
        QTest::newRow("BMP one byte short") << Maker([] {
            return bmpShortBy({30, 20, 24, 0}, 3);
        }) << Refusal::DataShorterThanHeader << -1;
        QTest::newRow("BMP claiming 8000x8000 in a hundred bytes") << Maker([] {
            return bmpHeaders({8000, 8000, 24, 0}).append(QByteArray(100, '\x40'));
        }) << Refusal::DataShorterThanHeader << -1;
        QTest::newRow("top-down BMP one row short") << Maker([] {
            return bmpHeaders({30, -20, 24, 0}).append(QByteArray(qsizetype(92) * 19, '\x40'));
        }) << Refusal::DataShorterThanHeader << -1;
        QTest::newRow("run-length BMP: few bytes cover any area") << Maker([] {
            return rleBmp(6000, 6000);
        }) << Refusal::None << -1;
        QTest::newRow("BMP over the pixel cap") << Maker([] {
            return rleBmp(20000, 20000);
        }) << Refusal::TooManyPixels << -1;
        QTest::newRow("BMP of one column 200 million rows high") << Maker([] {
            return rleBmp(1, 200'000'000);
        }) << Refusal::TooManyPixels << -1;
        QTest::newRow("BMP of zero width") << Maker([] {
            return bmpShortBy({0, 20, 24, 0}, 0);
        }) << Refusal::Malformed << -1;
        QTest::newRow("BMP with an unknown header size") << Maker([] {
            QByteArray out = bmpShortBy({30, 20, 24, 0}, 0);
            out[14] = char(30);
            return out;
        }) << Refusal::Malformed << -1;

        QTest::newRow("PNG") << Maker([] {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            return imageBytes(image, "png");
        }) << Refusal::Malformed
                             << -1;
        QTest::newRow("empty file") << Maker([] {
            return QByteArray();
        }) << Refusal::Malformed << -1;
    }

    void headerCheck()
    {
        QFETCH(Maker, bytes);
        QFETCH(Refusal, refusal);
        QFETCH(int, scans);
        const QByteArray file = bytes();
        const pictures::HeaderCheck found = check(file);
        qInfo("%s, %d scans read", refusalText(found.refusal), found.scans);
        QCOMPARE(found.refusal, refusal);
        if (scans >= 0)
            QCOMPARE(found.scans, scans);
        // However the file is cut, the check ends with a verdict.
        for (qsizetype length = 0; length < qMin<qsizetype>(file.size(), 300); ++length)
            (void)check(file.left(length));
    }

    // The coefficient buffer as libjpeg sizes it: blocks of 64 two-byte coefficients, rounded up to whole
    // sampling units per component.
    void coefficientBytes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<std::vector<pictures::JpegSampling>>("components");
        QTest::addColumn<qint64>("bytes");

        const std::vector<pictures::JpegSampling> grey{{1, 1}};
        const std::vector<pictures::JpegSampling> yuv420{{2, 2}, {1, 1}, {1, 1}};
        const std::vector<pictures::JpegSampling> yuv444{{1, 1}, {1, 1}, {1, 1}};
        QTest::newRow("grey 8x8: one block") << 8 << 8 << grey << qint64(128);
        QTest::newRow("grey 17x9: partial blocks count whole") << 17 << 9 << grey << qint64(3 * 2 * 128);
        QTest::newRow("4:2:0 17x17: luma rounded to sampling units")
            << 17 << 17 << yuv420 << qint64((16 + 4 + 4) * 128);
        QTest::newRow("48 MP 4:2:0 photo") << 8000 << 6000 << yuv420 << qint64(144'000'000);
        QTest::newRow("4:4:4 1000x1000") << 1000 << 1000 << yuv444 << qint64(3 * 125 * 125 * 128);
        QTest::newRow("grey 16000x16000") << 16000 << 16000 << grey << qint64(512'000'000);
    }

    void coefficientBytes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(std::vector<pictures::JpegSampling>, components);
        QFETCH(qint64, bytes);
        QCOMPARE(pictures::jpegCoefficientBytes(width, height, components), bytes);
    }

    // The coefficient buffer allowed grows with the file's size from a floor, within a share of the memory available.
    void budget_data()
    {
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<qint64>("budget");
        constexpr qint64 mib = qint64(1024) * 1024;
        QTest::newRow("nothing: the floor") << qint64(0) << 16'000 * mib << 256 * mib;
        QTest::newRow("a few bytes") << qint64(229) << 16'000 * mib << 256 * mib + 458;
        QTest::newRow("25 MiB: the floor and twice the file") << 25 * mib << 16'000 * mib << 306 * mib;
        QTest::newRow("25 MiB with 1 GiB available: a quarter of it") << 25 * mib << 1024 * mib << 256 * mib;
        QTest::newRow("memory unknown: the file alone") << 25 * mib << qint64(-1) << 306 * mib;
    }

    void budget()
    {
        QFETCH(qint64, fileSize);
        QFETCH(qint64, available);
        QFETCH(qint64, budget);
        QCOMPARE(pictures::coefficientBudget(fileSize, available), budget);
    }

    // A refused file is an invalid picture both to the decode and to the picture control that the show uses; a
    // good one is decoded at its fitted size.
    void decode_data()
    {
        QTest::addColumn<Maker>("bytes");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("error"); // 0: decoded
        QTest::addColumn<QSize>("natural");

        const int invalid = int(ErrorNumber::InvalidPicture);
        QTest::newRow("JPEG shrunk to fit") << Maker([] {
            return greyJpeg(QSize(1600, 600), false);
        }) << u"jpg"_qs << 0 << QSize(1600, 600);
        QTest::newRow("progressive JPEG") << Maker([] {
            return greyJpeg(QSize(400, 300), true);
        }) << u"jpg"_qs << 0 << QSize(400, 300);
        QTest::newRow("JPEG of as many scans as allowed") << Maker([] {
            return jpegWithScans(pictures::pictureLimits::mostScans);
        }) << u"jpg"_qs << 0 << QSize(64, 48);
        QTest::newRow("JPEG of a scan too many") << Maker([] {
            return jpegWithScans(pictures::pictureLimits::mostScans + 1);
        }) << u"jpg"_qs << invalid << QSize();
        QTest::newRow("JPEG of 3000 scans") << Maker([] {
            return jpegWithScans(3000);
        }) << u"jpg"_qs << invalid << QSize();
        QTest::newRow("progressive JPEG claiming 16000x16000") << Maker([] {
            return claimingSize(greyJpeg(QSize(16, 16), true), 16000, 16000);
        }) << u"jpg"_qs << invalid << QSize();
        QTest::newRow("GIF of 20000 frames shows its first") << Maker([] {
            return gif(1, 1, 20000);
        }) << u"gif"_qs << 0 << QSize(1, 1);
        QTest::newRow("GIF on a huge logical screen") << Maker([] {
            return gif(65535, 65535, 1);
        }) << u"gif"_qs << invalid << QSize();
        QTest::newRow("GIF shrunk to fit") << Maker([] {
            return gif(1200, 300, 1);
        }) << u"gif"_qs << 0 << QSize(1200, 300);
        QTest::newRow("BMP shrunk to fit") << Maker([] {
            return bmpShortBy({1000, 100, 24, 0}, 0);
        }) << u"bmp"_qs << 0 << QSize(1000, 100);
        QTest::newRow("BMP whose header claims more than the file holds") << Maker([] {
            return bmpHeaders({4000, 3000, 24, 0}).append(QByteArray(4000, '\x40'));
        }) << u"bmp"_qs << invalid << QSize();
        QTest::newRow("PNG named .jpg") << Maker([] {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            return imageBytes(image, "png");
        }) << u"jpg"_qs << invalid << QSize();
    }

    void decode()
    {
        QFETCH(Maker, bytes);
        QFETCH(QString, ending);
        QFETCH(int, error);
        QFETCH(QSize, natural);
        const QByteArray path = hostFile(u"picture."_qs + ending, bytes());
        QVERIFY(!path.isEmpty());

        const DecodedPicture picture = pictures::decodePicture(path, fitted);
        if (picture.ok())
            qInfo("decoded at %dx%d for a picture of %dx%d",
                picture.image.width(),
                picture.image.height(),
                picture.natural.width(),
                picture.natural.height());
        else
            qInfo("an invalid picture (error %d), skipped", int(*picture.error));
        QCOMPARE(picture.hostPath, path);
        QCOMPARE(picture.error ? int(*picture.error) : 0, error);
        if (error) {
            QVERIFY(picture.image.isNull());
        } else {
            QCOMPARE(picture.natural, natural);
            QCOMPARE(picture.image.size(), fitted(natural));
            QCOMPARE(picture.identity, pictures::currentIdentity(path).value());
        }

        // The picture control puts up what the decode gave, or raises its error.
        pictures::PictureBox box;
        try {
            box.setPicture(picture);
            QCOMPARE(error, 0);
            QCOMPARE(box.size(), fitted(natural));
        } catch (const platform::RuntimeError &e) {
            QCOMPARE(int(e.number()), error);
        }
        QVERIFY(QFile::remove(QFile::decodeName(path)));
    }

    // Pictures over Qt's own allocation limit (128 MiB decoded) and within ours are shown, decoded row by row into
    // the fitted size. Sizes chosen for least I/O: a 16-bit BMP decodes to four bytes a pixel, and a GIF
    // decodes into its whole logical screen however small its frame.
    void largePicturesDecode_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QSize>("natural");
        QTest::newRow("BMP of 33.6 megapixels") << u"bmp"_qs << QSize(5800, 5800);
        QTest::newRow("GIF on a screen of 36 megapixels") << u"gif"_qs << QSize(6000, 6000);
    }

    void largePicturesDecode()
    {
        QFETCH(QString, ending);
        QFETCH(QSize, natural);
        QByteArray bytes;
        if (ending == u"bmp") {
            // Left half white, right half black: 16-bit pixels of 5-5-5.
            const Bmp header{natural.width(), natural.height(), 16, 0};
            bytes = bmpHeaders(header);
            QByteArray row;
            for (int x = 0; x < natural.width(); ++x)
                putLe(row, x < natural.width() / 2 ? 0x7FFF : 0, 2);
            row.resize(rowBytes(header), '\0');
            bytes.reserve(bytes.size() + row.size() * natural.height());
            for (int y = 0; y < natural.height(); ++y)
                bytes.append(row);
        } else {
            bytes = gifHeader(natural.width(), natural.height());
            bytes.append(gifFrame(1, 1)).append(';');
        }
        const QByteArray path = hostFile(u"large."_qs + ending, bytes);
        bytes.clear();
        QVERIFY(!path.isEmpty());
        const DecodedPicture picture = pictures::decodePicture(path, fitted);
        QFile::remove(QFile::decodeName(path));
        QVERIFY(picture.ok());
        QCOMPARE(picture.natural, natural);
        QCOMPARE(picture.image.size(), QSize(600, 600));
        if (ending == u"bmp") {
            QVERIFY(qGray(picture.image.pixel(100, 300)) >= 248); // five bits a channel
            QCOMPARE(qGray(picture.image.pixel(500, 300)), 0);
        }
    }

    // A file that is not there or is no regular file is not found; a FIFO is never opened for reading.
    void notFound_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing") << u"missing"_qs;
        QTest::newRow("folder") << u"folder"_qs;
        QTest::newRow("FIFO") << u"fifo"_qs;
    }

    void notFound()
    {
        QFETCH(QString, what);
        const QString path = dir.filePath(what + u".jpg"_qs);
        if (what == u"folder")
            QVERIFY(QDir().mkdir(path));
        if (what == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        const DecodedPicture picture = pictures::decodePicture(QFile::encodeName(path), fitted);
        QCOMPARE(picture.error, std::optional(ErrorNumber::FileNotFound));
        if (what == u"folder")
            QVERIFY(QDir().rmdir(path));
        else
            QFile::remove(path);
    }

    // However a decode ends, it leaves no file open once its picture is let go, or a long show runs out of
    // descriptors; an animation holds its file while it plays, and only then.
    void noFileLeftOpen_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind :
            {"jpg", "gif", "bmp", "animated gif", "text", "empty", "fifo", "deleted", "png inside", "huge claim"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void noFileLeftOpen()
    {
        QFETCH(QString, kind);
        const bool gif = kind.endsWith(u"gif");
        const QString path = dir.filePath(u"open."_qs + (gif ? u"gif"_qs : kind == u"bmp" ? u"bmp"_qs : u"jpg"_qs));
        if (kind == u"animated gif") {
            const QList<QRgb> palette{qRgb(0, 0, 0), qRgb(255, 0, 0)};
            const GifRecipe recipe{.screen = QSize(8, 8),
                .frame = QRect(0, 0, 4, 4),
                .palette = palette,
                .indices = QByteArray(16, '\1'),
                .later = {{.frame = QRect(4, 4, 4, 4), .indices = QByteArray(16, '\1')}}};
            QVERIFY(writeBytes(path, gifBytes(recipe)));
        } else {
            QVERIFY(writePicture(path, QSize(64, 48)));
            if (!gif && kind != u"jpg" && kind != u"bmp")
                QVERIFY(makeUnloadable(kind, path));
        }
        // The descriptors open on files of the test's folder, deleted ones among them.
        const auto openFiles = [this] {
            const QDir descriptors(QStringLiteral("/proc/self/fd"));
            const QFileInfoList links =
                descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
            return std::count_if(links.cbegin(), links.cend(), [this](const QFileInfo &link) {
                return link.symLinkTarget().startsWith(dir.path());
            });
        };
        {
            const DecodedPicture picture = pictures::decodePicture(QFile::encodeName(path), fitted);
            QCOMPARE(bool(picture.animation), kind == u"animated gif");
            if (picture.animation) {
                QCOMPARE(openFiles(), 1);
                QVERIFY(!picture.animation->next().isNull());
            }
        }
        QCOMPARE(openFiles(), 0);
        QFile::remove(path);
    }

    // A picture put up ready-made takes its natural size from the decode and shows its image; a failed one is
    // raised and leaves the control empty.
    void setPicture()
    {
        const QByteArray path = hostFile(u"ready.jpg"_qs, greyJpeg(QSize(120, 80), false));
        pictures::PictureBox box;
        box.setPicture(pictures::decodePicture(path, fitted));
        QCOMPARE(box.size(), QSize(120, 80));
        const QImage shown = box.grab().toImage();
        QCOMPARE(qGray(shown.pixel(10, 40)), 255);
        QCOMPARE(qGray(shown.pixel(110, 40)), 0);

        DecodedPicture failed;
        failed.error = ErrorNumber::InvalidPicture;
        try {
            box.setPicture(failed);
            QFAIL("a failed picture was put up");
        } catch (const platform::RuntimeError &e) {
            QCOMPARE(e.number(), ErrorNumber::InvalidPicture);
        }
        QVERIFY(qGray(box.grab().toImage().pixel(10, 40)) != 255); // the picture is gone
        QFile::remove(QFile::decodeName(path));
    }

    // The loader decodes on a worker thread and hands the result over once.
    void loaderDelivers()
    {
        const QByteArray path = hostFile(u"loaded.jpg"_qs, greyJpeg(QSize(1600, 1200), false));
        Recorder recorder;
        PictureLoader loader(pictures::decodeTimeLimit, recorder.decoder());
        QSignalSpy ready(&loader, &PictureLoader::ready);
        loader.request(path, fitted);
        QVERIFY(loader.isPending());
        QCOMPARE(ready.count(), 0); // never inside the request
        QCOMPARE(loader.requestedPath(), path);
        QVERIFY(ready.wait());
        QVERIFY(loader.isReady());
        QVERIFY(!loader.isPending());
        const DecodedPicture picture = loader.take();
        QVERIFY(picture.ok());
        QCOMPARE(picture.natural, QSize(1600, 1200));
        QCOMPARE(picture.image.size(), QSize(800, 600));
        QVERIFY(recorder.thread->load() != nullptr);
        QVERIFY(recorder.thread->load() != QThread::currentThread());
        QVERIFY(!loader.isReady());
        QVERIFY(loader.requestedPath().isEmpty());
        QVERIFY(!loader.take().ok());
        QFile::remove(QFile::decodeName(path));
    }

    // A cancelled request and one superseded by another are never delivered, even once their worker is done.
    void loaderDrops_data()
    {
        QTest::addColumn<bool>("superseded");
        QTest::newRow("cancelled") << false;
        QTest::newRow("superseded") << true;
    }

    void loaderDrops()
    {
        QFETCH(bool, superseded);
        const QByteArray slow = hostFile(u"slow.jpg"_qs, greyJpeg(QSize(40, 30), false));
        const QByteArray quick = hostFile(u"quick.bmp"_qs, bmpShortBy({20, 10, 24, 0}, 0));
        Recorder recorder;
        {
            PictureLoader loader(pictures::decodeTimeLimit, recorder.decoder());
            QSignalSpy ready(&loader, &PictureLoader::ready);
            loader.request(slow, fitted);
            QTRY_COMPARE(recorder.gate->arrived(), 1);
            if (superseded) {
                loader.request(quick, fitted);
                QVERIFY(ready.wait());
            } else {
                loader.cancel();
                QVERIFY(!loader.isPending());
            }
            QCOMPARE(PictureLoader::stragglers(), 1);
            recorder.gate->open();
            QVERIFY(stragglersGone());
            QCOMPARE(ready.count(), superseded ? 1 : 0);
            QCOMPARE(loader.isReady(), superseded);
            if (superseded) {
                const DecodedPicture picture = loader.take();
                QCOMPARE(picture.hostPath, quick);
                QCOMPARE(picture.natural, QSize(20, 10));
            }
        }
        QFile::remove(QFile::decodeName(slow));
        QFile::remove(QFile::decodeName(quick));
    }

    // A prepared picture is reused only while its file is the one it was read from.
    void identity_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("current");
        QTest::newRow("unchanged") << u"none"_qs << true;
        QTest::newRow("replaced by another file of the same bytes") << u"rename"_qs << false;
        QTest::newRow("rewritten in place, same size, another time") << u"touch"_qs << false;
        QTest::newRow("grown") << u"grow"_qs << false;
        QTest::newRow("deleted") << u"delete"_qs << false;
        QTest::newRow("a folder in its place") << u"folder"_qs << false;
    }

    void identity()
    {
        QFETCH(QString, change);
        QFETCH(bool, current);
        const QByteArray bytes = greyJpeg(QSize(40, 30), false);
        const QByteArray path = hostFile(u"same.jpg"_qs, bytes);
        const QString name = QFile::decodeName(path);
        PictureLoader loader;
        QSignalSpy ready(&loader, &PictureLoader::ready);
        loader.request(path, fitted);
        QVERIFY(ready.wait());
        const DecodedPicture picture = loader.take();
        QVERIFY(picture.ok());
        if (change == u"rename") {
            QVERIFY(writeFile(name + u".new"_qs, bytes));
            QCOMPARE(::rename(QFile::encodeName(name + u".new"_qs).constData(), path.constData()), 0);
        } else if (change == u"touch") {
            QVERIFY(writeFile(name, bytes));
            const timespec times[2] = {{0, UTIME_OMIT}, {picture.identity.modifiedSeconds - 100, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        } else if (change == u"grow") {
            QVERIFY(writeFile(name, bytes + QByteArray(10, '\0')));
        } else if (change == u"delete" || change == u"folder") {
            QVERIFY(QFile::remove(name));
            if (change == u"folder")
                QVERIFY(QDir().mkdir(name));
        }
        QCOMPARE(PictureLoader::isCurrent(picture), current);
        if (change == u"folder")
            QVERIFY(QDir().rmdir(name));
        else
            QFile::remove(name);
    }

    // A decode that runs past the time limit is given up as an invalid picture; its worker finishes unseen, after
    // the loader is gone, and touches nothing freed (run under AddressSanitizer).
    void loaderTimeLimit()
    {
        const QByteArray slow = hostFile(u"slow.jpg"_qs, greyJpeg(QSize(40, 30), false));
        Recorder recorder;
        auto loader = std::make_unique<PictureLoader>(std::chrono::milliseconds(20), recorder.decoder());
        QSignalSpy ready(loader.get(), &PictureLoader::ready);
        loader->request(slow, [](QSize natural) {
            return natural;
        });
        QVERIFY(ready.wait());
        const DecodedPicture picture = loader->take();
        QCOMPARE(picture.error, std::optional(ErrorNumber::InvalidPicture));
        QCOMPARE(picture.hostPath, slow);
        QCOMPARE(PictureLoader::stragglers(), 1);
        loader.reset();
        recorder.gate->open();
        QVERIFY(stragglersGone());
        QCOMPARE(ready.count(), 1);
        QFile::remove(QFile::decodeName(slow));
    }

    // A loader destroyed while its decode runs does not wait for it, and the decode ends without touching it.
    void loaderDestroyedDuringDecode()
    {
        const QByteArray slow = hostFile(u"slow.gif"_qs, gif(300, 200, 1));
        Recorder recorder;
        {
            PictureLoader loader(pictures::decodeTimeLimit, recorder.decoder());
            loader.request(slow, fitted);
            QTRY_COMPARE(recorder.gate->arrived(), 1);
        }
        QCOMPARE(PictureLoader::stragglers(), 1);
        recorder.gate->open();
        QVERIFY(stragglersGone());
        QFile::remove(QFile::decodeName(slow));
    }

    // With as many given-up decodes of a loader running as allowed, its new work waits without a decode, and starts
    // as soon as one of them ends; still busy after the time limit, it is refused as busy.
    void loaderBusy()
    {
        const QByteArray slow = hostFile(u"slow.jpg"_qs, greyJpeg(QSize(40, 30), false));
        const QByteArray quick = hostFile(u"quick.jpg"_qs, greyJpeg(QSize(40, 30), false));
        Recorder recorder;
        PictureLoader loader(std::chrono::milliseconds(200), recorder.decoder());
        QSignalSpy ready(&loader, &PictureLoader::ready);
        for (int i = 0; i < PictureLoader::mostStragglers; ++i) {
            loader.request(slow, fitted);
            QTRY_COMPARE(recorder.gate->arrived(), i + 1);
        }
        loader.cancel();
        QCOMPARE(PictureLoader::stragglers(), PictureLoader::mostStragglers);

        loader.request(quick, fitted);
        QVERIFY(ready.wait());
        QCOMPARE(loader.givenUp(), PictureLoader::GivenUp::Busy);
        QCOMPARE(loader.take().error, std::optional(ErrorNumber::InvalidPicture));
        QCOMPARE(recorder.calls->load(), PictureLoader::mostStragglers); // tried for its limit, never decoded

        loader.request(quick, fitted);
        recorder.gate->open();
        QVERIFY(ready.wait());
        QVERIFY(loader.take().ok());
        QVERIFY(stragglersGone());
        QFile::remove(QFile::decodeName(slow));
        QFile::remove(QFile::decodeName(quick));
    }
};

QTEST_MAIN(tst_pictureDecode)
#include "tst_pictureDecode.moc"
