// The show window's tick: the next picture chosen, loaded, centred and painted, and the one after it read ahead.
#include "Form1.h"

#include "catalogue/ShowChoices.h"
#include "catalogue/modFileNames.h"
#include "modPictures.h"
#include "platform/Random.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/Twips.h"
#include "platform/Yield.h"
#include "platform/files/FileSystem.h"
#include "platform/files/oneLineName.h"
#include "platform/session/Screen.h"
#include "platform/settings/leadingNumber.h"
#include "show/pictures/PictureBox.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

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
    const pictures::TargetSize targetFor = decodeSize();
    picksAhead.offer({picIndex, lastRandomIndex}, picCount, pickRule(), [&](pictureOrder::Pick pick) {
        const QByteArray hostPath = hostPathAt(pick.index);
        if (hostPath.isEmpty() || supply.knownToFail(hostPath))
            return false;
        supply.prepare(hostPath, targetFor);
        return true;
    });
}

pictures::TargetSize Form1::decodeSize() const
{
    return modPictures::decodeSizeFor(modPictures::deviceScreen(services.screen,
        platform::toInteger32(services.screen.widthTwips()),
        platform::toInteger32(services.screen.heightTwips()),
        devicePixelRatioF()));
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
    Image1->setAnimationPaused(!Timer1->isActive()); // an animated picture plays while the show runs
    update();
}

// An animated picture's next frame, in the place of the one before.
void Form1::showNextFrame()
{
    if (unloaded || onScreen.isNull())
        return;
    onScreen = Image1->shownImage();
    const qreal ratio = devicePixelRatioF(); // the frame covers the place of the one before: only that is painted
    update(QRectF(QPointF(onScreenPlace.topLeft()) / ratio, QSizeF(onScreenPlace.size()) / ratio).toAlignedRect());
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

// For a screen reader; written once the picture is painted, as it is no part of what the tick puts on the screen.
void Form1::describePicture()
{
    setAccessibleDescription(QStringLiteral("%1, picture %2 of %3")
                                 .arg(lblFileName->text().section(u'\n', -1))
                                 .arg(picIndex + 1)
                                 .arg(picCount));
}

void Form1::paintEvent(QPaintEvent *)
{
    if (std::exchange(descriptionDue, false)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!unloaded)
                    describePicture();
            },
            Qt::QueuedConnection);
    }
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
    descriptionDue = true;
}
