// The program's command line: a folder to open and --start, or an answer (--help, --version, a usage error).
#pragma once

#include <QString>
#include <QStringList>

namespace startup
{

/// What the command line asks for.
struct CommandLine {
    enum class Action {
        Run, ///< start the program, with folder and start
        Answer, ///< write text to standard output and end with status 0
        Refuse, ///< write text to standard error and end with status 1
    };
    Action action = Action::Run;
    /// The folder to choose once the settings are restored: an absolute host path, a program path ("D:\x") as given,
    /// or what was given when it names no local path; empty for none.
    QString folder;
    /// Start the show at once, with the restored options.
    bool start = false;
    QString text;
};

/// arguments: the program's name, then its arguments, with the toolkit's own options taken out. A file:// URI stands
/// for its local path, a relative path is taken from workingFolder, and a file for the folder it is in.
[[nodiscard]] CommandLine parseCommandLine(const QStringList &arguments, const QString &workingFolder);

/// True when the arguments ask only for an answer (help or version): the program then needs no display.
[[nodiscard]] bool asksOnlyForAnswer(const QStringList &arguments);

} // namespace startup
