// Opening, checking and decoding a picture file at its shown size: the file's kind picks the decoder.
#include "pictureDecode.h"

#include "GifFrames.h"
#include "RowShrinker.h"
#include "bmpToSize.h"
#include "colourTransform.h"
#include "gifBlocks.h"
#include "gifToSize.h"
#include "jpegToSize.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pictures
{

using platform::ErrorNumber;
using platform::RuntimeError;

namespace
{

[[noreturn]] void fail(ErrorNumber number)
{
    throw pictureError(number);
}

// Opens only regular files: reading a FIFO named like a picture would block for ever.
std::unique_ptr<QFile> openRegularFile(const QByteArray &hostPath, FileIdentity &identity)
{
    const int fd = ::open(hostPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        fail(ErrorNumber::FileNotFound);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(ErrorNumber::FileNotFound);
    }
    identity = identityOf(info);
    return file;
}

qint64 area(QSize size)
{
    return qint64(size.width()) * size.height();
}

// An Exif orientation as Qt's reader applies it: mirror or flip, then turn a quarter clockwise.
QImage uprightImage(QImage image, int orientation)
{
    switch (orientation) {
    case 2:
        return std::move(image).mirrored(true, false);
    case 3:
        return std::move(image).mirrored(true, true);
    case 4:
        return std::move(image).mirrored(false, true);
    case 5: // flipped, then turned
        return std::move(image).mirrored(false, true).transformed(QTransform().rotate(90));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7: // mirrored, then turned
        return std::move(image).mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

bool turned(int orientation)
{
    return orientation >= 5;
}

} // namespace

RuntimeError pictureError(ErrorNumber number)
{
    return number == ErrorNumber::FileNotFound
        ? RuntimeError(number, QStringLiteral("File not found"))
        : RuntimeError(ErrorNumber::InvalidPicture, QStringLiteral("Invalid picture"));
}

void allowLargestPictures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr qint64 bytesPerPixel = 4;
        QImageReader::setAllocationLimit(int(pictureLimits::largestPicture * bytesPerPixel / 1024 / 1024));
    });
}

PictureFile::PictureFile(const QByteArray &hostPath)
{
    allowLargestPictures();
    file = openRegularFile(hostPath, fileIdentity);
    const HeaderCheck check = checkPictureHeader(*file, fileIdentity.size);
    if (check.refusal != Refusal::None || !file->seek(0))
        fail(ErrorNumber::InvalidPicture);
    kind = check.kind;
    if (kind == PictureKind::Jpeg) {
        jpeg = std::make_unique<JpegToSize>(int(file->handle()), fileIdentity.size);
        const QSize stored = jpeg->storedSize();
        if (!jpeg->ok() || stored.isEmpty() || area(stored) > pictureLimits::largestPicture)
            fail(ErrorNumber::InvalidPicture);
        orientation = jpeg->orientation();
        natural = turned(orientation) ? stored.transposed() : stored;
    } else {
        natural = check.size; // the logical screen of a GIF, grown to its first frame when it says zero
    }
    if (natural.isEmpty())
        fail(ErrorNumber::InvalidPicture);
}

PictureFile::~PictureFile() = default;

QSize PictureFile::naturalSize() const
{
    return natural;
}

const FileIdentity &PictureFile::identity() const
{
    return fileIdentity;
}

QImage PictureFile::decode(QSize target, QByteArrayView displayProfile)
{
    if (!file || target.isEmpty())
        fail(ErrorNumber::InvalidPicture);
    // Decoded no larger than stored; a target beyond it in either direction is reached by scaling afterwards.
    QImage image;
    if (kind == PictureKind::Jpeg) {
        const QSize storedTarget = turned(orientation) ? target.transposed() : target;
        image = uprightImage(jpeg->decode(storedTarget.boundedTo(jpeg->storedSize()), displayProfile), orientation);
    } else if (kind == PictureKind::Gif) {
        image = decodeGif(target, displayProfile);
    } else if (file->seek(0)) {
        image = decodeBmpToSize(*file, target.boundedTo(natural), displayProfile);
    }
    jpeg.reset();
    file.reset();
    if (image.isNull())
        fail(ErrorNumber::InvalidPicture);
    if (image.size() != target)
        image = enlarged(image, target);
    return image;
}

std::shared_ptr<GifFrames> PictureFile::animation() const
{
    return frames;
}

// A GIF's first frame is decoded row by row as it comes; an animated one keeps its file open for the frames after
// it, drawn on a composite of its screen.
QImage PictureFile::decodeGif(QSize target, QByteArrayView displayProfile)
{
    gifBlocks::Outline outline = gifBlocks::outlineOf(*file);
    if (!file->seek(0))
        return {};
    qint64 frameEnd = -1;
    QImage image = decodeGifToSize(*file, target.boundedTo(natural), &frameEnd);
    if (const auto colours = ColourTransform::between(outline.iccProfile, PixelLayout::Rgb, displayProfile))
        colours->convertImage(image);
    if (image.isNull() || frameEnd < 0 || area(natural) > largestAnimatedScreen)
        return image;
    gifBlocks::readToSecondFrame(*file, frameEnd, outline);
    if (outline.animated)
        frames = std::make_shared<GifFrames>(std::move(file), outline, natural, target, displayProfile);
    return image;
}

DecodedPicture decodePictureForDisplay(
    const QByteArray &hostPath, const TargetSize &targetFor, const QByteArray &displayProfile)
{
    DecodedPicture picture;
    picture.hostPath = hostPath;
    try {
        PictureFile file(hostPath);
        picture.identity = file.identity();
        picture.natural = file.naturalSize();
        picture.image = file.decode(targetFor ? targetFor(picture.natural) : picture.natural, displayProfile);
        picture.animation = file.animation();
    } catch (const RuntimeError &error) {
        picture.image = QImage();
        picture.error =
            error.number() == ErrorNumber::FileNotFound ? ErrorNumber::FileNotFound : ErrorNumber::InvalidPicture;
    } catch (const std::exception &) { // an allocation that failed: a picture that cannot be shown
        picture.image = QImage();
        picture.error = ErrorNumber::InvalidPicture;
    }
    // The decode's buffers are free now, but glibc keeps their pages for later: they go back to the system here,
    // on the worker, rather than stay with the show while its pictures are on screen.
    malloc_trim(0);
    return picture;
}

DecodedPicture decodePicture(const QByteArray &hostPath, const TargetSize &targetFor)
{
    return decodePictureForDisplay(hostPath, targetFor, {});
}

} // namespace pictures
