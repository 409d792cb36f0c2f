// The program's memory by its parts: a bare Qt window of the same toolkit set-up (a focused text box, the control
// window's size and font), the control window, and a show of 6000 x 4000 photos. Each is measured in a fresh process,
// as resident memory once it stands on the screen and its events have run, and split into what the process wrote
// (heap, pictures, the window's backing store shared with the X server) and the pages of code and data it read from
// its libraries.
#include "benchSupport.h"

#include "control/FolderList.h"
#include "control/frmMain.h"
#include "platform/Twips.h"
#include "show/Form1.h"
#include "startup/setUpApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cstdio>

namespace
{

constexpr double oneScreenPicture = 1920.0 * 1080 * 4; // bytes

// Resident memory, all of it and the part read from files, bytes.
struct Sample {
    double resident = 0;
    double file = 0;
};

Sample sample()
{
    return {double(bench::residentBytes()), double(bench::fileResidentBytes())};
}

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's set-up (its icon among it), a window of the control window's size and font, and one empty text box
// with the focus: no other control, no text drawn.
Sample bareWindow()
{
    QWidget window;
    QFont small = window.font();
    small.setPointSizeF(7.5);
    window.setFont(small);
    auto *box = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(box);
    window.resize(platform::toPixels(0, 0, 4890, 6855, bench::FullHdScreen()).size());
    window.show();
    box->setFocus();
    settle();
    return sample();
}

struct Parts {
    Sample control;
    Sample show;
};

Parts controlAndShow(const QFileInfo &folder)
{
    bench::Services fixture(QFile::encodeName(folder.absolutePath()));
    frmMain control(fixture.services);
    control.Form_Load();
    settle();
    Parts parts;
    parts.control = sample();
    control.Dir1->setPath(fixture.programPath(QFile::encodeName(folder.absoluteFilePath())));
    control.chkSubDirs->setChecked(false);
    control.chkRandom->setChecked(false);
    control.Text1->setText(QStringLiteral("1000"));
    control.cmdBegin_Click();
    Form1 *show = control.showWindow();
    if (!show || show->picCount < 1) {
        std::fprintf(stderr, "the show did not start\n");
        std::exit(2);
    }
    for (int i = 0; i < 5; ++i) {
        settle(); // the picture painted, the next one read ahead
        show->Timer1_Timer();
    }
    settle();
    parts.show = sample();
    show->Form_DblClick();
    return parts;
}

// Medians over fresh processes of the bare window's, the control window's and the show's resident and file-backed
// memory, MB, in that order.
std::array<double, 6> medianParts(const QString &program, const QString &folder)
{
    std::vector<double> values[6];
    const auto run = [&](const char *mode, int count, std::vector<double> *into) {
        const QString command = QStringLiteral("'%1' %2 '%3'").arg(program, mode, folder);
        FILE *child = popen(qPrintable(command), "r");
        double read[4] = {};
        bool ok = child != nullptr;
        for (int i = 0; ok && i < count; ++i)
            ok = std::fscanf(child, "%lf", &read[i]) == 1;
        if (!ok || pclose(child) != 0) {
            std::fprintf(stderr, "a memory measurement failed\n");
            std::exit(2);
        }
        for (int i = 0; i < count; ++i)
            into[i].push_back(read[i] / 1e6);
    };
    for (int i = 0; i < bench::repetitions(); ++i) {
        run("--once-bare", 2, values);
        run("--once-program", 4, values + 2);
    }
    std::array<double, 6> medians{};
    for (std::size_t i = 0; i < medians.size(); ++i)
        medians[i] = bench::median(values[i]);
    return medians;
}

// One part above the one under it, in MB (ratio to a screen picture with a reference): all of it, then what the
// process wrote and what it read from its libraries, the last two for information.
void printPart(const QString &metric, double ours, double written, double read, double reference, double bound)
{
    if (reference > 0)
        bench::printRow(metric, ours, reference, "MB", bound);
    else
        bench::printBoundRow(metric, ours, "MB", bound);
    const auto info = [&](const char *what, double value) {
        if (reference > 0)
            std::printf("%s, %s\t%.1f MB\t%.1f MB\t%.2f\t-\tinfo\n",
                qPrintable(metric),
                what,
                value,
                reference,
                value / reference);
        else
            std::printf("%s, %s\t%.1f MB\t-\t-\t-\tinfo\n", qPrintable(metric), what, value);
    };
    info("written", written);
    info("libraries read", read);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--once-bare") {
        startup::setUpApplication();
        const Sample bare = bareWindow();
        std::printf("%.0f %.0f\n", bare.resident, bare.file);
        return 0;
    }
    if (args.size() == 3 && args[1] == u"--once-program") {
        startup::setUpApplication();
        const Parts parts = controlAndShow(QFileInfo(args[2]));
        std::printf(
            "%.0f %.0f %.0f %.0f\n", parts.control.resident, parts.control.file, parts.show.resident, parts.show.file);
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    const auto [bare, bareFile, control, controlFile, show, showFile] = medianParts(app.applicationFilePath(), args[1]);
    // The reference of the next row, measured for itself: no target of its own.
    std::printf("memory parts: bare Qt window\t%.1f MB\t-\t-\t-\tinfo\n", bare);
    printPart(QStringLiteral("memory parts: control window above the bare window"),
        control - bare,
        (control - controlFile) - (bare - bareFile),
        controlFile - bareFile,
        0,
        4);
    printPart(QStringLiteral("memory parts: show above the control window, 6000x4000 photos"),
        show - control,
        (show - showFile) - (control - controlFile),
        showFile - controlFile,
        oneScreenPicture / 1e6,
        3);
    return 0;
}
