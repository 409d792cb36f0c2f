// The show of one folder that the show's benchmarks start as the Start button does, and the modes of bench_show
// kept in files of their own.
#pragma once

#include "benchSupport.h"

#include "control/FolderList.h"
#include "control/frmMain.h"
#include "show/Form1.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <functional>

// A show over one folder, started as the Start button starts it.
class Show
{
public:
    explicit Show(const QString &folder)
        : fixture(QFile::encodeName(QFileInfo(folder).absolutePath()))
        , control(fixture.services)
        , path(fixture.programPath(QFile::encodeName(QFileInfo(folder).absoluteFilePath())))
    {
        control.Form_Load();
    }

    /// Exits unless the show runs when the start returns; with mayBeStopped, input may stop it during the start.
    Form1 *start(const QString &delay, bool mayBeStopped = false)
    {
        choose(delay);
        return click(mayBeStopped);
    }
    /// The folder, the options and the delay, as the user sets them before the Start click.
    void choose(const QString &delay)
    {
        control.Dir1->setPath(path);
        control.chkSubDirs->setChecked(false);
        control.chkRandom->setChecked(false);
        control.Text1->setText(delay);
    }
    Form1 *click(bool mayBeStopped)
    {
        control.cmdBegin_Click();
        Form1 *show = control.showWindow();
        if (!show || (show->isUnloaded() && !mayBeStopped)) {
            std::fprintf(stderr, "the show did not start\n");
            std::exit(2);
        }
        return show;
    }

    bench::Services fixture;
    frmMain control;
    QString path;
};

inline void runEventsUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// Space at random moments of a show: each press must pause it.
int presses(const QString &folder, const QString &label);
/// Escape 0 to 300 ms after the Start click: each must end the gathering or the show.
int escapeAfterStart(const QString &folder, const QString &label);
