// The seam through which the show reads the control window's choices.
#pragma once

#include <QString>

class QScreen;

/// The user's choices for a show, as the control window holds them. The show reads them when it loads and "Show
/// Help" again at every tick, so a change made while a show runs is seen as it would be on the controls themselves.
class ShowChoices
{
public:
    virtual ~ShowChoices() = default;

    /// The folder chosen: no trailing backslash except at a drive root.
    [[nodiscard]] virtual QString folder() const = 0;
    /// The check-box values (0 clear, 1 ticked, 2 greyed) of "Use Subdirectories", "Show Filename", "Show File
    /// Number" and "Show Help".
    [[nodiscard]] virtual int subFolders() const = 0;
    [[nodiscard]] virtual int showFileName() const = 0;
    [[nodiscard]] virtual int showNumber() const = 0;
    [[nodiscard]] virtual int showHelp() const = 0;
    /// The delay box's text, seconds by the leading-number rule.
    [[nodiscard]] virtual QString delayText() const = 0;
    /// The screen the show covers: the one the control window stands on.
    [[nodiscard]] virtual QScreen *showScreen() const = 0;
    /// Shows the control window again (not modal) once a show has ended or never started.
    virtual void showAgain() = 0;
};
