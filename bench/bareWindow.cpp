// The reference start-up: a bare Qt program that shows one window with a line of text and paints it once the window
// system has put it on the screen, as the splash waits to be before its pause (a window manager maps a window a
// moment after it is shown). The text is there because the first text any program draws makes Qt read the
// system's font configuration, a cost of every window with words in it.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QWindow>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("A bare window"));
    window.resize(400, 300);
    window.show();
    QCoreApplication::processEvents();
    const QDeadlineTimer deadline(5000);
    while (!window.windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window.repaint();
    const char done = '1';
    (void)!::write(STDOUT_FILENO, &done, 1);
    ::_exit(0);
}
