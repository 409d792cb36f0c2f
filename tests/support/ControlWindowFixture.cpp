// The control-window fixture and the checks the control-window and catalogue tests share.
#include "ControlWindowFixture.h"

#include "catalogue/Form2.h"
#include "control/FolderList.h"
#include "control/checkValue.h"
#include "show/Form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

ControlWindowFixture::ControlWindowFixture()
{
    w.Form_Load();
    setCheckValue(w.chkRandom, 0);
    t.messageBoxes.messages.clear();
}

ControlWindowFixture::~ControlWindowFixture()
{
    if (Form1 *show = w.showWindow(); show && !show->isUnloaded())
        show->Form_DblClick();
}

void ControlWindowFixture::start(const QString &folder, int subDirectories, const QString &delay)
{
    w.Dir1->setPath(folder);
    setCheckValue(w.chkSubDirs, subDirectories);
    w.Text1->setText(delay);
    w.cmdBegin_Click();
}

bool ControlWindowFixture::showRunning() const
{
    const Form1 *show = w.showWindow();
    return show && !show->isUnloaded() && show->isVisible() && show->Timer1->isActive() && !w.isVisible()
        && !w.progressWindow()->isVisible();
}

bool ControlWindowFixture::backAtControlWindow() const
{
    const Form1 *show = w.showWindow();
    return show && show->isUnloaded() && !show->isVisible() && w.isVisible() && !w.progressWindow()->isVisible();
}

QStringList ControlWindowFixture::pictures() const
{
    const Form1 *show = w.showWindow();
    return QStringList(show->pictures.begin(), show->pictures.begin() + show->picCount);
}

QString censusText(int gif, int jpeg, int bmp)
{
    return QStringLiteral("%1 - GIF\r\n%2 - JPEG\r\n%3 - BMP\r\n\r\n%4 Images")
        .arg(gif)
        .arg(jpeg)
        .arg(bmp)
        .arg(gif + jpeg + bmp);
}

QListWidgetItem *folderItem(const FolderList &list, const QString &name)
{
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->text().trimmed() == name)
            return list.item(row);
    }
    return nullptr;
}

bool activate(QWidget &window)
{
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}
