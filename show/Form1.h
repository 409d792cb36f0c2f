// The show window: its load, the ticks that put each picture up, and pause, resume and stop.
#pragma once

#include "catalogue/modSubDirectories.h"
#include "catalogue/pictureList.h"
#include "catalogue/showPreparation.h"
#include "pictureOrder.h"
#include "show/pictures/PictureSupply.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <cstdint>

class QLabel;
class QTimer;
class PreparationProgress;
class ShowChoices;

namespace platform
{
struct Services;
} // namespace platform

namespace pictures
{
class PictureBox;
} // namespace pictures

/// The show window: borderless and black over the whole screen, one picture at a time.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    /// progressWindow is used until Form_Load ends, and may be deleted after that.
    Form1(platform::Services &services, ShowChoices &choices, PreparationProgress &progressWindow);
    ~Form1() override;

    /// Builds and orders the picture list under the progress window, then starts the show or returns to the
    /// control window. Throws RuntimeError when the preparation fails part-way.
    void Form_Load();
    void Timer1_Timer();
    void Form_Click();
    void Form_DblClick();
    void Form_KeyPress(int keyAscii);
    void Form_Unload();
    void Image1_Click();
    void Image1_DblClick();
    void Label1_Click();
    void Label1_DblClick();
    /// Orders the list under the progress window; a cancel stops the show (Form_DblClick). Only before Form_Load
    /// has ended.
    void arraySelectSortPic(pictureList::PictureArray &theArray, const std::int32_t &arrSize);

    /// Whether the load or a tick is under way further up the stack (a handler of another window ran inside one of
    /// its yields): the window must not be deleted now.
    [[nodiscard]] bool isBusy() const;
    /// For a window its owner lets go of while it is busy: it stops, and deletes itself once the load or the tick
    /// returns.
    void retireWhenIdle();

    /// Whether the window was unloaded: nothing of it may be touched any more by a handler still running.
    [[nodiscard]] bool isUnloaded() const;

    /// How long the pointer stays on a running or paused show without moving.
    static constexpr int pointerIdleMilliseconds = 1000;

    /// The picture on the screen and its place in device pixels; it changes only when a tick has placed the next
    /// one, so no frame shows neither.
    [[nodiscard]] const QImage &imageOnScreen() const;
    [[nodiscard]] QRect placeOnScreen() const;
    /// The path of the picture being decoded ahead or decoded ahead; empty when none.
    [[nodiscard]] QByteArray preparedPath() const;
    /// The picture decoded ahead is ready.
    [[nodiscard]] bool isPreparedAhead() const;
    /// The next picture is to be read ahead once the present one is painted.
    [[nodiscard]] bool isReadAheadDue() const;

    pictures::PictureBox *Image1;
    QLabel *lblFileName;
    QLabel *lblNo;
    QLabel *Label1;
    QTimer *Timer1;

    pictureList::PictureArray pictures;
    std::int32_t picCount = 0;
    std::int32_t picIndex = -1;
    std::int16_t lastRandomIndex = -1;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void advance();
    enum class Loaded {
        Done,
        Failed,
        Stopped,
    };
    [[nodiscard]] Loaded loadPicture(const QString &entry);
    void centrePicture();
    void showNoPicture(const QString &lastEntry);
    void switchTimerOn();
    void beginHandOver();
    void endHandOver();
    bool takeHandOverInput(QObject *watched, QEvent *event);
    void chooseNext();
    [[nodiscard]] pictureOrder::Rule pickRule();
    void readAhead();
    void decodeFirstAhead();
    void prepareWindow();
    [[nodiscard]] pictures::TargetSize decodeSize() const;
    [[nodiscard]] QByteArray hostPathAt(std::int32_t position) const;
    void present();
    void showNextFrame();
    void hidePointer();
    void layOutForScreen();
    void unload();
    void backToControlWindow();
    void startShow();
    void writeCaptions(const QString &entry);
    void describePicture();
    void setHelpText(bool running);

    void leaveHandler();

    platform::Services &services;
    ShowChoices &choices;
    PreparationProgress *progress;
    modSubDirectories::FolderWalk folders;
    pictures::PictureSupply supply;
    /// Positions drawn ahead of the ticks, in the order the ticks take them: the first one that is not known to
    /// fail is the picture being prepared.
    pictureOrder::PicksAhead picksAhead;
    QImage onScreen;
    QRect onScreenPlace;
    QTimer *pointerIdle;
    QPointF lastPointerPlace{-1, -1};
    bool readAheadDue = false;
    /// The captions changed: the accessible description follows once the picture is painted.
    bool descriptionDue = false;
    /// The random generator was reseeded for this show's first draw, made early for its decode.
    bool reseeded = false;
    /// The list's sort keys, made for the first picture's early decode and handed on to the ordering.
    showPreparation::SortKeys keysAhead;
    bool unloaded = false;
    int handlersRunning = 0;
    bool retired = false;
    bool releaseEndsDoubleClick = false;
    /// A tick is under way further up the stack; a tick due meanwhile waits for it (tickDue).
    bool tickRunning = false;
    bool tickDue = false;
    /// Between a tick's switching the timer off and on again.
    bool loading = false;
    /// Presses made while a picture loaded or before the show was on screen, taken once it is.
    bool toggleWaiting = false;
    bool stopWaiting = false;
    /// From the Start click until the show window is on screen.
    enum class HandOver {
        None,
        Gathering,
        FirstPicture,
    };
    HandOver handOver = HandOver::None;
};
