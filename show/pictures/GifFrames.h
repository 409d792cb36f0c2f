// The frames of an animated GIF decoded one at a time at their shown size, on whichever thread asks: the file kept
// open at its read position and one composite of the logical screen, never a list of frames.
#pragma once

#include "RowShrinker.h"
#include "gifBlocks.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace pictures
{

class ColourTransform;

/// The largest logical screen an animation is played on: a 3840 x 2160 screen's worth of pixels. Its composite
/// takes three bytes a pixel (24 MB at this size), and the area kept for a frame that restores what was under it
/// as much again at most; a larger GIF shows its first frame only.
constexpr qint64 largestAnimatedScreen = 3840LL * 2160;

/// A frame shows for at least this long: shorter delays, zero included, are taken as 100 ms, as browsers do,
/// since encoders write them for "as fast as you can".
constexpr std::chrono::milliseconds shortestFrameDelay{20};
constexpr std::chrono::milliseconds delayForShortFrames{100};

/// A frame delay in hundredths of a second as it is shown.
[[nodiscard]] std::chrono::milliseconds frameDelay(int hundredths);

/// The frames of a GIF, from its first, composited on its logical screen as the disposal methods and transparent
/// colours say and brought to the shown size. Used by one thread at a time; it owns all it touches.
class GifFrames
{
public:
    /// Over the GIF in file, whose outline was read and whose first frame is shown already (decoded row by row:
    /// a picture read ahead, waiting for its turn, holds no composite), with a logical screen of screen pixels (the
    /// shown picture's natural size) and frames shown at target, in the display's colours (empty: sRGB). The
    /// composite is made, and the first frame drawn on it again, when the second is asked for.
    GifFrames(std::unique_ptr<QIODevice> file,
        const gifBlocks::Outline &outline,
        QSize screen,
        QSize target,
        QByteArrayView displayProfile);
    ~GifFrames();
    GifFrames(const GifFrames &) = delete;
    GifFrames &operator=(const GifFrames &) = delete;

    /// The next frame at the target size, the second first, after the last one the first again as often as the file's
    /// loop count says. Null once the frames are all shown, or when the next one is damaged (cut short, a code no
    /// encoder writes): the animation ends on the frame before.
    [[nodiscard]] QImage next();

    /// How long the frame next() gave last (at first, the first frame) stays on screen.
    [[nodiscard]] std::chrono::milliseconds delay() const;

    /// The logical screen, in pixels.
    [[nodiscard]] QSize screenSize() const;

private:
    [[nodiscard]] bool startAgain();
    [[nodiscard]] bool rewind();
    [[nodiscard]] bool drawFrame(const gifBlocks::Control &control);
    void dispose();
    void keep(const QRect &area);
    void fill(const QRect &area, const uchar *colour);
    [[nodiscard]] uchar *rowAt(int x, int y);
    [[nodiscard]] QImage render() const;

    std::unique_ptr<QIODevice> device;
    std::optional<ByteStream> in;
    qint64 firstBlock;
    int repeatsLeft; ///< -1: for ever
    QSize screen;
    QSize target;
    std::shared_ptr<const ColourTransform> colours;
    Palette global;
    bool globalTable = false;
    int backgroundIndex = 0;
    uchar background[3] = {};
    std::vector<uchar> canvas; ///< the logical screen, blue, green, red
    std::vector<uchar> saved; ///< what a frame that restores the canvas covered, row by row
    QRect disposeArea; ///< the last frame's, on the screen
    int disposal = 0; ///< the last frame's
    int framesThisTime = 0; ///< drawn since the first frame was last drawn
    bool parked = true; ///< no composite yet: the first frame is drawn on one before the next
    std::chrono::milliseconds shownFor{0};
};

} // namespace pictures
