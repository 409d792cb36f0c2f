// The launch of a show from the control window, the show's windows it keeps until the next launch, and the folder
// and start asked for from outside: the command line or a later start.
#include "frmMain.h"

#include "FolderList.h"
#include "bringForward.h"
#include "catalogue/Form2.h"
#include "catalogue/modConvienient.h"
#include "checkValue.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/Yield.h"
#include "platform/files/FileSystem.h"
#include "platform/settings/leadingNumber.h"
#include "show/Form1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include <utility>

void frmMain::cmdBegin_Click()
{
    double delay = 0; // digits and points only: reading them cannot fail, but nothing may escape into Qt
    try {
        delay = platform::leadingNumber(Text1->text());
    } catch (const platform::RuntimeError &) {
    }
    if (delay <= 0) {
        services.messageBoxes.show(QStringLiteral("You must enter a value greater than zero."), QStringLiteral("Zero"));
        Text1->setFocus();
        Text1->setSelection(0, int(Text1->text().size()));
        return;
    }
    services.flags.randomOrder = checkValue(chkRandom) != 0;
    hide();
    services.flags.cancelRequested = false;

    // A show still under way further up the stack is stopped now; the last show's idle windows go once this one is
    // under way, as their tear-down is no step on its way to the screen.
    QPointer<Form2> lastProgress;
    QPointer<Form1> lastShow;
    if (showForm && showForm->isBusy()) {
        discardShowWindows();
    } else {
        lastProgress = std::exchange(progressForm, nullptr);
        lastShow = std::exchange(showForm, nullptr);
    }
    const auto discardLast = qScopeGuard([&] {
        delete lastShow.get();
        delete lastProgress.get();
    });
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

bool frmMain::openFolder(const QString &folder)
{
    txtJump->setText(folder);
    return jumpToTypedFolder();
}

void frmMain::takeRequest(const QString &folder, bool start)
{
    // During a show the control window is hidden, and nothing could be typed into it either.
    if (!isVisible()) {
        if (!folder.isEmpty())
            qWarning("zel-slideshow: %s: not opened while a show runs", qPrintable(folder));
        bringForward({progressForm.get(), showForm.get()});
        return;
    }
    if (!folder.isEmpty() && !openFolder(folder)) {
        // Not the show of another folder than the one asked for.
        qWarning("zel-slideshow: %s: no such folder, or it cannot be read%s",
            qPrintable(folder),
            start ? "; no show started" : "");
        start = false;
    } else if (start && !cmdBegin->isEnabled()) {
        qWarning("zel-slideshow: %s: no pictures to show; no show started", qPrintable(Dir1->path()));
        start = false;
    }
    bringForward({this});
    if (start)
        cmdBegin_Click();
}
