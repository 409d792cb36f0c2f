// Animated GIFs: frame delays, loops, disposal and transparency, damaged frames, colour profiles, and the playing
// of the frames on a clock of the test's own, paused, resumed and dropped by the show.
#include "show/Form1.h"
#include "show/pictures/Animation.h"
#include "show/pictures/GifFrames.h"
#include "show/pictures/PictureBox.h"
#include "show/pictures/PictureLoader.h"
#include "show/pictures/pictureDecode.h"
#include "support/ShowFixture.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace
{

const QSize screen(8, 6);

// Index 0 black, 1 red, 2 green, 3 blue, 4 white, 5 a warm orange.
const QList<QRgb> colours{
    qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(200, 100, 50)};

QByteArray plain(QSize size, int index)
{
    return QByteArray(qsizetype(size.width()) * size.height(), char(index));
}

// Frames that fill the screen, the k-th of colour 1 + k % 3, with the given delays (hundredths).
GifRecipe fillingFrames(const QList<int> &delays, std::optional<int> repeats = {})
{
    GifRecipe recipe{.screen = screen,
        .frame = QRect(QPoint(0, 0), screen),
        .palette = colours,
        .indices = plain(screen, 1),
        .delay = delays.value(0),
        .repeats = repeats};
    for (qsizetype k = 1; k < delays.size(); ++k)
        recipe.later.append({.frame = recipe.frame, .indices = plain(screen, int(1 + k % 3)), .delay = delays[k]});
    return recipe;
}

QRgb colourOfFrame(int k)
{
    return colours[1 + k % 3];
}

// Decodes bytes as the show does, at the natural size.
pictures::DecodedPicture decoded(const QByteArray &bytes, const QByteArray &displayProfile = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    if (!writeBytes(path, bytes))
        return {};
    return pictures::decodePictureForDisplay(QFile::encodeName(path), {}, displayProfile);
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class tst_animation : public QObject
{
    Q_OBJECT

private slots:
    void delaysAsShown_data();
    void delaysAsShown();
    void loopsAsTheFileSays_data();
    void loopsAsTheFileSays();
    void controlBeforeTheTrailerBelongsToNoFrame();
    void interlacedFrameAsPlain();
    void disposalAndTransparency_data();
    void disposalAndTransparency();
    void damagedFrameEndsOnTheLastGood_data();
    void damagedFrameEndsOnTheLastGood();
    void whichGifsAnimate_data();
    void whichGifsAnimate();
    void profileTaggedGifs_data();
    void profileTaggedGifs();
    void framesComeOnTheClock_data();
    void framesComeOnTheClock();
    void pauseFreezesAndResumeContinues_data();
    void pauseFreezesAndResumeContinues();
    void damagedFramePlaysToTheLastGood();
    void slowFrameIsGivenUp();
    void showPlaysPausesAndDrops();
    void pressesInsideTheTick_data();
    void pressesInsideTheTick();
};

void tst_animation::delaysAsShown_data()
{
    QTest::addColumn<int>("hundredths");
    QTest::addColumn<int>("milliseconds");

    QTest::newRow("none given") << 0 << 100;
    QTest::newRow("10 ms") << 1 << 100;
    QTest::newRow("20 ms, the shortest kept") << 2 << 20;
    QTest::newRow("70 ms") << 7 << 70;
    QTest::newRow("1.5 s") << 150 << 1500;
    QTest::newRow("the largest a file holds") << 65535 << 655350;
}

void tst_animation::delaysAsShown()
{
    QFETCH(int, hundredths);
    QFETCH(int, milliseconds);
    QCOMPARE(pictures::frameDelay(hundredths), std::chrono::milliseconds(milliseconds));
    // As the decoder reads them, the first frame's and a later one's.
    const pictures::DecodedPicture picture = decoded(gifBytes(fillingFrames({hundredths, 5, hundredths})));
    QVERIFY(picture.ok());
    QVERIFY(picture.animation);
    QCOMPARE(picture.animation->delay(), std::chrono::milliseconds(milliseconds));
    QVERIFY(!picture.animation->next().isNull());
    QCOMPARE(picture.animation->delay(), 50ms);
    QVERIFY(!picture.animation->next().isNull());
    QCOMPARE(picture.animation->delay(), std::chrono::milliseconds(milliseconds));
}

void tst_animation::loopsAsTheFileSays_data()
{
    QTest::addColumn<std::optional<int>>("repeats");
    QTest::addColumn<int>("framesShown"); ///< -1: for ever (more than the test counts)

    QTest::newRow("no loop extension: once") << std::optional<int>() << 3;
    QTest::newRow("shown again once") << std::optional<int>(1) << 6;
    QTest::newRow("shown again four times") << std::optional<int>(4) << 15;
    QTest::newRow("zero: for ever") << std::optional<int>(0) << -1;
}

void tst_animation::loopsAsTheFileSays()
{
    QFETCH(std::optional<int>, repeats);
    QFETCH(int, framesShown);
    const pictures::DecodedPicture picture = decoded(gifBytes(fillingFrames({10, 10, 10}, repeats)));
    QVERIFY(picture.animation);
    QCOMPARE(picture.image.pixel(0, 0), colourOfFrame(0));
    constexpr int counted = 40;
    int shown = 1;
    for (QImage frame = picture.animation->next(); !frame.isNull() && shown < counted;
         frame = picture.animation->next()) {
        QCOMPARE(frame.pixel(3, 3), colourOfFrame(shown % 3)); // each time through from the first frame
        ++shown;
    }
    QCOMPARE(shown, framesShown < 0 ? counted : framesShown);
}

// A graphic control block left just before the trailer is no part of the next pass: the first frame, which has
// none of its own, keeps the delay it had the first time through.
void tst_animation::controlBeforeTheTrailerBelongsToNoFrame()
{
    QByteArray bytes = gifBytes(fillingFrames({0, 5}, 0));
    QVERIFY(bytes.endsWith(';'));
    bytes.insert(bytes.size() - 1, QByteArray("\x21\xF9\x04\x00\x2C\x01\x00\x00", 8)); // a delay of 3 s
    const pictures::DecodedPicture picture = decoded(bytes);
    QVERIFY(picture.animation);
    QCOMPARE(picture.animation->delay(), 100ms);
    QCOMPARE(picture.animation->next().pixel(0, 0), colourOfFrame(1));
    QCOMPARE(picture.animation->delay(), 50ms);
    QCOMPARE(picture.animation->next().pixel(0, 0), colourOfFrame(0));
    QCOMPARE(picture.animation->delay(), 100ms);
}

// A later frame stored in the four interlaced passes is drawn as the same frame stored row after row.
void tst_animation::interlacedFrameAsPlain()
{
    const QRect patch(1, 2, 5, 11); // rows in every pass, and a last pass cut short
    QByteArray indices;
    for (int y = 0; y < patch.height(); ++y)
        indices += QByteArray(patch.width(), char(1 + y % 4));
    QImage frames[2];
    for (const bool interlaced : {false, true}) {
        GifRecipe recipe = fillingFrames({10});
        recipe.screen = QSize(8, 16);
        recipe.frame = QRect(QPoint(0, 0), recipe.screen);
        recipe.indices = plain(recipe.screen, 0);
        recipe.later.append({.frame = patch, .indices = indices, .delay = 10, .interlaced = interlaced});
        const pictures::DecodedPicture picture = decoded(gifBytes(recipe));
        QVERIFY(picture.animation);
        frames[interlaced] = picture.animation->next();
    }
    QVERIFY(!frames[0].isNull());
    QCOMPARE(frames[0].pixel(3, 2), colours[1]);
    QCOMPARE(frames[0].pixel(3, 12), colours[3]);
    QCOMPARE(frames[1], frames[0]);
}

void tst_animation::disposalAndTransparency_data()
{
    QTest::addColumn<int>("disposal");
    QTest::addColumn<int>("transparent");
    QTest::addColumn<QRgb>("underSecond"); ///< where the second frame was, once the third is drawn
    QTest::addColumn<QRgb>("duringSecond"); ///< there while the second is shown

    const QRgb red = colours[1], green = colours[2], white = colours[4];
    QTest::newRow("0: left in place") << 0 << -1 << green << green;
    QTest::newRow("1: left in place") << 1 << -1 << green << green;
    QTest::newRow("2: the background colour") << 2 << -1 << white << green;
    QTest::newRow("3: what was there before") << 3 << -1 << red << green;
    QTest::newRow("transparent pixels show the frame before") << 1 << 2 << red << red;
    QTest::newRow("transparent, then the background") << 2 << 2 << white << red;
}

void tst_animation::disposalAndTransparency()
{
    QFETCH(int, disposal);
    QFETCH(int, transparent);
    QFETCH(QRgb, underSecond);
    QFETCH(QRgb, duringSecond);
    // Red over the screen, a green patch of 3 x 2 at (2, 2), then one blue pixel at the top-left corner.
    GifRecipe recipe = fillingFrames({10});
    recipe.background = 4;
    const QRect patch(2, 2, 3, 2);
    recipe.later = {
        {.frame = patch, .indices = plain(patch.size(), 2), .disposal = disposal, .transparent = transparent},
        {.frame = QRect(0, 0, 1, 1), .indices = plain(QSize(1, 1), 3)}};
    const pictures::DecodedPicture picture = decoded(gifBytes(recipe));
    QVERIFY(picture.animation);
    const QImage second = picture.animation->next();
    QCOMPARE(second.pixel(3, 2), duringSecond);
    QCOMPARE(second.pixel(1, 1), colours[1]);
    const QImage third = picture.animation->next();
    QVERIFY(!third.isNull());
    QCOMPARE(third.pixel(3, 2), underSecond);
    QCOMPARE(third.pixel(4, 3), underSecond);
    QCOMPARE(third.pixel(0, 0), colours[3]);
    QCOMPARE(third.pixel(7, 5), colours[1]);
}

void tst_animation::damagedFrameEndsOnTheLastGood_data()
{
    QTest::addColumn<int>("cutFrame"); ///< the frame whose data the file ends in
    QTest::addColumn<int>("goodFrames");

    QTest::newRow("second frame cut short") << 1 << 1;
    QTest::newRow("fourth frame cut short") << 3 << 3;
}

void tst_animation::damagedFrameEndsOnTheLastGood()
{
    QFETCH(int, cutFrame);
    QFETCH(int, goodFrames);
    GifRecipe recipe = fillingFrames({10, 10, 10, 10, 10}, 0);
    recipe.later[cutFrame - 1].cutShort = true;
    const pictures::DecodedPicture picture = decoded(gifBytes(recipe));
    QVERIFY(picture.ok());
    QVERIFY(picture.animation);
    int good = 1;
    while (!picture.animation->next().isNull())
        ++good;
    QCOMPARE(good, goodFrames);
    QVERIFY(picture.animation->next().isNull()); // and stays ended
}

void tst_animation::whichGifsAnimate_data()
{
    QTest::addColumn<QSize>("screenSize");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("animated");

    QTest::newRow("one frame: a still picture") << screen << 1 << false;
    QTest::newRow("two frames") << screen << 2 << true;
    QTest::newRow("the largest screen animated") << QSize(3840, 2160) << 2 << true;
    QTest::newRow("a larger screen: its first frame only") << QSize(3841, 2160) << 2 << false;
}

void tst_animation::whichGifsAnimate()
{
    QFETCH(QSize, screenSize);
    QFETCH(int, frames);
    QFETCH(bool, animated);
    // A small frame on a large screen of the background colour.
    GifRecipe recipe{.screen = screenSize,
        .frame = QRect(0, 0, 4, 4),
        .palette = colours,
        .indices = plain(QSize(4, 4), 1),
        .background = 3};
    if (frames > 1)
        recipe.later.append({.frame = QRect(4, 4, 4, 4), .indices = plain(QSize(4, 4), 2)});
    const pictures::DecodedPicture picture = decoded(gifBytes(recipe));
    QVERIFY(picture.ok());
    QCOMPARE(picture.image.size(), screenSize);
    QCOMPARE(picture.image.pixel(1, 1), colours[1]);
    QCOMPARE(picture.image.pixel(5, 5), colours[3]);
    QCOMPARE(bool(picture.animation), animated);
    if (animated)
        QCOMPARE(picture.animation->next().pixel(5, 5), colours[2]);
}

void tst_animation::profileTaggedGifs_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QRgb>("expected"); ///< the palette's orange, index 5, as shown on an sRGB display
    QTest::addColumn<bool>("afterFirstFrame"); ///< the profile's extension stands between the first frame and the next

    const QRgb stored = colours[5];
    const auto inSrgb = [&](QColorSpace::NamedColorSpace space) {
        return QColorSpace(space).transformationToColorSpace(QColorSpace::SRgb).map(stored);
    };
    const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QTest::newRow("untagged: as stored") << QByteArray() << 1 << stored << false;
    QTest::newRow("Adobe RGB, one frame") << adobe << 1 << inSrgb(QColorSpace::AdobeRgb) << false;
    QTest::newRow("Adobe RGB, every frame of an animation") << adobe << 3 << inSrgb(QColorSpace::AdobeRgb) << false;
    QTest::newRow("Display P3") << p3 << 2 << inSrgb(QColorSpace::DisplayP3) << false;
    QTest::newRow("damaged profile: untagged") << adobe.left(adobe.size() / 2) << 2 << stored << false;
    QTest::newRow("not a profile: untagged") << QByteArray("no profile at all") << 1 << stored << false;
    // Taken there, it would colour the later frames unlike the first, already shown.
    QTest::newRow("Adobe RGB after the first frame: every frame untagged") << adobe << 3 << stored << true;
}

void tst_animation::profileTaggedGifs()
{
    QFETCH(QByteArray, profile);
    QFETCH(int, frames);
    QFETCH(QRgb, expected);
    QFETCH(bool, afterFirstFrame);
    GifRecipe recipe{.screen = screen,
        .frame = QRect(QPoint(0, 0), screen),
        .palette = colours,
        .indices = plain(screen, 5),
        .iccProfile = afterFirstFrame ? QByteArray() : profile};
    // The first frame alone ends where the next frame's blocks start, before its trailer.
    const qsizetype firstFrameEnd = gifBytes(recipe).size() - 1;
    for (int k = 1; k < frames; ++k)
        recipe.later.append({.frame = QRect(0, 0, 1, 1), .indices = plain(QSize(1, 1), 5)});
    QByteArray bytes = gifBytes(recipe);
    if (afterFirstFrame) {
        QByteArray extension = QByteArray("\x21\xFF\x0BICCRGBG1012", 14);
        for (qsizetype at = 0; at < profile.size(); at += 255)
            extension += char(qMin<qsizetype>(255, profile.size() - at)) + profile.mid(at, 255);
        bytes.insert(firstFrameEnd, extension + '\0');
    }
    const pictures::DecodedPicture picture = decoded(bytes);
    QVERIFY(picture.ok());
    QVERIFY2(near(picture.image.pixel(4, 3), expected, 2),
        qPrintable(QColor(picture.image.pixel(4, 3)).name() + QStringLiteral(" for ") + QColor(expected).name()));
    QCOMPARE(bool(picture.animation), frames > 1);
    for (int k = 1; k < frames; ++k) {
        const QImage frame = picture.animation->next();
        QVERIFY(near(frame.pixel(4, 3), expected, 2));
    }
}

void tst_animation::framesComeOnTheClock_data()
{
    QTest::addColumn<QList<int>>("delays"); ///< hundredths, as in the file
    QTest::addColumn<QList<int>>("shownAt"); ///< milliseconds after the start, for each frame after the first

    QTest::newRow("a tenth each") << QList<int>{10, 10, 10} << QList<int>{100, 200};
    QTest::newRow("short delays taken as a tenth") << QList<int>{0, 1, 2} << QList<int>{100, 200};
    QTest::newRow("each frame its own") << QList<int>{5, 30, 2, 7} << QList<int>{50, 350, 370};
}

void tst_animation::framesComeOnTheClock()
{
    QFETCH(QList<int>, delays);
    QFETCH(QList<int>, shownAt);
    const pictures::DecodedPicture picture = decoded(gifBytes(fillingFrames(delays)));
    QVERIFY(picture.animation);
    ScriptedClock clock;
    clock.steady = 5000ms;
    pictures::Animation animation(picture.animation, picture.image, clock);
    QTRY_VERIFY(animation.isNextReady());
    clock.steady = 9000ms;
    animation.wake();
    QCOMPARE(animation.framesShown(), 1); // paused until told to play
    const std::chrono::milliseconds start = clock.steady;
    animation.setPaused(false);
    for (qsizetype k = 0; k < shownAt.size(); ++k) {
        QTRY_VERIFY(animation.isNextReady());
        clock.steady = start + std::chrono::milliseconds(shownAt[k] - 1);
        animation.wake();
        QCOMPARE(animation.framesShown(), k + 1);
        clock.steady += 1ms;
        animation.wake();
        QCOMPARE(animation.framesShown(), k + 2);
        QCOMPARE(animation.frame().pixel(0, 0), colourOfFrame(int(k + 1)));
    }
    // Shown once, the last frame stays.
    QTRY_VERIFY(animation.hasEnded());
    clock.steady += 10s;
    animation.wake();
    QCOMPARE(animation.framesShown(), int(delays.size()));
    QCOMPARE(animation.frame().pixel(0, 0), colourOfFrame(int(delays.size() - 1)));
}

void tst_animation::pauseFreezesAndResumeContinues_data()
{
    QTest::addColumn<int>("pausedAfter"); ///< milliseconds into the first frame's 100

    QTest::newRow("at once") << 0;
    QTest::newRow("part-way") << 40;
    QTest::newRow("a millisecond before its end") << 99;
}

void tst_animation::pauseFreezesAndResumeContinues()
{
    QFETCH(int, pausedAfter);
    const pictures::DecodedPicture picture = decoded(gifBytes(fillingFrames({10, 10, 10}, 0)));
    ScriptedClock clock;
    pictures::Animation animation(picture.animation, picture.image, clock);
    animation.setPaused(false);
    QTRY_VERIFY(animation.isNextReady());
    clock.steady = std::chrono::milliseconds(pausedAfter);
    animation.setPaused(true);
    clock.steady += 1h;
    animation.wake();
    QCOMPARE(animation.framesShown(), 1);
    QCOMPARE(animation.frame().pixel(0, 0), colourOfFrame(0));
    // The rest of the frame's time, then the next frame, and its full time.
    animation.setPaused(false);
    const std::chrono::milliseconds resumed = clock.steady;
    const auto rest = std::chrono::milliseconds(100 - pausedAfter);
    clock.steady = resumed + rest - 1ms;
    animation.wake();
    QCOMPARE(animation.framesShown(), 1);
    clock.steady = resumed + rest;
    animation.wake();
    QCOMPARE(animation.framesShown(), 2);
    QCOMPARE(animation.frame().pixel(0, 0), colourOfFrame(1));
    QTRY_VERIFY(animation.isNextReady());
    clock.steady = resumed + rest + 99ms;
    animation.wake();
    QCOMPARE(animation.framesShown(), 2);
    clock.steady = resumed + rest + 100ms;
    animation.wake();
    QCOMPARE(animation.frame().pixel(0, 0), colourOfFrame(2));
}

// A frame cut short ends the playing on the frame before it, which stays.
void tst_animation::damagedFramePlaysToTheLastGood()
{
    GifRecipe recipe = fillingFrames({10, 10, 10}, 0);
    recipe.later[1].cutShort = true;
    const pictures::DecodedPicture picture = decoded(gifBytes(recipe));
    ScriptedClock clock;
    pictures::Animation animation(picture.animation, picture.image, clock);
    animation.setPaused(false);
    QTRY_VERIFY(animation.isNextReady());
    clock.steady = 100ms;
    animation.wake();
    QCOMPARE(animation.framesShown(), 2);
    QTRY_VERIFY(animation.hasEnded());
    clock.steady = 1h;
    animation.wake();
    QCOMPARE(animation.framesShown(), 2);
    QCOMPARE(animation.frame().pixel(0, 0), colourOfFrame(1));
}

// A frame that takes longer than its time limit (a hostile one: millions of clear codes) ends the animation on the
// frame before; the decode given up holds nothing of the animation's.
void tst_animation::slowFrameIsGivenUp()
{
    GifRecipe recipe = fillingFrames({10, 10}, 0);
    // Eight 9-bit clear codes (256) to nine bytes, eight million of them.
    recipe.later[0].codes = QByteArray::fromHex("000102040810204080").repeated(qsizetype(1) << 20);
    const pictures::DecodedPicture picture = decoded(gifBytes(recipe));
    QVERIFY(picture.animation);
    ScriptedClock clock;
    QPointer<pictures::Animation> animation =
        new pictures::Animation(picture.animation, picture.image, clock, nullptr, std::chrono::milliseconds(1));
    animation->setPaused(false);
    QTRY_VERIFY(animation->hasEnded());
    clock.steady = 1h;
    animation->wake();
    QCOMPARE(animation->framesShown(), 1);
    QCOMPARE(animation->frame().pixel(0, 0), colourOfFrame(0));
    delete animation;
    QTRY_COMPARE(pictures::PictureLoader::stragglers(), 0);
}

// The show plays an animated picture while it runs, freezes it on pause, and lets it go at the next picture and
// at the stop.
void tst_animation::showPlaysPausesAndDrops()
{
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(writeBytes(f.t.host(QStringLiteral("C:\\pics\\a.gif")), gifBytes(fillingFrames({10, 10, 10}, 0))));
    QVERIFY(f.addPicture(QStringLiteral("C:\\pics\\b.bmp"), QSize(20, 20)));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(show);
    QPointer<pictures::Animation> playing = show->Image1->animation();
    QVERIFY(playing);
    QVERIFY(!playing->isPaused());
    QCOMPARE(show->imageOnScreen().pixel(0, 0), colourOfFrame(0));
    QTRY_VERIFY(playing->isNextReady());
    f.t.clock.steady += 100ms;
    playing->wake();
    QCOMPARE(show->imageOnScreen().pixel(0, 0), colourOfFrame(1)); // on screen at once, in the picture's place

    QTest::keyClick(show, Qt::Key_Space);
    QVERIFY(playing->isPaused());
    QTRY_VERIFY(playing->isNextReady());
    f.t.clock.steady += 1h;
    playing->wake();
    QCOMPARE(show->imageOnScreen().pixel(0, 0), colourOfFrame(1));
    QTest::keyClick(show, Qt::Key_Space);
    QVERIFY(!playing->isPaused());
    f.t.clock.steady += 100ms;
    playing->wake();
    QCOMPARE(show->imageOnScreen().pixel(0, 0), colourOfFrame(2));

    show->Timer1_Timer(); // the next picture
    QVERIFY(!playing);
    QVERIFY(!show->Image1->animation());
    show->Timer1_Timer(); // the animation again, from its first frame
    playing = show->Image1->animation();
    QVERIFY(playing);
    QCOMPARE(show->imageOnScreen().pixel(0, 0), colourOfFrame(0));
    QTest::keyClick(show, Qt::Key_Escape);
    QVERIFY(show->isUnloaded());
    QVERIFY(!playing);
}

void tst_animation::pressesInsideTheTick_data()
{
    QTest::addColumn<int>("yield");
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("playing");

    QTest::newRow("a press while the next picture loads") << int(TickYield::InLoad) << 1 << false;
    QTest::newRow("a press once it is loaded") << int(TickYield::AfterLoad) << 1 << false;
    QTest::newRow("two presses once it is loaded") << int(TickYield::AfterLoad) << 2 << true;
}

// A press inside a tick pauses the picture the tick puts up, as it pauses the show; the next frame waits for the
// picture to be on screen.
void tst_animation::pressesInsideTheTick()
{
    QFETCH(int, yield);
    QFETCH(int, presses);
    QFETCH(bool, playing);
    ShowFixture f;
    f.t.makeFolder(QStringLiteral("C:\\pics"));
    QVERIFY(writeBytes(f.t.host(QStringLiteral("C:\\pics\\a.gif")), gifBytes(fillingFrames({10, 10}, 0))));
    QVERIFY(writeBytes(f.t.host(QStringLiteral("C:\\pics\\b.gif")), gifBytes(fillingFrames({20, 20, 20}, 0))));
    Form1 *show = f.launch(QStringLiteral("C:\\pics"));
    QVERIFY(show);
    const OnceWhen inside(
        [&] {
            return isAt(TickYield(yield), show, f.t.mousePointer);
        },
        [&] {
            for (int i = 0; i < presses; ++i)
                QTest::keyClick(show, Qt::Key_Space);
        });
    show->Timer1_Timer();
    QVERIFY(inside.done);
    QCOMPARE(show->lblNo->text(), QStringLiteral("#2"));
    QCOMPARE(show->Timer1->isActive(), playing);
    pictures::Animation *animation = show->Image1->animation();
    QVERIFY(animation);
    QCOMPARE(animation->isPaused(), !playing);
    QCOMPARE(animation->framesShown(), 1);
    QCOMPARE(show->imageOnScreen().pixel(0, 0), colourOfFrame(0));
}

QTEST_MAIN(tst_animation)
#include "tst_animation.moc"
