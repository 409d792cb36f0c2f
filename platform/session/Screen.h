// The screen seam: the screen's geometry and its twips per pixel.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace platform
{

/// The screen the program's windows stand on, and its twips (1/1440 inch) per pixel.
class Screen
{
public:
    virtual ~Screen() = default;
    /// 1440 divided by the screen's logical dots per inch: 15 at 96 dpi, 12 at 120 dpi.
    [[nodiscard]] virtual float twipsPerPixelX() const = 0;
    [[nodiscard]] virtual float twipsPerPixelY() const = 0;
    /// The screen's geometry in (logical) pixels.
    [[nodiscard]] virtual QRect geometry() const = 0;
    /// Device pixels per logical pixel: above 1 where the window system scales the program up.
    [[nodiscard]] virtual qreal devicePixelRatio() const = 0;
    /// The display's ICC colour profile as the session publishes it; empty when none is (the display is sRGB).
    [[nodiscard]] virtual QByteArray colourProfile() const = 0;

    [[nodiscard]] float widthTwips() const;
    [[nodiscard]] float heightTwips() const;
};

/// The real screen: the one the anchor window stands on, else the primary screen.
class QtScreen : public Screen
{
public:
    void follow(QWidget *anchor);
    [[nodiscard]] float twipsPerPixelX() const override;
    [[nodiscard]] float twipsPerPixelY() const override;
    [[nodiscard]] QRect geometry() const override;
    [[nodiscard]] qreal devicePixelRatio() const override;
    [[nodiscard]] QByteArray colourProfile() const override;

private:
    [[nodiscard]] QScreen *current() const;
    QPointer<QWidget> anchorWindow;
};

} // namespace platform
