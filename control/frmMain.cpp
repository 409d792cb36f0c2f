// The control window's life and handlers: load and unload, the settings, the folder census, the jump box, the launch.
#include "frmMain.h"

#include "DriveList.h"
#include "FolderList.h"
#include "PopUpEscape.h"
#include "bringForward.h"
#include "catalogue/Form2.h"
#include "catalogue/modConvienient.h"
#include "checkValue.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/Yield.h"
#include "platform/files/FileSystem.h"
#include "platform/files/windowsFolder.h"
#include "platform/session/InstanceLock.h"
#include "platform/session/ProgramEnd.h"
#include "platform/session/Screen.h"
#include "platform/session/ScreenSaver.h"
#include "platform/settings/driveMap.h"
#include "platform/settings/iniText.h"
#include "platform/settings/leadingNumber.h"
#include "show/Form1.h"
#include "startupSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <malloc.h>

namespace
{

constexpr int keyBackspace = 8;
constexpr int keyEnter = 13;
constexpr int keyPoint = 46;

// Runs one step of a handler whose failing steps are skipped without a word.
template <typename Step> void skipOnError(Step step)
{
    try {
        step();
    } catch (const platform::RuntimeError &) {
    }
}

} // namespace

frmMain::frmMain(platform::Services &platformServices)
    : File1(platformServices.fileSystem)
    , services(platformServices)
{
    createControls();
    connectHandlers();
}

frmMain::~frmMain()
{
    discardShowWindows();
}

void frmMain::connectHandlers()
{
    connect(cmdEnd, &QPushButton::clicked, this, &frmMain::cmdEnd_Click);
    connect(Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmMain::cmdSave_Click);
    connect(cmdForget, &QPushButton::clicked, this, &frmMain::cmdForget_Click);
    connect(cmdBegin, &QPushButton::clicked, this, &frmMain::cmdBegin_Click);
    connect(Drive1, &QComboBox::currentIndexChanged, this, &frmMain::Drive1_Change);
    connect(Dir1, &FolderList::pathChanged, this, &frmMain::Dir1_Change);
    connect(chkSubDirs, &QCheckBox::clicked, this, &frmMain::chkSubDirs_Click);
    connect(&services.instanceLock, &platform::InstanceLock::folderHandedOver, this, &frmMain::takeRequest);
    // Exit is the window's cancel button, unless Escape closes a pop-up.
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, cmdEnd, &QPushButton::click);
    new PopUpEscape(this);
    // A refused start: the window the user works with comes forward, the show's while one runs.
    connect(&services.instanceLock, &platform::InstanceLock::activationRequested, this, [this] {
        bringForward({progressForm.get(), showForm.get(), this});
    });
    Text1->installEventFilter(this);
    txtJump->installEventFilter(this);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only printable characters are typed ones; editing keys (Backspace, Delete, arrows) and shortcuts pass.
        const bool typedCharacter = !key->text().isEmpty() && key->text().front().isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        return typedCharacter && Text1_KeyPress(key->text().front().unicode()) == 0;
    }
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        Text1_LostFocus();
    } else if (watched == txtJump && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed the cursor, or the selection would be lost again.
        QTimer::singleShot(0, this, &frmMain::txtJump_GotFocus);
    } else if (watched == txtJump && event->type() == QEvent::FocusOut) {
        txtJump_LostFocus();
    } else if (watched == txtJump && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            txtJump_KeyPress(keyEnter);
    }
    return QWidget::eventFilter(watched, event);
}

Form1 *frmMain::showWindow() const
{
    return showForm;
}

Form2 *frmMain::progressWindow() const
{
    return progressForm;
}

QString frmMain::folder() const
{
    return Dir1->path();
}

int frmMain::subFolders() const
{
    return checkValue(chkSubDirs);
}

int frmMain::showFileName() const
{
    return checkValue(chkShowFile);
}

int frmMain::showNumber() const
{
    return checkValue(chkShowNum);
}

int frmMain::showHelp() const
{
    return checkValue(chkShowHelp);
}

QString frmMain::delayText() const
{
    return Text1->text();
}

QScreen *frmMain::showScreen() const
{
    return screen();
}

void frmMain::showAgain()
{
    show();
}

void frmMain::Form_Load()
{
    if (services.instanceLock.previousInstanceRunning()) {
        services.messageBoxes.show(QStringLiteral("Duplicate instances of this application will not run properly.\r\n"
                                                  "Please close the original before running another.\r\n\n"
                                                  "If the application has stopped responding use [CTRL] + [ALT] + "
                                                  "[DELETE] to end it."));
        services.instanceLock.requestActivation(); // the running instance comes forward
        services.programEnd.endNow();
        return;
    }
    const platform::FileSystem::ReadScope scope(services.fileSystem, services.yield);
    restoreSettings();
    show();
    // Centred with its frame, whose size is known only once the window is shown.
    QRect frame = frameGeometry();
    frame.moveCenter(services.screen.geometry().center());
    move(frame.topLeft());
    Dir1_Change();
    // Reading the settings and the fonts, and handing the window and its icon to the window system, leave pages
    // free inside the heap, which glibc keeps for later: they go back to the system once the window stands.
    malloc_trim(0);
}

void frmMain::restoreSettings()
{
    const std::optional<startupSettings::StoredValues> stored = startupSettings::restore(services.settings);
    if (!stored) {
        skipOnError([&] {
            Dir1->setPath(platform::windowsFolder(services.fileSystem));
        });
        setCheckValue(chkRemember, 1);
        Text1->setText(QStringLiteral("1"));
        setCheckValue(chkRandom, 1);
        setCheckValue(chkShowFile, 1);
        setCheckValue(chkShowNum, 0);
        setCheckValue(chkShowHelp, 0);
        setCheckValue(chkSubDirs, 0);
        return;
    }
    skipOnError([&] {
        Dir1->setPath(stored->path);
    });
    skipOnError([&] {
        setCheckValue(chkRemember, stored->remember);
    });
    Text1->setText(stored->interval);
    skipOnError([&] {
        setCheckValue(chkRandom, stored->random);
    });
    skipOnError([&] {
        setCheckValue(chkShowFile, stored->showFileName);
    });
    skipOnError([&] {
        setCheckValue(chkShowNum, stored->showNumber);
    });
    skipOnError([&] {
        setCheckValue(chkShowHelp, stored->showHelp);
    });
    skipOnError([&] {
        setCheckValue(chkSubDirs, stored->subDirectories);
    });
}

void frmMain::saveSettings()
{
    // The letters in the saved path must name the same volumes next time: their owners go in the same save.
    startupSettings::save(services.settings,
        {Dir1->path(),
            Text1->text(),
            checkValue(chkRemember),
            checkValue(chkRandom),
            checkValue(chkShowFile),
            checkValue(chkShowNum),
            checkValue(chkShowHelp),
            checkValue(chkSubDirs)},
        {platform::driveMapChanges(services.settings, startupSettings::application, services.fileSystem.driveMap())});
}

void frmMain::Form_Unload()
{
    if (checkValue(chkRemember) == 1)
        skipOnError([&] {
            saveSettings();
        }); // a failing save leaves the file as it was; the program still ends
    services.screenSaver.release(); // an end during a show, by a signal or the session's end
    services.programEnd.endNow();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!unloading) {
        unloading = true;
        Form_Unload();
    }
    event->accept();
}

void frmMain::cmdEnd_Click()
{
    close();
}

void frmMain::Command1_Click()
{
    const QString paragraph = modConvienient::doubleLineBreak();
    services.messageBoxes.show(QStringLiteral("Zel Slideshow was written by the Zel Slideshow developers.") + paragraph
        + QStringLiteral("It began as a test for an addition to another picture program of theirs, which may be "
                         "downloaded from the Zel Slideshow project's home page.")
        + paragraph + QStringLiteral("Comments and suggestions are welcome by e-mail to comments@zel.example.")
        + paragraph + QStringLiteral("Thank you for downloading and using Zel Slideshow!"));
}

void frmMain::cmdSave_Click()
{
    try {
        saveSettings();
    } catch (const platform::RuntimeError &error) {
        services.messageBoxes.show(QStringLiteral("The settings could not be saved.")
            + modConvienient::doubleLineBreak() + error.description());
    }
}

void frmMain::cmdForget_Click()
{
    try {
        startupSettings::forget(services.settings);
        services.fileSystem.forgetDrives();
    } catch (const platform::RuntimeError &error) {
        services.messageBoxes.show(QStringLiteral("The settings could not be deleted.")
            + modConvienient::doubleLineBreak() + error.description());
    }
}

void frmMain::Drive1_Change()
{
    const platform::FileSystem::ReadScope scope(services.fileSystem, services.yield);
    try {
        Dir1->setPath(QString(Drive1->drive()) + u':');
    } catch (const platform::RuntimeError &) {
        // Back to the program's own drive, silently; that change runs this handler again.
        const QString own = services.fileSystem.programFolder();
        if (!own.isEmpty() && own[0] != Drive1->drive())
            skipOnError([&] {
                Drive1->setDrive(own[0]);
            });
    }
}

void frmMain::Dir1_Change()
{
    // The census reads the folder once for its three pattern pairs; a handler in a yield of that read can start a
    // census of another folder, whose File1 path this one then counts too.
    const platform::FileSystem::ReadScope scope(services.fileSystem, services.yield);
    // Setting the drive list can run Drive1_Change, which sets the folder list again, nested inside this handler;
    // the folder list keeps the folder chosen because a bare drive stands for the last folder opened on it.
    skipOnError([&] {
        txtJump->setText(Dir1->path());
    });
    skipOnError([&] {
        Drive1->setDrive(Dir1->path().front());
    });
    File1.setPath(Dir1->path());
    File1.setPattern(QStringLiteral("*.jpg;*.JPG"));
    const int jpegCount = File1.listCount();
    File1.setPattern(QStringLiteral("*.gif;*.GIF"));
    const int gifCount = File1.listCount();
    File1.setPattern(QStringLiteral("*.bmp;*.BMP"));
    const int bmpCount = File1.listCount();
    const int total = jpegCount + gifCount + bmpCount;
    lblInfo->setText(QStringLiteral("%1 - GIF\r\n%2 - JPEG\r\n%3 - BMP").arg(gifCount).arg(jpegCount).arg(bmpCount)
        + modConvienient::doubleLineBreak() + QString::number(total) + QStringLiteral(" Images"));
    // A screen reader reads the census as one line.
    lblInfo->setAccessibleDescription(
        QStringLiteral("%1 GIF, %2 JPEG, %3 BMP: %4 Images").arg(gifCount).arg(jpegCount).arg(bmpCount).arg(total));
    cmdBegin->setEnabled(!(total < 1 && checkValue(chkSubDirs) == 0));
}

void frmMain::chkSubDirs_Click()
{
    Dir1_Change();
}

int frmMain::Text1_KeyPress(int keyAscii)
{
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    return digit || keyAscii == keyBackspace || keyAscii == keyPoint ? keyAscii : 0;
}

void frmMain::Text1_LostFocus()
{
    skipOnError([&] {
        Text1->setText(platform::decimalText(platform::leadingNumber(Text1->text())));
    });
}

void frmMain::txtJump_GotFocus()
{
    txtJump->setSelection(0, int(txtJump->text().size()));
}

void frmMain::txtJump_KeyPress(int keyAscii)
{
    if (keyAscii == keyEnter)
        (void)jumpToTypedFolder();
}

bool frmMain::jumpToTypedFolder()
{
    // The census runs twice, once for the change of path and once called here: both count the one read.
    const platform::FileSystem::ReadScope scope(services.fileSystem, services.yield);
    try {
        Dir1->setPath(txtJump->text());
    } catch (const platform::RuntimeError &) {
        txtJump->setText(Dir1->path());
        return false;
    }
    Dir1_Change();
    if (cmdBegin->isEnabled())
        cmdBegin->setFocus();
    return true;
}

void frmMain::txtJump_LostFocus()
{
    const platform::FileSystem::ReadScope scope(services.fileSystem, services.yield);
    try {
        Dir1->setPath(txtJump->text());
    } catch (const platform::RuntimeError &) {
        txtJump->setText(Dir1->path());
    }
}
