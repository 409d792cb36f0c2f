// Peak resident memory of a show of 6000 x 4000 photos over 50 (or the given number of) ticks: of the whole process,
// and above the resident memory with the control window open. Each measurement is a fresh process: the peak is the
// process's own.
#include "benchSupport.h"

#include "control/FolderList.h"
#include "control/frmMain.h"
#include "show/Form1.h"
#include "startup/setUpApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <cstdio>

namespace
{

constexpr double oneScreenPicture = 1920.0 * 1080 * 4; // bytes

struct Peak {
    double wholeProcess = 0; // bytes
    double aboveControlWindow = 0;
};

Peak measureOnce(const QFileInfo &folder, int ticks)
{
    bench::Services fixture(QFile::encodeName(folder.absolutePath()));
    frmMain control(fixture.services);
    control.Form_Load();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const qint64 base = bench::residentBytes();

    control.Dir1->setPath(fixture.programPath(QFile::encodeName(folder.absoluteFilePath())));
    control.chkSubDirs->setChecked(false);
    control.chkRandom->setChecked(false);
    control.Text1->setText(QStringLiteral("1000")); // the ticks below are the show's only ones
    control.cmdBegin_Click(); // lists, sorts and shows the first picture
    Form1 *show = control.showWindow();
    if (!show || show->picCount < 1) {
        std::fprintf(stderr, "the show did not start\n");
        std::exit(2);
    }
    QCoreApplication::processEvents();
    for (int i = 1; i < ticks; ++i) {
        show->Timer1_Timer();
        show->repaint();
        QCoreApplication::processEvents();
    }
    const qint64 peak = bench::peakResidentBytes();
    return {double(peak), double(peak - base)};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"--once") {
        startup::setUpApplication(); // the program's own, memory settings included
        const Peak peak = measureOnce(QFileInfo(args[2]), args[3].toInt());
        std::printf("%.0f %.0f\n", peak.wholeProcess, peak.aboveControlWindow);
        return 0;
    }
    if (args.size() != 2 && args.size() != 3) {
        std::fprintf(stderr, "usage: %s FOLDER [TICKS]\n", argv[0]);
        return 1;
    }
    const int ticks = args.size() == 3 ? args[2].toInt() : 50;
    std::vector<double> whole;
    std::vector<double> above;
    for (int i = 0; i < bench::repetitions(); ++i) {
        const QString command =
            QStringLiteral("'%1' --once '%2' %3").arg(app.applicationFilePath(), args[1]).arg(ticks);
        FILE *child = popen(qPrintable(command), "r");
        double wholeBytes = 0;
        double aboveBytes = 0;
        if (!child || std::fscanf(child, "%lf %lf", &wholeBytes, &aboveBytes) != 2 || pclose(child) != 0) {
            std::fprintf(stderr, "a memory measurement failed\n");
            return 2;
        }
        whole.push_back(wholeBytes / 1e6);
        above.push_back(aboveBytes / 1e6);
    }
    bench::printRow(QStringLiteral("memory: whole process, peak over %1 ticks of 6000x4000").arg(ticks),
        bench::median(whole),
        oneScreenPicture / 1e6,
        "MB",
        6);
    bench::printRow(QStringLiteral("memory: above control window, peak over %1 ticks").arg(ticks),
        bench::median(above),
        oneScreenPicture / 1e6,
        "MB",
        6);
    return 0;
}
