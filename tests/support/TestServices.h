#pragma once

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
#include "platform/settings/SettingsStore.h"

#include <QList>
#include <QTemporaryDir>

#include <functional>

/// Message boxes answered at once; each is recorded, and onShow runs while the box would be open.
class RecordingMessageBoxes : public platform::MessageBoxes
{
public:
    struct Message {
        QString text;
        QString title;
        platform::MessageIcon icon;
    };
    void show(const QString &text, const QString &title, platform::MessageIcon icon) override;

    QList<Message> messages;
    std::function<void(const Message &)> onShow;
};

/// A clock that moves only when told, and by napStep at every nap; its steady time moves only when told.
class ScriptedClock : public platform::Clock
{
public:
    float secondsSinceMidnight() override;
    void nap() override;
    std::chrono::milliseconds steadyTime() override;

    double now = 1000;
    std::chrono::milliseconds steady{0};
    double napStep = 0.01;
    int naps = 0;
};

/// Draws the given values in turn, then 0.
class ScriptedRandom : public platform::Random
{
public:
    float next() override;
    void reseedFromClock() override;

    QList<float> values;
    int reseeds = 0;
};

class TestScreen : public platform::Screen
{
public:
    [[nodiscard]] float twipsPerPixelX() const override;
    [[nodiscard]] float twipsPerPixelY() const override;
    [[nodiscard]] QRect geometry() const override;
    [[nodiscard]] qreal devicePixelRatio() const override;
    [[nodiscard]] QByteArray colourProfile() const override;

    float twipsPerPixel = 15;
    QRect area{0, 0, 800, 800};
    qreal pixelRatio = 1;
    QByteArray displayProfile;
};

class RecordingEnd : public platform::ProgramEnd
{
public:
    void endNow() override;
    int ends = 0;
};

class RecordingScreenSaver : public platform::ScreenSaver
{
public:
    void inhibit(QWindow *showWindow) override;
    void release() override;
    bool held = false;
    int inhibits = 0;
    QWindow *window = nullptr; // the window of the last inhibition
};

/// Every service over a temporary folder: drive C: is its "c" folder, D: its "d" folder (volume "CARD"), E: a
/// folder that does not exist (a drive with no medium); settings and the instance lock live in it too. The program
/// folder and the working folder are C:\ unless changed before use.
class TestServices
{
public:
    /// yieldGapMilliseconds is the yield's throttle: 0 runs the event loop at every yield.
    explicit TestServices(int yieldGapMilliseconds = 0);

    /// The host path of a program path on the test drives.
    [[nodiscard]] QString host(const QString &programPath) const;
    /// Makes a folder (and its parents) for a program path; returns the program path.
    QString makeFolder(const QString &programPath) const;
    /// Writes a small file with the given bytes at a program path.
    void writeFile(const QString &programPath, const QByteArray &bytes = "x") const;

    QTemporaryDir root;
    platform::FileSystem fileSystem;
    platform::SettingsStore settings;
    platform::InstanceLock instanceLock;
    RecordingMessageBoxes messageBoxes;
    platform::MousePointer mousePointer;
    platform::Yield yield;
    ScriptedClock clock;
    ScriptedRandom random;
    TestScreen screen;
    RecordingEnd programEnd;
    RecordingScreenSaver screenSaver;
    platform::Services services;
};
