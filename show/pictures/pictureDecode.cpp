#include "pictureDecode.h"

#include "jpegToSize.h"

#include <QFile>
#include <QImageReader>

#include <cstdlib>
#include <fcntl.h>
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

QByteArray formatName(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Jpeg:
        return QByteArrayLiteral("jpeg");
    case PictureKind::Gif:
        return QByteArrayLiteral("gif");
    case PictureKind::Bmp:
        return QByteArrayLiteral("bmp");
    case PictureKind::Unknown:
        break;
    }
    return {};
}

qint64 area(QSize size)
{
    return qint64(size.width()) * size.height();
}

// A GIF or BMP larger than its target is decoded whole before it is scaled down: one at a time, so that two
// workers never hold two full-size pictures (up to a gigabyte each) at once.
std::timed_mutex &fullSizeDecodes()
{
    static std::timed_mutex lock;
    return lock;
}

// What Qt's reader does with a JPEG's orientation: mirror or flip, then turn a quarter clockwise.
QImage uprightImage(QImage image, QImageIOHandler::Transformations transformation)
{
    if (transformation == QImageIOHandler::TransformationNone)
        return image;
    if (transformation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(
        transformation & QImageIOHandler::TransformationMirror, transformation & QImageIOHandler::TransformationFlip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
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
        QImageReader::setAllocationLimit(int(pictureLimits::largestPicture * bytesPerPixel / (1024 * 1024)));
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
    reader = std::make_unique<QImageReader>(file.get(), formatName(kind));
    if (kind == PictureKind::Jpeg) {
        reader->setAutoTransform(true);
        const QSize stored = reader->size();
        if (stored.isEmpty() || area(stored) > pictureLimits::largestPicture)
            fail(ErrorNumber::InvalidPicture);
        transformation = int(reader->transformation());
        upright = !(transformation & QImageIOHandler::TransformationRotate90);
        natural = upright ? stored : stored.transposed();
    } else {
        // Qt's GIF reader would walk every frame to answer the size: the header's is the one it decodes into.
        natural = check.size;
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

QImage PictureFile::decode(QSize target)
{
    if (!reader || target.isEmpty())
        fail(ErrorNumber::InvalidPicture);
    QImage image;
    const bool shrunk = target.width() <= natural.width() && target.height() <= natural.height();
    std::optional<QImage> direct;
    if (kind == PictureKind::Jpeg && shrunk)
        direct = decodeJpegToSize(int(file->handle()), upright ? target : target.transposed());
    if (direct) {
        image = uprightImage(std::move(*direct), QImageIOHandler::Transformations(transformation));
    } else if (kind == PictureKind::Jpeg) {
        if (target != natural)
            reader->setScaledSize(upright ? target : target.transposed());
        image = reader->read();
    } else {
        std::unique_lock<std::timed_mutex> fullSize(fullSizeDecodes(), std::defer_lock);
        if (area(natural) > area(target) && !fullSize.try_lock_for(decodeTimeLimit))
            fail(ErrorNumber::InvalidPicture);
        image = reader->read();
        if (!image.isNull() && image.size() != target)
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); // the whole one goes
    }
    reader.reset();
    file.reset();
    if (image.isNull())
        fail(ErrorNumber::InvalidPicture);
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

DecodedPicture decodePicture(const QByteArray &hostPath, const TargetSize &targetFor)
{
    DecodedPicture picture;
    picture.hostPath = hostPath;
    try {
        PictureFile file(hostPath);
        picture.identity = file.identity();
        picture.natural = file.naturalSize();
        picture.image = file.decode(targetFor ? targetFor(picture.natural) : picture.natural);
    } catch (const RuntimeError &error) {
        picture.image = QImage();
        picture.error =
            error.number() == ErrorNumber::FileNotFound ? ErrorNumber::FileNotFound : ErrorNumber::InvalidPicture;
    } catch (const std::exception &) { // an allocation that failed: a picture that cannot be shown
        picture.image = QImage();
        picture.error = ErrorNumber::InvalidPicture;
    }
    return picture;
}

} // namespace pictures
