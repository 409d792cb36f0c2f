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
#include "startup/commandLine.h"
#include "startup/frmSplash.h"
#include "startup/setUpApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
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

// Writes the command line's answer or refusal; returns the program's status.
int tell(const startup::CommandLine &line)
{
    const bool answer = line.action == startup::CommandLine::Action::Answer;
    std::fputs(line.text.toLocal8Bit().constData(), answer ? stdout : stderr);
    return answer ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Help and version answer without a display. Anything else is read once the application has taken the
    // toolkit's own options (-platform, -display...) out of the arguments.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    if (startup::asksOnlyForAnswer(given))
        return tell(startup::parseCommandLine(given, QDir::currentPath()));
    startup::endFatalErrorsInOneLine();
    QApplication app(argc, argv);
    startup::setUpApplication();
    const startup::CommandLine line = startup::parseCommandLine(QApplication::arguments(), QDir::currentPath());
    if (line.action != startup::CommandLine::Action::Run)
        return tell(line);
    platform::SessionEnd sessionEnd; // from here on a signal ends the program, whatever holds it up
    if (const QString problem = startup::keepThreads(); !problem.isEmpty())
        startup::cannotStart(problem, sessionEnd); // before anything is taken, the instance lock included
    RealServices real;
    // A later start that asks for a folder or a show hands them to the running instance, which comes forward; a
    // plain one is refused by the control window's load, with its message.
    const bool asks = !line.folder.isEmpty() || line.start;
    if (asks && real.instanceLock.previousInstanceRunning()) {
        real.instanceLock.handOver(line.folder, line.start);
        real.programEnd.endNow(); // as every end of the program: no tear-down of the toolkit's connections
        return 0;
    }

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
    if (asks && controlWindowLoaded) // once the settings are restored, as the user's first input
        QTimer::singleShot(0, controlWindow.get(), [&] {
            controlWindow->takeRequest(line.folder, line.start);
        });
    return QApplication::exec();
}
