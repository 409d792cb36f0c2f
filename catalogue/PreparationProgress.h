// The seam between the preparation and the progress window that shows it.
#pragma once

#include <QString>

/// What a show's preparation tells the user while it runs: a phase text, a bar and a Cancel button.
class PreparationProgress
{
public:
    virtual ~PreparationProgress() = default;

    virtual void setPhase(const QString &text) = 0;
    virtual void setBarVisible(bool visible) = 0;
    virtual void setBarMinimum(int minimum) = 0;
    virtual void setBarMaximum(int maximum) = 0;
    [[nodiscard]] virtual int barMinimum() const = 0;
    /// The value last set, drawn or not.
    [[nodiscard]] virtual int barValue() const = 0;
    /// May be drawn only at the next yield: a loop may set the value far more often than the screen can show it.
    virtual void setBarValue(int value) = 0;
    virtual void setCancelEnabled(bool enabled) = 0;
    /// The preparation is over: the progress window closes.
    virtual void finish() = 0;
};
