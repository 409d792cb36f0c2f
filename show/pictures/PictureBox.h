// The picture control of the show window: puts up a picture decoded for the screen, one pixel to one device pixel.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <memory>

namespace platform
{
class Clock;
} // namespace platform

namespace pictures
{

class Animation;
struct DecodedPicture;

/// Draws image with its top-left corner at a device pixel of the painter's device, one image pixel to one device
/// pixel, whatever the device pixel ratio: no resampling, so a fractional ratio draws as crisp as a whole one.
void drawInDevicePixels(QPainter &painter, QPoint deviceTopLeft, const QImage &image);

/// The picture control: shows a picture decoded elsewhere (PictureLoader, at the size it is shown at, so a large
/// photo is never decoded at full size only to be thrown away), put up with setPicture(). An animated GIF plays in
/// place: each frame replaces the image as it comes.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    ~PictureBox() override;

    /// Puts up a picture already decoded at the size it is shown at, in one paint: the control takes the image's
    /// size, and the image is drawn as it is, one image pixel for one device pixel. Throws the picture's
    /// RuntimeError, leaving the control empty, when it has none.
    void setPicture(const DecodedPicture &picture);

    /// The image as decoded for the screen, in device pixels.
    [[nodiscard]] const QImage &shownImage() const;

    /// Places the control at a rectangle of device pixels: its own geometry becomes the nearest logical one.
    void setDeviceGeometry(const QRect &devicePlace);
    /// The device-pixel rectangle last placed; the logical geometry times the device pixel ratio otherwise.
    [[nodiscard]] QRect deviceGeometry() const;

    /// On, the control paints nothing itself: the window draws its picture, so that the new picture replaces the
    /// old one in one frame, however the control is hidden and moved meanwhile.
    void setPaintedByWindow(bool on);

    /// The control's Visible state. Painted by its window, the control stays among the window's children and only
    /// records it: hiding or showing a child makes Qt ask the window system where the pointer is, a round trip that
    /// each tick would wait for behind the last frame.
    void setShown(bool on);
    [[nodiscard]] bool isShown() const;

    /// Lets go of the picture and its file, and of its animation.
    void clear();

    /// The clock an animated picture takes its time from (the program's real one unless set); it must outlive
    /// the control's pictures.
    void setAnimationClock(platform::Clock &clock);
    /// An animated picture plays only while not paused; a new one starts paused.
    void setAnimationPaused(bool paused);
    /// The animation of the picture put up, or null for a still one.
    [[nodiscard]] Animation *animation() const;

signals:
    /// An animated picture's next frame is now shownImage().
    void frameChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool paintedByWindow = false;
    bool shown = true;
    QImage image;
    QRect placed;
    platform::Clock *clock = nullptr;
    std::unique_ptr<Animation> playing;
};

} // namespace pictures
