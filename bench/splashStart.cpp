// The program's start-up up to the splash painted, with the program's own application set-up and a clock that tells
// the benchmark when the splash's pause begins: the splash is on the screen and painted by then. Writes one byte to
// its output then.
#include "benchSupport.h"

#include "startup/frmSplash.h"
#include "startup/setUpApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace
{

class PaintedClock : public platform::Clock
{
public:
    float secondsSinceMidnight() override
    {
        const char done = '1';
        (void)!::write(STDOUT_FILENO, &done, 1);
        QDir(scratch).removeRecursively(); // the quick exit runs no destructor
        ::_exit(0);
    }
    void nap() override
    {
        usleep(1000);
    }

    QString scratch;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    startup::setUpApplication();
    PaintedClock clock;
    bench::Services fixture(QFile::encodeName(QDir::tempPath()), &clock);
    clock.scratch = fixture.scratch.path();
    frmSplash splash(fixture.services, [] {});
    splash.Form_Load();
    return 1; // never reached: the clock ends the process
}
