// The control window's count of the pictures in a crowded folder, against ls -f reading the same folder: as the
// user meets it (the folder typed into the jump box and Enter pressed, until the window has repainted), and the
// census alone (Dir1_Change).
#include "benchSupport.h"

#include "control/FolderList.h"
#include "control/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    const QFileInfo folder(args[1]);
    bench::Services fixture(QFile::encodeName(folder.absolutePath()));
    frmMain control(fixture.services);
    control.Form_Load();
    const QString crowd = fixture.programPath(QFile::encodeName(folder.absoluteFilePath()));
    const QString elsewhere = fixture.programPath(QFile::encodeName(folder.absolutePath()));
    const int files = int(QDir(folder.absoluteFilePath()).entryList(QDir::Files).size());

    const auto jumpOnce = [&] {
        control.Dir1->setPath(elsewhere); // so that Enter changes the folder, as it does for the user
        QCoreApplication::processEvents();
        control.txtJump->setFocus();
        control.txtJump->setText(crowd);
        const double start = bench::nowMs();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(control.txtJump, &enter);
        QCoreApplication::processEvents(); // the repaint of the label and the folder list
        return bench::nowMs() - start;
    };
    const auto censusOnce = [&] {
        const double start = bench::nowMs();
        control.Dir1_Change();
        return bench::nowMs() - start;
    };
    const auto referenceOnce = [&] {
        return bench::runMs({"ls", "-f", folder.absoluteFilePath()});
    };
    jumpOnce();
    censusOnce();
    referenceOnce();
    if (control.Dir1->path() != crowd)
        std::fprintf(stderr, "the jump box did not open %s\n", qPrintable(crowd));
    std::fprintf(stderr, "census: %s\n", qPrintable(control.lblInfo->text().simplified()));
    std::vector<double> jumps;
    std::vector<double> censuses;
    std::vector<double> theirs;
    for (int i = 0; i < bench::repetitions(); ++i) {
        jumps.push_back(jumpOnce());
        theirs.push_back(referenceOnce());
        censuses.push_back(censusOnce());
    }
    bench::printRow(QStringLiteral("census: jump box Enter, %1 files").arg(files),
        bench::median(jumps),
        bench::median(theirs),
        "ms",
        1.5);
    bench::printRow(QStringLiteral("census: Dir1_Change, %1 files").arg(files),
        bench::median(censuses),
        bench::median(theirs),
        "ms",
        1.5);
    return 0;
}
