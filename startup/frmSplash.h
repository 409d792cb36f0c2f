// The splash window: the picture and the notice shown for a moment while the program starts.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace platform
{
class Clock;
struct Services;
} // namespace platform

/// Waits until the clock of seconds since midnight reaches two seconds past the whole second nearest to its first
/// reading (1.5 to 2.5 seconds), napping between readings. A wait begun just before midnight ends in time too.
void splashPause(platform::Clock &clock);

/// The splash window of the start-up: the picture and its four labels, shown for about two seconds.
class frmSplash : public QWidget
{
    Q_OBJECT

public:
    /// loadControlWindow loads the control window, which shows itself (or ends the program).
    frmSplash(platform::Services &services, std::function<void()> loadControlWindow);

    /// The start-up sequence: splash, pause, control window, and the splash goes.
    void Form_Load();

    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;

private:
    void layOut();
    void paintNow();

    platform::Services &services;
    std::function<void()> loadControlWindow;
};
