#include "PictureBox.h"

#include "RuntimeError.h"
#include "pictureDecode.h"

#include <QPainter>

#include <cmath>

namespace platform
{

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
    image.setDevicePixelRatio(devicePixelRatioF());
    update();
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
    image.setDevicePixelRatio(ratio);
    update();
}

void PictureBox::clear()
{
    source.reset();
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
