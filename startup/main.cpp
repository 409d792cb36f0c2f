// The program's entry: the real platform services, the splash's load, the event loop.
#include "control/frmMain.h"
#include "control/startupSettings.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/Yield.h"
#include "platform/files/FileSystem.h"
#include "platform/session/InstanceLock.h"
#include "platform/session/MousePointer.h"
#include "platform/session/ProgramEnd.h"
#include "platform/session/Screen.h"
#include "platform/session/ScreenSaver.h"
#include "platform/session/SessionEnd.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/driveMap.h"
#include "startup/frmSplash.h"
#include "startup/setUpApplication.h"

#include <QApplication>
#include <QFile>

#include <memory>
#include <unistd.h>

namespace
{

QByteArray workingFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : QByteArray("/");
}

platform::FileSystem realFileSystem(platform::SettingsStore &settings)
{
    platform::FileSystem fileSystem(platform::FileSystem::mountedDrives(),
        workingFolder(),
        QFile::encodeName(QCoreApplication::applicationDirPath()));
    fileSystem.followMounts(platform::readDriveMap(settings, startupSettings::application));
    return fileSystem;
}

/// The platform as the program meets it: the user's drives, settings, screen and session.
struct RealServices {
    platform::SettingsStore settings{platform::SettingsStore::defaultFolder()};
    platform::FileSystem fileSystem = realFileSystem(settings);
    platform::InstanceLock instanceLock{platform::InstanceLock::defaultName(platform::SettingsStore::defaultFolder())};
    platform::QtMessageBoxes messageBoxes;
    platform::MousePointer mousePointer;
    platform::Yield yield;
    platform::SystemClock clock;
    platform::StandardRandom random;
    platform::QtScreen screen;
    platform::ImmediateEnd programEnd{[this] {
        instanceLock.release();
    }};
    platform::SessionScreenSaver screenSaver;
    platform::Services services = platform::servicesOf(*this);
};

} // namespace

int main(int argc, char *argv[])
{
    startup::endFatalErrorsInOneLine();
    QApplication app(argc, argv);
    startup::setUpApplication();
    platform::SessionEnd sessionEnd; // from here on a signal ends the program, whatever holds it up
    if (const QString problem = startup::keepThreads(); !problem.isEmpty())
        startup::cannotStart(problem, sessionEnd); // before anything is taken, the instance lock included
    RealServices real;

    std::unique_ptr<frmMain> controlWindow;
    bool controlWindowLoaded = false;
    // A signal or the session's end unloads the control window as Exit does; before it is loaded nothing is the
    // user's yet, and the program just ends.
    QObject::connect(&sessionEnd, &platform::SessionEnd::endRequested, &app, [&] {
        if (controlWindowLoaded)
            controlWindow->cmdEnd_Click();
        else
            real.programEnd.endNow();
    });
    auto splash = std::make_unique<frmSplash>(real.services, [&] {
        controlWindow = std::make_unique<frmMain>(real.services);
        real.screen.follow(controlWindow.get());
        controlWindow->Form_Load();
        controlWindowLoaded = true;
    });
    splash->Form_Load();
    splash.reset(); // closed for good: its picture and window need not stay for the rest of the run
    return QApplication::exec();
}
