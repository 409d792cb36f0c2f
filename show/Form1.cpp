// The show window: its controls, its load, the hand-over from the progress window, and its unload.
#include "Form1.h"

#include "catalogue/PreparationProgress.h"
#include "catalogue/ShowChoices.h"
#include "catalogue/modConvienient.h"
#include "catalogue/modFileNames.h"
#include "catalogue/showPreparation.h"
#include "platform/MessageBoxes.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/Twips.h"
#include "platform/Yield.h"
#include "platform/files/oneLineName.h"
#include "platform/session/MousePointer.h"
#include "platform/session/Screen.h"
#include "platform/session/ScreenSaver.h"
#include "platform/settings/leadingNumber.h"
#include "show/pictures/PictureBox.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace
{

QLabel *blackLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // a folder named like markup must show as it is named
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

Form1::Form1(platform::Services &platformServices, ShowChoices &showChoices, PreparationProgress &progressWindow)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , services(platformServices)
    , choices(showChoices)
    , progress(&progressWindow)
    , supply(platformServices.screen.colourProfile()) // once a show: the display's colours as they are at its start
{
    createControls();
}

Form1::~Form1()
{
    unload();
}

void Form1::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("slideshow"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    QFont small = font(); // the labels' fixed sizes were drawn for a small 8-point font
    small.setPointSizeF(7);
    setFont(small);

    Image1 = new pictures::PictureBox(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Picture"));
    Image1->setAccessibleDescription(QStringLiteral("The picture being shown"));
    lblFileName = blackLabel(this, "lblFileName", QStringLiteral("Label2"));
    lblFileName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblNo = blackLabel(this, "lblNo", QStringLiteral("#"));
    Label1 = blackLabel(this, "Label1", QStringLiteral("click to pause, double click to stop"));
    platform::place(Label1, 0, 0, 2535, 255, services.screen);
    lblFileName->setAccessibleName(QStringLiteral("File name"));
    lblFileName->setAccessibleDescription(QStringLiteral("File name of the picture"));
    lblNo->setAccessibleName(QStringLiteral("Picture number"));
    lblNo->setAccessibleDescription(QStringLiteral("Number of the picture in the show"));
    Label1->setAccessibleName(QStringLiteral("Help"));
    Label1->setAccessibleDescription(Label1->text());
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    // A coarse timer may fire 5 % early or late; switching the show on must start a full delay.
    Timer1->setTimerType(Qt::PreciseTimer);

    // The window draws the picture itself (see present()); the control stands for it in the layout and the clicks.
    Image1->setPaintedByWindow(true);
    Image1->setAnimationClock(services.clock);
    pointerIdle = new QTimer(this);
    pointerIdle->setSingleShot(true);
    pointerIdle->setInterval(pointerIdleMilliseconds);
    // The pointer comes back at any motion, not only with a button held; a control that tracks no motion would
    // keep it from the window.
    for (QWidget *part : std::initializer_list<QWidget *>{this, Image1, lblFileName, lblNo, Label1})
        part->setMouseTracking(true);

    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(Image1, &pictures::PictureBox::frameChanged, this, &Form1::showNextFrame);
    connect(pointerIdle, &QTimer::timeout, this, &Form1::hidePointer);
    // The two caption labels take no part in the show's clicks: they swallow them.
    lblFileName->installEventFilter(this);
    lblNo->installEventFilter(this);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (handOver != HandOver::None && watched->isWidgetType() && takeHandOverInput(watched, event))
        return true;
    const bool click = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
        || event->type() == QEvent::MouseButtonDblClick;
    if ((watched == lblFileName || watched == lblNo) && click)
        return true;
    return QWidget::eventFilter(watched, event);
}

bool Form1::isUnloaded() const
{
    return unloaded;
}

void Form1::layOutForScreen()
{
    setScreen(choices.showScreen()); // before the first picture is fitted: its device pixels are that screen's
    const platform::Screen &screen = services.screen;
    const QRect area = screen.geometry();
    setGeometry(area); // covers the screen also where no window manager applies full screen
    Image1->resize(area.size());
    const int fileNameHeight = platform::toPixels(495, screen.twipsPerPixelY());
    lblFileName->setGeometry(0, area.height() - fileNameHeight, area.width(), fileNameHeight);
    const int numberWidth = platform::toPixels(735, screen.twipsPerPixelX());
    lblNo->setGeometry(area.width() - numberWidth, 0, numberWidth, platform::toPixels(255, screen.twipsPerPixelY()));
    lblFileName->setVisible(choices.showFileName() != 0);
    lblNo->setVisible(choices.showNumber() != 0);
    Label1->setVisible(choices.showHelp() != 0);
}

void Form1::Form_Load()
{
    ++handlersRunning;
    const auto done = qScopeGuard([this] {
        progress = nullptr; // the progress window is done with, and may go before this window does
        leaveHandler();
    });
    Timer1->stop();
    picIndex = -1;
    lastRandomIndex = -1;
    reseeded = false;
    beginHandOver();
    QString rootFolder = choices.folder();
    modFileNames::setTrailingBackslash(rootFolder, QStringLiteral("\\"));
    layOutForScreen();

    const showPreparation::Listed listed =
        showPreparation::listPictures(services, *progress, choices, folders, rootFolder, pictures);
    picCount = listed.picCount;
    if (listed.outcome == showPreparation::Outcome::Cancelled) {
        backToControlWindow();
        return;
    }
    if (listed.outcome == showPreparation::Outcome::Ready) {
        keysAhead = showPreparation::sortKeys(pictures, picCount);
        decodeFirstAhead();
        prepareWindow();
    }
    arraySelectSortPic(pictures, picCount);
    if (!unloaded) // a cancel of the sort stopped the show
        handOver = HandOver::FirstPicture;
    services.mousePointer.set(platform::Pointer::Default);
    if (services.flags.cancelRequested) {
        progress->finish();
        backToControlWindow();
        return;
    }
    services.yield();
    if (unloaded)
        return;
    if (picCount >= 1) {
        startShow();
        return;
    }
    progress->finish();
    QString chosen = rootFolder;
    modFileNames::setTrailingBackslash(chosen, QString());
    services.messageBoxes.show(QStringLiteral("There are no images under this folder:")
            + modConvienient::doubleLineBreak() + platform::oneLineName(chosen),
        QStringLiteral("No Images"));
    backToControlWindow();
}

void Form1::arraySelectSortPic(pictureList::PictureArray &theArray, const std::int32_t &arrSize)
{
    const showPreparation::Outcome outcome =
        showPreparation::orderPictures(services, *progress, theArray, arrSize, std::exchange(keysAhead, {}));
    if (outcome == showPreparation::Outcome::Cancelled)
        Form_DblClick();
}

// The progress window stays up until the show window covers it, so that a key pressed meanwhile has a window to
// go to; the hand-over takes it for the new show.
void Form1::startShow()
{
    if (!std::exchange(reseeded, false))
        services.random.reseedFromClock();
    Timer1_Timer();
    if (unloaded)
        return;
    if (stopWaiting) {
        progress->finish();
        Form_DblClick();
        return;
    }
    show(); // on its screen, covering it and full screen since the list was built (see prepareWindow)
    raise();
    activateWindow();
    const double milliseconds = platform::roundHalfEven(platform::leadingNumber(choices.delayText()) * 1000.0);
    Timer1->setInterval(int(std::clamp(milliseconds, 1.0, double(std::numeric_limits<int>::max()))));
    Timer1->start();
    services.screenSaver.inhibit(windowHandle());
    pointerIdle->start();
    progress->finish();
    endHandOver();
}

// The native window made while the first picture decodes, hidden and already full screen, and its backing store
// filled once, so that showing it with that picture only maps it and paints the picture.
void Form1::prepareWindow()
{
    setWindowState(Qt::WindowFullScreen);
    create();
    QBackingStore *store = backingStore();
    if (!store)
        return;
    const QRect all(QPoint(), size());
    store->resize(all.size());
    store->beginPaint(all);
    if (QPaintDevice *device = store->paintDevice()) {
        QPainter painter(device);
        render(&painter); // the labels' fonts are loaded now too
    }
    store->endPaint();
}

// The first picture decodes while the list is ordered: the ordering decides which one it is. In random order the
// generator is reseeded and the first pick drawn now, once, as the first tick would draw it; that tick takes it.
void Form1::decodeFirstAhead()
{
    std::int32_t position = 0;
    if (services.flags.randomOrder) {
        services.random.reseedFromClock();
        reseeded = true;
        picksAhead.offer({picIndex, lastRandomIndex}, 1, pickRule(), [&](pictureOrder::Pick pick) {
            position = pick.index;
            return true;
        });
    }
    const std::int32_t listed = showPreparation::positionBeforeOrdering(keysAhead, position);
    const QByteArray hostPath = listed < 0 ? QByteArray() : hostPathAt(listed);
    if (!hostPath.isEmpty())
        supply.prepare(hostPath, decodeSize());
}

void Form1::beginHandOver()
{
    handOver = HandOver::Gathering;
    QCoreApplication::instance()->installEventFilter(this);
}

// The show is on screen: what was pressed since the Start click now takes effect.
void Form1::endHandOver()
{
    if (handOver == HandOver::None)
        return;
    handOver = HandOver::None;
    QCoreApplication::instance()->removeEventFilter(this);
    if (std::exchange(stopWaiting, false))
        Form_DblClick();
    else if (std::exchange(toggleWaiting, false))
        Form_Click();
}

// Keys and clicks for the show before its window is on screen: Escape cancels the gathering or stops the show as
// soon as it appears; Space, Enter and a click (not on the Cancel button) toggle the new show.
bool Form1::takeHandOverInput(QObject *watched, QEvent *event)
{
    // Only the progress window's: a message box of the launch keeps its keys.
    const auto *widget = static_cast<QWidget *>(watched);
    if (!progress || widget->window() != dynamic_cast<QWidget *>(progress))
        return false;
    int key = 0;
    if (event->type() == QEvent::KeyPress) {
        key = static_cast<QKeyEvent *>(event)->key();
    } else if (event->type() == QEvent::MouseButtonRelease && handOver == HandOver::FirstPicture) {
        if (widget->inherits("QAbstractButton") || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        key = Qt::Key_Space;
    }
    if (key == Qt::Key_Escape) {
        services.flags.cancelRequested = true; // the gathering and the sort give up at their next look
        stopWaiting = true;
    } else if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        toggleWaiting = !toggleWaiting;
    } else {
        return false;
    }
    return true;
}

void Form1::Form_Unload()
{
    Timer1->stop();
}

void Form1::unload()
{
    if (unloaded)
        return;
    unloaded = true;
    if (handOver != HandOver::None)
        QCoreApplication::instance()->removeEventFilter(this);
    handOver = HandOver::None;
    loading = false;
    tickDue = false;
    toggleWaiting = false;
    stopWaiting = false;
    Form_Unload();
    services.screenSaver.release();
    supply.discard();
    picksAhead.clear();
    readAheadDue = false;
    pointerIdle->stop();
    unsetCursor();
    hide();
    Image1->clear();
    onScreen = QImage();
}

void Form1::backToControlWindow()
{
    unload();
    choices.showAgain();
}
