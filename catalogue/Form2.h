// The progress window: the phase text, the bar and the Cancel button of a show's preparation.
#pragma once

#include "PreparationProgress.h"

#include <QFrame>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace platform
{
struct Services;
}

/// The progress window of a show's preparation: a phase text, a bar and a Cancel button.
class Form2 : public QFrame, public PreparationProgress
{
    Q_OBJECT

public:
    explicit Form2(platform::Services &services);

    void Command1_Click();

    void setPhase(const QString &text) override;
    void setBarVisible(bool visible) override;
    void setBarMinimum(int minimum) override;
    void setBarMaximum(int maximum) override;
    [[nodiscard]] int barMinimum() const override;
    [[nodiscard]] int barValue() const override;
    void setBarValue(int value) override;
    void setCancelEnabled(bool enabled) override;
    void finish() override;

    QLabel *Label1;
    QProgressBar *progressBar1;
    QPushButton *Command1;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drawBarValue();

    platform::Services &services;
    /// A value set since the bar was last drawn: a bar that moves a pixel repaints at once, so it is set on the bar
    /// only when the event loop next runs.
    std::optional<int> pendingValue;
};
