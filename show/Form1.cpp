// The show window: its load, the ticks that put each picture up, and pause, resume and stop.
#include "Form1.h"

#include "catalogue/PreparationProgress.h"
#include "catalogue/ShowChoices.h"
#include "catalogue/modConvienient.h"
#include "catalogue/modFileNames.h"
#include "catalogue/showPreparation.h"
#include "modPictures.h"
#include "platform/MessageBoxes.h"
#include "platform/Random.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/Twips.h"
#include "platform/Yield.h"
#include "platform/files/FileSystem.h"
#include "platform/files/oneLineName.h"
#include "platform/session/MousePointer.h"
#include "platform/session/Screen.h"
#include "platform/session/ScreenSaver.h"
#include "platform/settings/leadingNumber.h"
#include "show/pictures/PictureBox.h"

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

namespace
{

constexpr int keyEnter = 13;
constexpr int keyEscape = 27;
constexpr int keySpace = 32;

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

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
    pointerIdle = new QTimer(this);
    pointerIdle->setSingleShot(true);
    pointerIdle->setInterval(pointerIdleMilliseconds);
    // The pointer comes back at any motion, not only with a button held; a control that tracks no motion would
    // keep it from the window.
    for (QWidget *part : std::initializer_list<QWidget *>{this, Image1, lblFileName, lblNo, Label1})
        part->setMouseTracking(true);

    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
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
    setGeometry(area);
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
    if (showPreparation::orderPictures(services, *progress, theArray, arrSize) == showPreparation::Outcome::Cancelled)
        Form_DblClick();
}

// The progress window stays up until the show window covers it, so that a key pressed meanwhile has a window to
// go to; the hand-over takes it for the new show.
void Form1::startShow()
{
    services.random.reseedFromClock();
    Timer1_Timer();
    if (unloaded)
        return;
    if (stopWaiting) {
        progress->finish();
        Form_DblClick();
        return;
    }
    setScreen(choices.showScreen());
    setGeometry(services.screen.geometry()); // covers the screen also where no window manager applies full screen
    setWindowState(Qt::WindowFullScreen);
    show();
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

void Form1::Timer1_Timer()
{
    if (tickRunning) {
        tickDue = true; // one tick at a time: this one runs once the tick under way has ended
        return;
    }
    ++handlersRunning;
    tickRunning = true;
    do {
        tickDue = false;
        try {
            advance();
        } catch (const platform::RuntimeError &) {
            // Positions stay inside the list and every entry holds a backslash, so nothing here fails; but a
            // failure must never escape into the timer's signal.
        }
    } while (tickDue && !unloaded);
    tickRunning = false;
    leaveHandler();
}

void Form1::leaveHandler()
{
    if (--handlersRunning == 0 && retired)
        deleteLater();
}

bool Form1::isBusy() const
{
    return handlersRunning > 0;
}

void Form1::retireWhenIdle()
{
    retired = true;
    unload(); // a show its owner let go of must not run on, and must not reach the services once it is deleted
}

void Form1::advance()
{
    QString entry;
    for (std::int32_t attempt = 0; attempt < picCount; ++attempt) {
        chooseNext();
        Timer1->stop();
        loading = true;
        services.yield();
        if (unloaded)
            return;
        entry = pictures[picIndex];
        const Loaded loaded = loadPicture(entry);
        if (loaded == Loaded::Stopped)
            return;
        if (loaded == Loaded::Failed)
            continue; // gone, damaged or no picture: the next one by the same rule
        switchTimerOn();
        services.yield();
        if (unloaded)
            return;
        writeCaptions(entry);
        centrePicture();
        present();
        readAheadDue = true; // once the picture is painted: the next decode must not hold up this one's paint
        return;
    }
    showNoPicture(entry);
}

Form1::Loaded Form1::loadPicture(const QString &entry)
{
    try {
        if (supply.knownToFail(services.fileSystem.hostPath(entry)))
            return Loaded::Failed; // it failed before, and its file is as it was then
        modPictures::fitPicture(services,
            entry,
            *Image1,
            platform::toInteger32(services.screen.widthTwips()),
            platform::toInteger32(services.screen.heightTwips()),
            supply,
            [this] {
                return !unloaded;
            });
    } catch (const platform::RuntimeError &) {
        return unloaded ? Loaded::Stopped : Loaded::Failed;
    }
    if (unloaded) {
        Image1->clear(); // stopped while the picture loaded
        return Loaded::Stopped;
    }
    return Loaded::Done;
}

// Centred in device pixels, so that one picture pixel stays one device pixel at any device pixel ratio; the help
// line shows only where the picture leaves it room.
void Form1::centrePicture()
{
    const platform::Screen &screen = services.screen;
    const modPictures::DeviceScreen device = modPictures::deviceScreen(screen, 0, 0, devicePixelRatioF());
    const QSize shown = Image1->shownImage().size();
    const float left = (screen.widthTwips() - float(shown.width()) * device.twipsPerPixelX) / 2;
    const float top = (screen.heightTwips() - float(shown.height()) * device.twipsPerPixelY) / 2;
    Image1->setShown(false);
    Image1->setDeviceGeometry(
        QRect(QPoint(platform::toPixels(left, device.twipsPerPixelX), platform::toPixels(top, device.twipsPerPixelY)),
            shown));
    if (choices.showHelp() == 1) {
        const float helpWidth = platform::toTwips(Label1->width(), screen.twipsPerPixelX());
        const float helpHeight = platform::toTwips(Label1->height(), screen.twipsPerPixelY());
        Label1->setVisible(left > helpWidth || top > helpHeight);
    }
    Image1->setShown(true);
}

// No picture of the list could be loaded: the screen stays black, and the timer tries again later.
void Form1::showNoPicture(const QString &lastEntry)
{
    if (unloaded || picCount < 1)
        return;
    Image1->clear();
    Image1->setShown(false);
    present();
    writeCaptions(lastEntry);
    switchTimerOn();
}

// A press made while the picture loaded takes effect now, as it would have on a load that took no time.
void Form1::switchTimerOn()
{
    loading = false;
    Timer1->start();
    if (handOver == HandOver::None && !tickDue && std::exchange(toggleWaiting, false))
        Form_Click();
}

void Form1::chooseNext()
{
    const pictureOrder::Pick pick = picksAhead.next({picIndex, lastRandomIndex}, pickRule());
    picIndex = pick.index;
    lastRandomIndex = pick.lastRandom;
}

pictureOrder::Rule Form1::pickRule()
{
    return [this](pictureOrder::Pick pick) {
        if (services.flags.randomOrder)
            pictureOrder::nextAtRandom(pick.index, pick.lastRandom, picCount, services.random);
        else
            pictureOrder::nextInList(pick.index, picCount);
        return pick;
    };
}

// Decodes the first of the next ticks' positions that is not known to fail while the present picture is on
// screen; the positions are drawn ahead by the ticks' own rule, so the show's order stays the one they give.
void Form1::readAhead()
{
    const pictures::TargetSize decodeSize = modPictures::decodeSizeFor(modPictures::deviceScreen(services.screen,
        platform::toInteger32(services.screen.widthTwips()),
        platform::toInteger32(services.screen.heightTwips()),
        devicePixelRatioF()));
    picksAhead.offer({picIndex, lastRandomIndex}, picCount, pickRule(), [&](pictureOrder::Pick pick) {
        const QByteArray hostPath = hostPathAt(pick.index);
        if (hostPath.isEmpty() || supply.knownToFail(hostPath))
            return false;
        supply.prepare(hostPath, decodeSize);
        return true;
    });
}

QByteArray Form1::hostPathAt(std::int32_t position) const
{
    try {
        return services.fileSystem.hostPath(pictures[position]);
    } catch (const platform::RuntimeError &) {
        return {}; // a name no host path can hold: the tick finds it cannot load it
    }
}

// The tick's hide, move and show of the picture control are its own steps; the screen changes here only, at once.
void Form1::present()
{
    if (!Image1->isShown()) {
        onScreen = QImage();
        onScreenPlace = {};
    } else {
        onScreen = Image1->shownImage();
        onScreenPlace = Image1->deviceGeometry();
    }
    update();
}

const QImage &Form1::imageOnScreen() const
{
    return onScreen;
}

QRect Form1::placeOnScreen() const
{
    return onScreenPlace;
}

QByteArray Form1::preparedPath() const
{
    return supply.preparedPath();
}

bool Form1::isPreparedAhead() const
{
    return supply.isPrepared();
}

void Form1::hidePointer()
{
    if (!unloaded)
        setCursor(Qt::BlankCursor);
}

void Form1::paintEvent(QPaintEvent *)
{
    if (std::exchange(readAheadDue, false)) {
        QTimer::singleShot(0, this, [this] {
            // Inside a tick's yield, that tick reads ahead itself once its picture is painted.
            if (isBusy())
                readAheadDue = true;
            else if (!unloaded)
                readAhead();
        });
    }
    if (onScreen.isNull())
        return;
    QPainter painter(this);
    pictures::drawInDevicePixels(painter, onScreenPlace.topLeft(), onScreen);
}

bool Form1::isReadAheadDue() const
{
    return readAheadDue;
}

void Form1::writeCaptions(const QString &entry)
{
    QString path = entry;
    // Each of the two lines on one line, whatever its names hold.
    lblFileName->setText(platform::oneLineName(modFileNames::getFolderPath(path)) + QStringLiteral("\r\n")
        + platform::oneLineName(modFileNames::getFileName(entry)));
    lblNo->setText(u'#' + QString::number(picIndex + 1));
    setAccessibleDescription(QStringLiteral("%1, picture %2 of %3")
                                 .arg(lblFileName->text().section(u'\n', -1))
                                 .arg(picIndex + 1)
                                 .arg(picCount));
}

void Form1::setHelpText(bool running)
{
    Label1->setText(running ? QStringLiteral("click to pause, double click to stop")
                            : QStringLiteral("click to resume, double click to stop"));
    setTextColour(Label1, running ? QColor(255, 255, 255) : QColor(255, 0, 0));
}

void Form1::Form_Click()
{
    if (handOver != HandOver::None || loading || tickDue) {
        toggleWaiting = !toggleWaiting; // a second press before the load ends takes the first back
        return;
    }
    if (Timer1->isActive())
        Timer1->stop();
    else
        Timer1->start();
    setHelpText(Timer1->isActive());
}

void Form1::Form_DblClick()
{
    Timer1->stop();
    unload();
    choices.showAgain();
}

void Form1::Image1_Click()
{
    Form_Click();
}

void Form1::Image1_DblClick()
{
    Form_DblClick();
}

void Form1::Label1_Click()
{
    Form_Click();
}

void Form1::Label1_DblClick()
{
    Form_DblClick();
}

void Form1::Form_KeyPress(int keyAscii)
{
    if (keyAscii == keyEscape)
        Form_DblClick();
    else if (keyAscii == keySpace || keyAscii == keyEnter)
        Form_Click();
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

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (std::exchange(releaseEndsDoubleClick, false))
        return; // the release that ends a double click must not toggle again
    QWidget *child = childAt(event->position().toPoint());
    if (child == Image1 && Image1->isShown())
        Image1_Click();
    else if (child == Label1)
        Label1_Click();
    else
        Form_Click();
}

void Form1::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    releaseEndsDoubleClick = true;
    QWidget *child = childAt(event->position().toPoint());
    if (child == Image1 && Image1->isShown())
        Image1_DblClick();
    else if (child == Label1)
        Label1_DblClick();
    else
        Form_DblClick();
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->globalPosition();
    if (at != lastPointerPlace && !unloaded) {
        lastPointerPlace = at; // a window shown or moved under a still pointer reports it again: that is no motion
        unsetCursor();
        pointerIdle->start();
    }
    QWidget::mouseMoveEvent(event);
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Form_KeyPress(keyEscape);
        break;
    case Qt::Key_Space:
        Form_KeyPress(keySpace);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Form_KeyPress(keyEnter);
        break;
    default:
        if (!event->text().isEmpty())
            Form_KeyPress(event->text().front().unicode());
        else
            QWidget::keyPressEvent(event);
    }
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Closed by the window manager (Alt+F4): the same as a stop, or the program would run on with no window.
    if (!unloaded)
        Form_DblClick();
    event->accept();
}
