// The control window's count of the pictures in a crowded folder (Dir1_Change) against ls -f | wc -l.
#include "benchSupport.h"

#include "control/FolderList.h"
#include "control/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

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
    control.Dir1->setPath(fixture.programPath(QFile::encodeName(folder.absoluteFilePath())));

    const auto oursOnce = [&] {
        const double start = bench::nowMs();
        control.Dir1_Change();
        return bench::nowMs() - start;
    };
    const QString pipeline = QStringLiteral("ls -f '%1' | wc -l").arg(folder.absoluteFilePath());
    const auto referenceOnce = [&] {
        return bench::runMs({"sh", "-c", pipeline});
    };
    oursOnce();
    referenceOnce();
    std::fprintf(stderr, "census: %s\n", qPrintable(control.lblInfo->text().simplified()));
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int i = 0; i < bench::repetitions(); ++i) {
        ours.push_back(oursOnce());
        theirs.push_back(referenceOnce());
    }
    bench::printRow(
        QStringLiteral("census: Dir1_Change, 50000 files"), bench::median(ours), bench::median(theirs), "ms", 3);
    return 0;
}
