#include "frmMain.h"

#include "CheckBox.h"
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
#include "platform/Twips.h"
#include "platform/Yield.h"
#include "platform/files/FileSystem.h"
#include "platform/files/driveMap.h"
#include "platform/files/windowsFolder.h"
#include "platform/session/InstanceLock.h"
#include "platform/session/ProgramEnd.h"
#include "platform/session/Screen.h"
#include "platform/session/ScreenSaver.h"
#include "platform/settings/iniText.h"
#include "platform/settings/leadingNumber.h"
#include "show/Form1.h"
#include "startupSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTimer>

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

void frmMain::createControls()
{
    const platform::Screen &screen = services.screen;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(platform::applicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    setFixedSize(platform::toPixels(0, 0, 4890, 6855, screen).size());
    // The layout in twips was drawn for a small 8-point font; the desktop's larger default would be clipped.
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);

    const auto button = [&](QPushButton *&member, const char *name, const QString &caption, const QString &tip) {
        member = new QPushButton(caption, this);
        member->setObjectName(QLatin1String(name));
        member->setToolTip(tip);
        member->setAutoDefault(true); // Enter presses the button that has the focus
        member->setAccessibleName(QString(caption).remove(u'&'));
        member->setAccessibleDescription(tip.isEmpty() ? member->accessibleName() : tip);
    };
    const auto checkBox = [&](QCheckBox *&member, const char *name, const QString &caption) {
        member = new CheckBox(caption, this);
        member->setObjectName(QLatin1String(name));
        member->setAccessibleName(caption);
        member->setAccessibleDescription(caption);
    };

    txtJump = new QLineEdit(this);
    txtJump->setObjectName(QStringLiteral("txtJump"));
    txtJump->setToolTip(QStringLiteral("Jump Straight to a Directory"));
    txtJump->setAccessibleName(QStringLiteral("Jump Straight to a Directory"));
    txtJump->setAccessibleDescription(QStringLiteral("Jump Straight to a Directory"));
    platform::place(txtJump, 120, 90, 4575, 285, screen);

    Drive1 = new DriveList(services.fileSystem, this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    Drive1->setAccessibleDescription(QStringLiteral("Drive of the picture folder"));
    platform::place(Drive1, 120, 360, 4575, 315, screen);

    Dir1 = new FolderList(services.fileSystem, services.yield, this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(QStringLiteral("Folder"));
    Dir1->setAccessibleDescription(QStringLiteral("Folder of the pictures to show"));
    platform::place(Dir1, 120, 720, 4695, 3240, screen);

    Label1 = new QLabel(QStringLiteral("Delay (in Seconds)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleName(Label1->text());
    Label1->setAccessibleDescription(Label1->text());
    platform::place(Label1, 240, 4080, 1455, 255, screen);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Delay (in Seconds)"));
    Text1->setAccessibleDescription(QStringLiteral("Delay between pictures in seconds"));
    // Whatever way text arrives (typed, pasted, dropped), the box holds only digits and points, five at most.
    Text1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,5}")), Text1));
    platform::place(Text1, 240, 4320, 1335, 285, screen);

    button(cmdForget, "cmdForget", QStringLiteral("Forget Settings"), QStringLiteral("Delete Settings"));
    platform::place(cmdForget, 2280, 4080, 1215, 375, screen);
    button(cmdSave, "cmdSave", QStringLiteral("Save Settings"), QStringLiteral("Save Settings"));
    platform::place(cmdSave, 3600, 4080, 1215, 375, screen);
    button(cmdBegin, "cmdBegin", QStringLiteral("&Start Show"), QStringLiteral("Begin Slide Show"));
    platform::place(cmdBegin, 2280, 4560, 1215, 495, screen);
    button(cmdEnd, "cmdEnd", QStringLiteral("E&xit"), QStringLiteral("Exit"));
    platform::place(cmdEnd, 3600, 4560, 1215, 495, screen);

    checkBox(chkRandom, "chkRandom", QStringLiteral("Randomize Images"));
    platform::place(chkRandom, 120, 4680, 1815, 375, screen);
    checkBox(chkRemember, "chkRemember", QStringLiteral("Remember Settings"));
    chkRemember->setToolTip(QStringLiteral("Check to remember current directory"));
    chkRemember->setAccessibleDescription(chkRemember->toolTip());
    platform::place(chkRemember, 120, 5040, 1815, 375, screen);

    button(Command1, "Command1", QStringLiteral("About"), QString());
    platform::place(Command1, 3240, 5160, 615, 255, screen);

    checkBox(chkShowFile, "chkShowFile", QStringLiteral("Show Filename"));
    platform::place(chkShowFile, 120, 5400, 1815, 375, screen);

    lblInfo = new QLabel(QStringLiteral("Label2"), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAccessibleName(QStringLiteral("Pictures in the folder"));
    lblInfo->setAccessibleDescription(QStringLiteral("How many pictures the chosen folder holds"));
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->setAutoFillBackground(true);
    QPalette infoPalette = lblInfo->palette();
    infoPalette.setColor(QPalette::Window, QColor(255, 255, 192));
    infoPalette.setColor(QPalette::WindowText, Qt::black);
    lblInfo->setPalette(infoPalette);
    platform::place(lblInfo, 2280, 5520, 2535, 1095, screen);

    checkBox(chkShowNum, "chkShowNum", QStringLiteral("Show File Number"));
    platform::place(chkShowNum, 120, 5760, 1815, 375, screen);
    checkBox(chkShowHelp, "chkShowHelp", QStringLiteral("Show Help"));
    platform::place(chkShowHelp, 120, 6120, 1815, 375, screen);
    checkBox(chkSubDirs, "chkSubDirs", QStringLiteral("Use Subdirectories"));
    platform::place(chkSubDirs, 120, 6480, 1815, 375, screen);

    const QList<QWidget *> tabOrder{Text1,
        txtJump,
        Drive1,
        Dir1,
        cmdBegin,
        cmdEnd,
        chkRemember,
        cmdForget,
        cmdSave,
        chkRandom,
        chkShowFile,
        chkShowNum,
        chkShowHelp,
        Command1,
        chkSubDirs};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    Text1->setFocus();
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
    if (keyAscii != keyEnter)
        return;
    // The census runs twice, once for the change of path and once called here: both count the one read.
    const platform::FileSystem::ReadScope scope(services.fileSystem, services.yield);
    try {
        Dir1->setPath(txtJump->text());
    } catch (const platform::RuntimeError &) {
        txtJump->setText(Dir1->path());
        return;
    }
    Dir1_Change();
    if (cmdBegin->isEnabled())
        cmdBegin->setFocus();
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

void frmMain::cmdBegin_Click()
{
    double delay = 0; // digits and points only: reading them cannot fail, but nothing may escape into Qt
    skipOnError([&] {
        delay = platform::leadingNumber(Text1->text());
    });
    if (delay <= 0) {
        services.messageBoxes.show(QStringLiteral("You must enter a value greater than zero."), QStringLiteral("Zero"));
        Text1->setFocus();
        Text1->setSelection(0, int(Text1->text().size()));
        return;
    }
    services.flags.randomOrder = checkValue(chkRandom) != 0;
    hide();
    services.flags.cancelRequested = false;

    discardShowWindows();
    // Kept in locals: a handler run inside the load's yields may launch again and replace the members.
    auto *progress = new Form2(services);
    progressForm = progress;
    progress->show();
    services.yield();
    progress->progressBar1->setMinimum(0);
    progress->progressBar1->setValue(progress->progressBar1->minimum());
    // The show's preparation reads each folder once, for the walk and the listing alike.
    const platform::FileSystem::ReadScope scope(services.fileSystem, services.yield);
    auto *show = new Form1(services, *this, *progress);
    showForm = show;
    const QPointer<Form1> showAlive(show);
    const QPointer<Form2> progressAlive(progress);
    try {
        show->Form_Load();
    } catch (const platform::RuntimeError &error) {
        recoverFromFailedLaunch(showAlive, progressAlive, error.description());
    } catch (const std::exception &error) {
        recoverFromFailedLaunch(showAlive, progressAlive, QString::fromLocal8Bit(error.what()));
    }
}

void frmMain::discardShowWindows()
{
    // The last show's windows go now; but when a stop and this click came in one of the show's yields, its load or
    // tick is still under way further up the stack, and the show window deletes itself once that returns.
    Form2 *progress = progressForm;
    progressForm = nullptr;
    if (Form1 *show = showForm) {
        showForm = nullptr;
        if (show->isBusy()) {
            show->retireWhenIdle();
            if (progress) { // a load under way may still report to it: it goes with the show window
                progress->hide();
                connect(show, &QObject::destroyed, progress, &QObject::deleteLater);
                return;
            }
        } else {
            delete show;
        }
    }
    delete progress; // no handler of it ever yields, so none can be under way
}

void frmMain::recoverFromFailedLaunch(Form1 *show, Form2 *progress, const QString &reason)
{
    if (progress)
        progress->close();
    if (show)
        show->Form_DblClick();
    services.messageBoxes.show(
        QStringLiteral("The show could not start.") + modConvienient::doubleLineBreak() + reason);
}
