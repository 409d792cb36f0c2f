#include "PictureBox.h"

#include "pictureDecode.h"
#include "platform/RuntimeError.h"

#include <QPainter>

#include <cmath>

namespace pictures
{

using platform::ErrorNumber;
using platform::RuntimeError;

namespace
{

int toLogical(int devicePixels, qreal ratio)
{
    return int(std::lround(devicePixels / ratio));
}

} // namespace

void drawInDevicePixels(QPainter &painter, QPoint deviceTopLeft, const QImage &image)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    painter.save();
    // Undoes the device's own scaling: the raster engine then copies the image as it is, without filtering.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    painter.drawImage(deviceTopLeft, plain);
    painter.restore();
}

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    allowLargestPictures();
}

PictureBox::~PictureBox() = default;

void PictureBox::load(const QByteArray &hostPath)
{
    clear(); // a refused file must leave nothing that render() could still decode
    source = std::make_unique<PictureFile>(hostPath);
    devicePixels = source->naturalSize();
}

void PictureBox::setPicture(const DecodedPicture &picture)
{
    clear();
    if (picture.error || picture.image.isNull())
        throw pictureError(picture.error.value_or(ErrorNumber::InvalidPicture));
    devicePixels = picture.natural;
    image = picture.image;
    const qreal ratio = devicePixelRatioF();
    resize(qMax(1, toLogical(image.width(), ratio)), qMax(1, toLogical(image.height(), ratio)));
    update();
}

const QImage &PictureBox::shownImage() const
{
    return image;
}

void PictureBox::setDeviceGeometry(const QRect &devicePlace)
{
    const qreal ratio = devicePixelRatioF();
    setGeometry(toLogical(devicePlace.x(), ratio),
        toLogical(devicePlace.y(), ratio),
        qMax(1, toLogical(devicePlace.width(), ratio)),
        qMax(1, toLogical(devicePlace.height(), ratio)));
    placed = devicePlace;
}

QRect PictureBox::deviceGeometry() const
{
    if (placed.isValid())
        return placed;
    const qreal ratio = devicePixelRatioF();
    return {int(std::lround(x() * ratio)),
        int(std::lround(y() * ratio)),
        int(std::lround(width() * ratio)),
        int(std::lround(height() * ratio))};
}

void PictureBox::setPaintedByWindow(bool on)
{
    paintedByWindow = on;
    update();
}

void PictureBox::setShown(bool on)
{
    if (paintedByWindow)
        shown = on;
    else
        setVisible(on);
}

bool PictureBox::isShown() const
{
    return paintedByWindow ? shown : !isHidden();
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
    if (!on && !devicePixels.isEmpty())
        resize(naturalSize());
}

bool PictureBox::stretch() const
{
    return stretched;
}

void PictureBox::render()
{
    if (!source)
        throw pictureError(ErrorNumber::InvalidPicture);
    const qreal ratio = devicePixelRatioF();
    const QSize target = stretched
        ? QSize(qMax(1, int(std::lround(width() * ratio))), qMax(1, int(std::lround(height() * ratio))))
        : devicePixels;
    const std::unique_ptr<PictureFile> decoding = std::move(source); // decoded once, closed however it ends
    image = decoding->decode(target);
    update();
}

void PictureBox::clear()
{
    source.reset();
    image = QImage();
    devicePixels = {};
    placed = {};
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (image.isNull() || paintedByWindow)
        return;
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    if (image.size() == QSize(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)))) {
        drawInDevicePixels(painter, {}, image);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image);
}

} // namespace pictures
