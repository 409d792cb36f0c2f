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

#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>
#include <vector>

namespace bench
{

/// Message boxes answered at once: a benchmark has nobody to close them.
class AnsweredMessageBoxes : public platform::MessageBoxes
{
public:
    void show(const QString &, const QString &, platform::MessageIcon) override
    {
        ++shown;
    }
    int shown = 0;
};

/// The screen the benchmarks show on: 1920 x 1080 at 96 dpi, whatever the platform plug-in reports.
class FullHdScreen : public platform::Screen
{
public:
    [[nodiscard]] float twipsPerPixelX() const override
    {
        return 15;
    }
    [[nodiscard]] float twipsPerPixelY() const override
    {
        return 15;
    }
    [[nodiscard]] QRect geometry() const override
    {
        return {0, 0, 1920, 1080};
    }
    [[nodiscard]] qreal devicePixelRatio() const override
    {
        return 1;
    }
    [[nodiscard]] QByteArray colourProfile() const override
    {
        return {};
    }
};

class NoEnd : public platform::ProgramEnd
{
public:
    void endNow() override
    {
    }
};

class NoScreenSaver : public platform::ScreenSaver
{
public:
    void inhibit(QWindow *) override
    {
    }
    void release() override
    {
    }
};

/// The program's services with the real yield, clock and file system; drive C: is dataFolder, and the settings
/// and instance lock live in a temporary folder, so no run touches the user's own.
class Services
{
public:
    explicit Services(const QByteArray &dataFolder, platform::Clock *clockOverride = nullptr);

    /// The program path of a host path under the data folder.
    [[nodiscard]] QString programPath(const QByteArray &hostPath) const;

    QTemporaryDir scratch;
    platform::FileSystem fileSystem;
    platform::SettingsStore settings;
    platform::InstanceLock instanceLock;
    AnsweredMessageBoxes messageBoxes;
    platform::MousePointer mousePointer;
    platform::Yield yield;
    platform::SystemClock systemClock;
    platform::Clock &clock;
    platform::StandardRandom random;
    FullHdScreen screen;
    NoEnd programEnd;
    NoScreenSaver screenSaver;
    platform::Services services;
};

/// Milliseconds on the monotonic clock.
[[nodiscard]] double nowMs();

/// Starts a program found on the PATH with its output, and with quietErrors its errors too, thrown away; returns
/// its process id. Exits when it cannot be started.
pid_t start(const QStringList &arguments, bool quietErrors);

/// Runs a program with its output thrown away and returns its wall time in milliseconds; exits on failure.
double runMs(const QStringList &arguments);

[[nodiscard]] double median(std::vector<double> values);
[[nodiscard]] double percentile(std::vector<double> values, double fraction);

/// Repetitions from the command line's first argument after the program's own ones, at least 7.
[[nodiscard]] int repetitions();

/// One line of the results table, tab-separated: metric, ours, reference, ratio, target, pass/fail.
void printRow(const QString &metric, double ours, double reference, const QString &unit, double target);
/// A row measured against a bound of its own rather than a reference.
void printBoundRow(const QString &metric, double ours, const QString &unit, double bound);

/// The peak and present resident memory of this process in bytes.
[[nodiscard]] qint64 peakResidentBytes();
[[nodiscard]] qint64 residentBytes();
/// The part of the present resident memory read from files: code and data of the program and its libraries.
[[nodiscard]] qint64 fileResidentBytes();

} // namespace bench
