#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace platform
{
struct Services;
}

/// The progress window of a show's preparation: a phase text, a bar and a Cancel button.
class Form2 : public QFrame
{
    Q_OBJECT

public:
    explicit Form2(platform::Services &services);

    void Command1_Click();

    QLabel *Label1;
    QProgressBar *progressBar1;
    QPushButton *Command1;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    platform::Services &services;
};
