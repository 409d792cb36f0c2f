#include "control/frmMain.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBoxes.h"
#include "platform/MousePointer.h"
#include "platform/ProgramEnd.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/ScreenSaver.h"
#include "platform/Services.h"
#include "platform/SettingsStore.h"
#include "platform/Yield.h"
#include "startup/frmSplash.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#include <memory>
#include <unistd.h>

namespace
{

QByteArray workingFolder()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : QByteArray("/");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zel Slideshow"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    // Hiding the control window during a show must not end the program; only its own end does.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::FileSystem fileSystem(platform::FileSystem::mountedDrives(),
        workingFolder(),
        QFile::encodeName(QCoreApplication::applicationDirPath()));
    fileSystem.followMounts();
    platform::SettingsStore settings(platform::SettingsStore::defaultFolder());
    platform::InstanceLock instanceLock(platform::InstanceLock::defaultPath());
    platform::QtMessageBoxes messageBoxes;
    platform::MousePointer mousePointer;
    platform::Yield yield;
    platform::SystemClock clock;
    platform::StandardRandom random;
    platform::QtScreen screen;
    platform::ImmediateEnd programEnd([&instanceLock] {
        instanceLock.release();
    });
    platform::SessionScreenSaver screenSaver;
    platform::Services services{fileSystem,
        settings,
        instanceLock,
        messageBoxes,
        mousePointer,
        yield,
        clock,
        random,
        screen,
        programEnd,
        screenSaver};

    std::unique_ptr<frmMain> controlWindow;
    frmSplash splash(services, [&] {
        controlWindow = std::make_unique<frmMain>(services);
        screen.follow(controlWindow.get());
        controlWindow->Form_Load();
    });
    splash.Form_Load();
    return QApplication::exec();
}
