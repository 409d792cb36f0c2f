// The control window: the user picks the folder, the delay and the options here and starts the show.
#pragma once

#include "FileList.h"
#include "catalogue/ShowChoices.h"

#include <QPointer>
#include <QWidget>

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
class frmMain : public QWidget, public ShowChoices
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

    /// Chooses a folder as if it were typed into the jump box and Enter pressed. False when it cannot be opened: the
    /// jump box then shows the current folder again.
    bool openFolder(const QString &folder);
    /// A folder (empty: none) and --start, from the command line or handed over by a later start: the folder is
    /// opened and the show started when asked and possible, as the user would; what cannot be done is said on
    /// standard error. While a show runs, its window only comes forward.
    void takeRequest(const QString &folder, bool start);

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

    [[nodiscard]] QString folder() const override;
    [[nodiscard]] int subFolders() const override;
    [[nodiscard]] int showFileName() const override;
    [[nodiscard]] int showNumber() const override;
    [[nodiscard]] int showHelp() const override;
    [[nodiscard]] QString delayText() const override;
    [[nodiscard]] QScreen *showScreen() const override;
    void showAgain() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void setUpWindow();
    void finishControls();
    void connectHandlers();
    [[nodiscard]] bool jumpToTypedFolder();
    void restoreSettings();
    void saveSettings();
    void recoverFromFailedLaunch(Form1 *show, Form2 *progress, const QString &reason);
    void discardShowWindows();

    platform::Services &services;
    // This window owns the show's two windows; each launch lets the last ones go through discardShowWindows. A show
    // window let go of while it is busy deletes itself later, so these are guarded pointers.
    QPointer<Form2> progressForm;
    QPointer<Form1> showForm;
    bool unloading = false;
};
