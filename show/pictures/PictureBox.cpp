// The picture control: sizing, placing and drawing a picture one image pixel to one device pixel.
#include "PictureBox.h"

#include "Animation.h"
#include "pictureDecode.h"
#include "platform/Clock.h"
#include "platform/RuntimeError.h"

#include <QPainter>

#include <cmath>

namespace pictures
{

using platform::ErrorNumber;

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
}

PictureBox::~PictureBox() = default;

void PictureBox::setPicture(const DecodedPicture &picture)
{
    clear();
    if (picture.error || picture.image.isNull())
        throw pictureError(picture.error.value_or(ErrorNumber::InvalidPicture));
    image = picture.image;
    const qreal ratio = devicePixelRatioF();
    resize(qMax(1, toLogical(image.width(), ratio)), qMax(1, toLogical(image.height(), ratio)));
    if (picture.animation) {
        static platform::SystemClock systemClock;
        playing = std::make_unique<Animation>(picture.animation, image, clock ? *clock : systemClock);
        connect(playing.get(), &Animation::frameChanged, this, [this] {
            image = playing->frame();
            update();
            emit frameChanged();
        });
    }
    update();
}

void PictureBox::setAnimationClock(platform::Clock &animationClock)
{
    clock = &animationClock;
}

void PictureBox::setAnimationPaused(bool paused)
{
    if (playing)
        playing->setPaused(paused);
}

Animation *PictureBox::animation() const
{
    return playing.get();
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

void PictureBox::clear()
{
    playing.reset();
    image = QImage();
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
