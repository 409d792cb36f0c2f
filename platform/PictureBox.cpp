#include "PictureBox.h"

#include "RuntimeError.h"

#include <QPainter>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Pictures beyond this are refused before anything is decoded: a header can claim any size.
constexpr qint64 largestPicture = 256LL * 1024 * 1024;

[[noreturn]] void invalidPicture()
{
    throw RuntimeError(ErrorNumber::InvalidPicture);
}

// Opens only regular files: reading a FIFO named like a picture would block for ever.
std::unique_ptr<QFile> openRegularFile(const QByteArray &hostPath)
{
    const int fd = ::open(hostPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        throw RuntimeError(ErrorNumber::FileNotFound);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw RuntimeError(ErrorNumber::FileNotFound);
    }
    return file;
}

} // namespace

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
}

void PictureBox::load(const QByteArray &hostPath)
{
    clear();
    file = openRegularFile(hostPath);
    reader = std::make_unique<QImageReader>(file.get());
    reader->setAutoTransform(true);
    const QSize stored = reader->size();
    const QByteArray format = reader->format();
    const QSize size(std::abs(stored.width()), std::abs(stored.height())); // a top-down BMP reports a negative height
    if ((format != "jpeg" && format != "gif" && format != "bmp") || size.isEmpty()
        || qint64(size.width()) * size.height() > largestPicture) {
        clear(); // a refused file must leave nothing that render() could still decode
        invalidPicture();
    }
    upright = !(reader->transformation() & QImageIOHandler::TransformationRotate90);
    devicePixels = upright ? size : size.transposed();
}

QSize PictureBox::naturalSize() const
{
    const qreal ratio = devicePixelRatioF();
    return {qMax(1, int(std::lround(devicePixels.width() / ratio))),
        qMax(1, int(std::lround(devicePixels.height() / ratio)))};
}

QSize PictureBox::naturalHimetric(float twipsPerPixelX, float twipsPerPixelY) const
{
    // 2540 HIMETRIC units to the inch, 1440 twips to the inch.
    const QSize pixels = naturalSize();
    return {int(std::lround(pixels.width() * double(twipsPerPixelX) * 2540.0 / 1440.0)),
        int(std::lround(pixels.height() * double(twipsPerPixelY) * 2540.0 / 1440.0))};
}

void PictureBox::setStretch(bool on)
{
    stretched = on;
    if (!on && reader)
        resize(naturalSize());
}

bool PictureBox::stretch() const
{
    return stretched;
}

void PictureBox::render()
{
    if (!reader)
        invalidPicture();
    const qreal ratio = devicePixelRatioF();
    QSize target = stretched
        ? QSize(qMax(1, int(std::lround(width() * ratio))), qMax(1, int(std::lround(height() * ratio))))
        : devicePixels;
    if (target != devicePixels)
        reader->setScaledSize(upright ? target : target.transposed());
    image = reader->read();
    reader.reset();
    file.reset();
    if (image.isNull())
        invalidPicture();
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    update();
}

void PictureBox::clear()
{
    reader.reset();
    file.reset();
    image = QImage();
    devicePixels = {};
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image);
}

} // namespace platform
