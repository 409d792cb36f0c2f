// The control window's controls: made, then named, placed in twips and put in tab order from one table of the design.
#include "frmMain.h"

#include "CheckBox.h"
#include "DelayValidator.h"
#include "DriveList.h"
#include "FolderList.h"
#include "platform/MessageBoxes.h"
#include "platform/Services.h"
#include "platform/Twips.h"
#include "platform/session/Screen.h"
#include "windowRoles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace
{

// One control as it was designed: its place in twips, its tab position, its tool tip and what a screen reader says.
struct Design {
    QWidget *control;
    const char *name;
    int left;
    int top;
    int width;
    int height;
    int tab;
    QString toolTip;
    QString accessibleName; // empty: the caption without its access-key mark
    QString description; // empty: the tool tip, or else the name
};

// Tab positions run from 0 as designed; labels hold theirs but never take the focus.
std::vector<Design> designOf(frmMain &w)
{
    const QString delay = w.Label1->text();
    return {
        {w.txtJump, "txtJump", 120, 90, 4575, 285, 1, "Jump Straight to a Directory", "Folder path", {}},
        {w.Drive1, "Drive1", 120, 360, 4575, 315, 2, {}, "Drive", "Drive of the picture folder"},
        {w.Dir1, "Dir1", 120, 720, 4695, 3240, 3, {}, "Folder", "Folder of the pictures to show"},
        {w.Label1, "Label1", 240, 4080, 1455, 255, 8, {}, {}, {}},
        {w.Text1, "Text1", 240, 4320, 1335, 285, 0, {}, delay, "Delay between pictures in seconds"},
        {w.cmdForget, "cmdForget", 2280, 4080, 1215, 375, 7, "Delete Settings", {}, {}},
        {w.cmdSave, "cmdSave", 3600, 4080, 1215, 375, 10, "Save Settings", {}, {}},
        {w.cmdBegin, "cmdBegin", 2280, 4560, 1215, 495, 4, "Begin Slide Show", {}, {}},
        {w.cmdEnd, "cmdEnd", 3600, 4560, 1215, 495, 5, "Exit", {}, {}},
        {w.chkRandom, "chkRandom", 120, 4680, 1815, 375, 11, {}, {}, {}},
        {w.chkRemember, "chkRemember", 120, 5040, 1815, 375, 6, "Check to remember current directory", {}, {}},
        {w.Command1, "Command1", 3240, 5160, 615, 255, 16, {}, {}, "About Zel Slideshow"},
        {w.chkShowFile, "chkShowFile", 120, 5400, 1815, 375, 13, {}, {}, {}},
        {w.lblInfo,
            "lblInfo",
            2280,
            5520,
            2535,
            1095,
            12,
            {},
            "Pictures in the folder",
            "How many pictures the chosen folder holds"},
        {w.chkShowNum, "chkShowNum", 120, 5760, 1815, 375, 14, {}, {}, {}},
        {w.chkShowHelp, "chkShowHelp", 120, 6120, 1815, 375, 15, {}, {}, {}},
        {w.chkSubDirs, "chkSubDirs", 120, 6480, 1815, 375, 17, {}, {}, {}},
    };
}

void apply(const Design &design, const platform::Screen &screen)
{
    QWidget *control = design.control;
    control->setObjectName(QLatin1String(design.name));
    control->setToolTip(design.toolTip);
    const QString caption = control->property("text").toString().remove(u'&');
    control->setAccessibleName(design.accessibleName.isEmpty() ? caption : design.accessibleName);
    if (!design.description.isEmpty())
        control->setAccessibleDescription(design.description);
    else
        control->setAccessibleDescription(design.toolTip.isEmpty() ? control->accessibleName() : design.toolTip);
    platform::place(control, float(design.left), float(design.top), float(design.width), float(design.height), screen);
}

QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *made = new QPushButton(caption, parent);
    made->setAutoDefault(true); // Enter presses the button that has the focus
    return made;
}

} // namespace

void frmMain::createControls()
{
    setUpWindow();
    txtJump = new QLineEdit(this);
    Drive1 = new DriveList(services.fileSystem, this);
    Dir1 = new FolderList(services.fileSystem, services.yield, this);
    Label1 = new QLabel(QStringLiteral("Delay (in Seconds)"), this);
    Text1 = new QLineEdit(this);
    cmdForget = button(QStringLiteral("Forget Settings"), this);
    cmdSave = button(QStringLiteral("Save Settings"), this);
    cmdBegin = button(QStringLiteral("&Start Show"), this);
    cmdEnd = button(QStringLiteral("E&xit"), this);
    chkRandom = new CheckBox(QStringLiteral("Randomize Images"), this);
    chkRemember = new CheckBox(QStringLiteral("Remember Settings"), this);
    Command1 = button(QStringLiteral("About"), this);
    chkShowFile = new CheckBox(QStringLiteral("Show Filename"), this);
    lblInfo = new QLabel(QStringLiteral("Label2"), this);
    chkShowNum = new CheckBox(QStringLiteral("Show File Number"), this);
    chkShowHelp = new CheckBox(QStringLiteral("Show Help"), this);
    chkSubDirs = new CheckBox(QStringLiteral("Use Subdirectories"), this);

    std::vector<Design> designs = designOf(*this);
    for (const Design &design : designs)
        apply(design, services.screen);
    std::sort(designs.begin(), designs.end(), [](const Design &a, const Design &b) {
        return a.tab < b.tab;
    });
    QWidget *previous = nullptr;
    for (const Design &design : designs) {
        if (!(design.control->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            setTabOrder(previous, design.control);
        previous = design.control;
    }
    finishControls();
    Text1->setFocus();
}

void frmMain::setUpWindow()
{
    setObjectName(QStringLiteral("frmMain"));
    installWindowRoles();
    setWindowTitle(platform::applicationTitle);
    setAccessibleDescription(QStringLiteral("Choose the folder, the delay and the options of a slideshow"));
    // The application's icon, loaded once at the start, is every window's; a window made without that set-up loads
    // its own.
    if (QApplication::windowIcon().isNull())
        setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    setFixedSize(platform::toPixels(0, 0, 4890, 6855, services.screen).size());
    // The layout in twips was drawn for a small 8-point font; the desktop's larger default would be clipped.
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);
}

void frmMain::finishControls()
{
    // The label names the delay box for assistive tools too, as a relation and not only as text.
    Label1->setBuddy(Text1);
    // Whatever way text arrives (typed, pasted, dropped), the box holds only digits and points, five at most.
    Text1->setValidator(new DelayValidator(Text1));
    Drive1->view()->setAccessibleName(QStringLiteral("Drives"));
    Drive1->view()->setAccessibleDescription(QStringLiteral("The drives to choose from"));

    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInfo->setAutoFillBackground(true);
    QPalette infoPalette = lblInfo->palette();
    infoPalette.setColor(QPalette::Window, QColor(255, 255, 192));
    infoPalette.setColor(QPalette::WindowText, Qt::black);
    lblInfo->setPalette(infoPalette);
}
