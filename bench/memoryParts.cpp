// The program's memory by its parts: a bare Qt window of the same toolkit set-up (a focused text box, the control
// window's size and font), the control window, and a show of 6000 x 4000 photos. Each is measured in a fresh process,
// as resident memory once it stands on the screen and its events have run.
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

#include <cstdio>

namespace
{

constexpr double oneScreenPicture = 1920.0 * 1080 * 4; // bytes

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's set-up (its icon among it), a window of the control window's size and font, and one empty text box
// with the focus: no other control, no text drawn.
qint64 bareWindow()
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
    return bench::residentBytes();
}

struct Parts {
    qint64 control = 0;
    qint64 show = 0;
};

Parts controlAndShow(const QFileInfo &folder)
{
    bench::Services fixture(QFile::encodeName(folder.absolutePath()));
    frmMain control(fixture.services);
    control.Form_Load();
    settle();
    Parts parts;
    parts.control = bench::residentBytes();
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
    parts.show = bench::residentBytes();
    show->Form_DblClick();
    return parts;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--once-bare") {
        startup::setUpApplication();
        std::printf("%lld\n", bareWindow());
        return 0;
    }
    if (args.size() == 3 && args[1] == u"--once-program") {
        startup::setUpApplication();
        const Parts parts = controlAndShow(QFileInfo(args[2]));
        std::printf("%lld %lld\n", parts.control, parts.show);
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    std::vector<double> bare;
    std::vector<double> control;
    std::vector<double> show;
    const auto run = [&](const char *mode, int values, double *out) {
        const QString command = QStringLiteral("'%1' %2 '%3'").arg(app.applicationFilePath(), mode, args[1]);
        FILE *child = popen(qPrintable(command), "r");
        const bool read = child
            && (values == 1 ? std::fscanf(child, "%lf", out) == 1 : std::fscanf(child, "%lf %lf", out, out + 1) == 2);
        if (!read || pclose(child) != 0) {
            std::fprintf(stderr, "a memory measurement failed\n");
            std::exit(2);
        }
    };
    for (int i = 0; i < bench::repetitions(); ++i) {
        double values[2] = {};
        run("--once-bare", 1, values);
        bare.push_back(values[0] / 1e6);
        run("--once-program", 2, values);
        control.push_back(values[0] / 1e6);
        show.push_back(values[1] / 1e6);
    }
    const double bareMb = bench::median(bare);
    const double controlMb = bench::median(control);
    const double showMb = bench::median(show);
    // The reference of the next row, measured for itself: no target of its own.
    std::printf("memory parts: bare Qt window\t%.1f MB\t-\t-\t-\tinfo\n", bareMb);
    bench::printBoundRow(
        QStringLiteral("memory parts: control window above the bare window"), controlMb - bareMb, "MB", 4);
    bench::printRow(QStringLiteral("memory parts: show above the control window, 6000x4000 photos"),
        showMb - controlMb,
        oneScreenPicture / 1e6,
        "MB",
        3);
    return 0;
}
