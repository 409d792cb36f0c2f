#pragma once

#include "FileList.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class DriveList;
class FolderList;
class Form1;
class Form2;

namespace platform
{
struct Services;
}

/// The control window: the user picks the folder, the delay and the options here and starts the show.
class frmMain : public QWidget
{
    Q_OBJECT

public:
    explicit frmMain(platform::Services &services);
    ~frmMain() override;

    void Form_Load();
    void Form_Unload();
    void cmdEnd_Click();
    void Command1_Click();
    void cmdSave_Click();
    void cmdForget_Click();
    void Drive1_Change();
    void Dir1_Change();
    void chkSubDirs_Click();
    /// Returns the character code, or 0 when the character is discarded.
    [[nodiscard]] int Text1_KeyPress(int keyAscii);
    void Text1_LostFocus();
    void txtJump_GotFocus();
    void txtJump_KeyPress(int keyAscii);
    void txtJump_LostFocus();
    void cmdBegin_Click();

    QLineEdit *txtJump;
    DriveList *Drive1;
    FolderList *Dir1;
    QLabel *Label1;
    QLineEdit *Text1;
    QPushButton *cmdForget;
    QPushButton *cmdSave;
    QPushButton *cmdBegin;
    QPushButton *cmdEnd;
    QCheckBox *chkRandom;
    QCheckBox *chkRemember;
    QPushButton *Command1;
    QCheckBox *chkShowFile;
    QLabel *lblInfo;
    QCheckBox *chkShowNum;
    FileList File1;
    QCheckBox *chkShowHelp;
    QCheckBox *chkSubDirs;

    /// The windows of the last show, kept until the next launch replaces them.
    [[nodiscard]] Form1 *showWindow() const;
    [[nodiscard]] Form2 *progressWindow() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void restoreSettings();
    void saveSettings();
    void recoverFromFailedLaunch(const QString &reason);

    platform::Services &services;
    std::unique_ptr<Form2> progressForm;
    std::unique_ptr<Form1> showForm;
    bool unloading = false;
};
