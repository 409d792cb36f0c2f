// Every platform service a window or module uses, handed to each, and the flags one run shares.
#pragma once

namespace platform
{

class Clock;
class FileSystem;
class InstanceLock;
class MessageBoxes;
class MousePointer;
class ProgramEnd;
class Random;
class Screen;
class ScreenSaver;
class SettingsStore;
class Yield;

/// The state one run shares between its windows.
struct RunFlags {
    /// Set by the progress window's Cancel button; cleared at start-up and by each launch.
    bool cancelRequested = false;
    /// Set from "Randomize Images" at each launch; read by every tick of the show.
    bool randomOrder = false;
};

/// Every service of the platform that the windows and modules use, handed to each of them.
struct Services {
    FileSystem &fileSystem;
    SettingsStore &settings;
    InstanceLock &instanceLock;
    MessageBoxes &messageBoxes;
    MousePointer &mousePointer;
    Yield &yield;
    Clock &clock;
    Random &random;
    Screen &screen;
    ProgramEnd &programEnd;
    ScreenSaver &screenSaver;
    RunFlags flags{};
};

/// The services of one run, gathered from an object whose members carry the names of the Services fields (the
/// program's real ones, a test's or a benchmark's). Every member must outlive the result.
template <typename Parts> [[nodiscard]] Services servicesOf(Parts &parts)
{
    return Services{parts.fileSystem,
        parts.settings,
        parts.instanceLock,
        parts.messageBoxes,
        parts.mousePointer,
        parts.yield,
        parts.clock,
        parts.random,
        parts.screen,
        parts.programEnd,
        parts.screenSaver};
}

} // namespace platform
