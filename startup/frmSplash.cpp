// The splash window and the start-up sequence its load runs: lay out, show, wait, hand over to the control window.
#include "frmSplash.h"

#include "platform/Clock.h"
#include "platform/Services.h"
#include "platform/Twips.h"
#include "platform/Yield.h"
#include "platform/session/MousePointer.h"
#include "platform/session/Screen.h"
#include "platform/session/waylandConnection.h"
#include "platform/settings/leadingNumber.h"
#include "splashLayout.h"

#include <QLabel>
#include <QPixmap>
#include <QWindow>

namespace
{

constexpr double secondsPerDay = 86400;
// A compositor shows a frame at its next refresh, a few milliseconds away; one that is slower must not lengthen
// the start by more than this.
constexpr int frameShownMilliseconds = 250;

QLabel *splashLabel(QWidget *parent, const char *name, const QString &caption, const QColor &colour)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setAccessibleName(caption);
    label->setAccessibleDescription(caption);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

void splashPause(platform::Clock &clock)
{
    const double target = platform::roundHalfEven(clock.secondsSinceMidnight()) + 2;
    double previous = clock.secondsSinceMidnight();
    double offset = 0; // a day's seconds once the clock has started again at midnight
    // A clock set back (summer time ending, a time server) must not stretch the wait: it ends after 2.5 seconds
    // of naps at most, whatever the clock says.
    for (int naps = 0; previous + offset < target && naps < 250; ++naps) {
        clock.nap();
        const double reading = clock.secondsSinceMidnight();
        if (reading < previous - secondsPerDay / 2)
            offset += secondsPerDay;
        previous = reading;
    }
}

frmSplash::frmSplash(platform::Services &platformServices, std::function<void()> loadControl)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
    , services(platformServices)
    , loadControlWindow(std::move(loadControl))
{
    setObjectName(QStringLiteral("frmSplash"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    QFont small = font(); // the labels' places were drawn for a small 8-point font
    small.setPointSizeF(7);
    setFont(small);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Zel Slideshow"));
    Image1->setAccessibleDescription(QStringLiteral("Splash picture"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/splash.gif")));
    Label3 = splashLabel(this, "Label3", QStringLiteral("Email comments to:"), Qt::white);
    Label4 = splashLabel(this, "Label4", QStringLiteral("comments@zel.example"), Qt::white);
    Label2 = splashLabel(this, "Label2", QStringLiteral("Zel Slideshow is freeware."), Qt::white);
    Label1 = splashLabel(this, "Label1", QStringLiteral("Version:"), QColor(192, 192, 192));
}

void frmSplash::layOut()
{
    const platform::Screen &screen = services.screen;
    // The layout follows the screen's real density: where the window system scales the program up (120 dpi shown
    // as 96 at a ratio of 1.25), its twips per device pixel, with the picture drawn one pixel to a device pixel.
    const qreal ratio = screen.devicePixelRatio();
    QPixmap picture = Image1->pixmap();
    picture.setDevicePixelRatio(ratio);
    Image1->setPixmap(picture);
    const splashLayout::Layout layout =
        splashLayout::forDensity(picture.width(), picture.height(), screen.twipsPerPixelX() / float(ratio));
    const auto place = [&](QWidget *widget, const QRectF &r) {
        platform::place(widget, float(r.left()), float(r.top()), float(r.width()), float(r.height()), screen);
    };
    // A window of fixed size is one that tiling and stacking compositors float and centre, where a client
    // cannot place its windows itself.
    setFixedSize(platform::toPixels(0, 0, float(layout.window.width()), float(layout.window.height()), screen).size());
    place(Image1, layout.Image1);
    place(Label1, layout.Label1);
    place(Label2, layout.Label2);
    place(Label3, layout.Label3);
    place(Label4, layout.Label4);
    move(screen.geometry().center() - rect().center());
}

void frmSplash::paintNow()
{
    // The wait that follows takes no events, so the window must be on the screen and painted before it starts:
    // a window system maps a new window a moment after it is shown.
    services.yield();
    for (int tries = 0; tries < 50 && windowHandle() && !windowHandle()->isExposed(); ++tries) {
        services.clock.nap();
        services.yield();
    }
    // A Wayland client sends nothing to the compositor until its event loop runs again, which the wait does not
    // let it do: the last frame is sent here and the splash waits until the compositor has shown it.
    platform::waylandConnection::paintAndWaitForFrame(
        windowHandle(),
        [this] {
            repaint();
        },
        frameShownMilliseconds);
}

void frmSplash::Form_Load()
{
    services.mousePointer.set(platform::Pointer::Hourglass);
    services.yield();
    services.flags.cancelRequested = false;
    layOut();
    show();
    paintNow();
    splashPause(services.clock);
    loadControlWindow();
    services.mousePointer.set(platform::Pointer::Default);
    close();
}
