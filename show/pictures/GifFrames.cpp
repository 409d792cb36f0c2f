// An animated GIF's frames one at a time: each composited on the logical screen, disposed of as the file says
// before the next, and brought to the shown size through the row shrinker.
#include "GifFrames.h"

#include "colourTransform.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <utility>

namespace pictures
{

using namespace gifBlocks;

std::chrono::milliseconds frameDelay(int hundredths)
{
    const std::chrono::milliseconds given{qint64(hundredths) * 10};
    return given < shortestFrameDelay ? delayForShortFrames : given;
}

GifFrames::GifFrames(std::unique_ptr<QIODevice> file,
    const gifBlocks::Outline &outline,
    QSize screenSize,
    QSize targetSize,
    QByteArrayView displayProfile)
    : device(std::move(file))
    , firstBlock(outline.firstBlock)
    , repeatsLeft(outline.repeats ? (*outline.repeats == 0 ? -1 : *outline.repeats) : 0)
    , screen(screenSize)
    , target(targetSize)
    , colours(ColourTransform::between(outline.iccProfile, PixelLayout::Rgb, displayProfile))
    , shownFor(frameDelay(outline.firstDelayHundredths))
{
    if (!device || screen.isEmpty() || target.isEmpty() || !device->seek(0))
        return;
    in.emplace(*device);
    const int flags = in->skip(10) ? in->get() : -1;
    backgroundIndex = in->get();
    if (flags < 0 || in->get() < 0 || !readTable(*in, flags, global)) {
        in.reset();
        return;
    }
    globalTable = flags & 0x80;
}

GifFrames::~GifFrames() = default;

QImage GifFrames::next()
{
    bool redrawing = false; // the first frame, already shown, on the composite made for the second
    if (std::exchange(parked, false)) {
        canvas.resize(size_t(screen.width()) * size_t(screen.height()) * 3);
        redrawing = rewind();
    }
    Control control;
    while (in) {
        const int block = in->get();
        if (block == 0x21) {
            const int label = in->get();
            SubBlocks data(*in);
            if (label == 0xF9)
                control = readControl(data);
            else
                data.skipRest();
            if (label < 0 || data.truncated())
                break;
        } else if (block == 0x2C) {
            if (!drawFrame(control))
                break;
            if (!std::exchange(redrawing, false))
                return render();
            control = {};
        } else if ((block != 0x3B && block >= 0) || !startAgain()) {
            break; // junk where a block should start, or the trailer (or the end of the file) and no loop left
        } else {
            control = {}; // a new pass: a control block before the trailer belongs to no frame of it
        }
    }
    in.reset();
    device.reset();
    return {};
}

std::chrono::milliseconds GifFrames::delay() const
{
    return shownFor;
}

QSize GifFrames::screenSize() const
{
    return screen;
}

// Back to the first frame for another time through, when the loop count leaves one.
bool GifFrames::startAgain()
{
    if (framesThisTime == 0 || repeatsLeft == 0 || !rewind())
        return false;
    if (repeatsLeft > 0)
        --repeatsLeft;
    return true;
}

bool GifFrames::rewind()
{
    if (!device || !device->seek(firstBlock)) {
        in.reset();
        return false;
    }
    in.emplace(*device);
    framesThisTime = 0;
    disposal = 0;
    saved.clear();
    return true;
}

bool GifFrames::drawFrame(const Control &control)
{
    const auto left = in->littleEndian(2), top = in->littleEndian(2), width = in->littleEndian(2);
    const auto height = in->littleEndian(2);
    const int flags = in->get();
    Palette local = global;
    if (!height || flags < 0 || !readTable(*in, flags, local) || *width == 0 || *height == 0)
        return false;
    const QRect area{int(*left), int(*top), int(*width), int(*height)};
    const QRect visible = area.intersected(QRect(QPoint(0, 0), screen));
    if (framesThisTime == 0) {
        // Each time through starts from the screen the first frame is shown on: its background colour, or black
        // (the show's window) when the first frame has a transparent colour.
        std::fill_n(background, 3, uchar(0));
        if (control.transparent < 0 && globalTable)
            std::copy_n(global.bgr + 3 * size_t(qBound(0, backgroundIndex, 255)), 3, background);
        fill(QRect(QPoint(0, 0), screen), background);
    } else {
        dispose();
    }
    if (control.disposal == 3)
        keep(visible);
    const int minimumSize = in->get();
    SubBlocks data(*in);
    const bool interlaced = flags & 0x40;
    const auto screenRow = [&](int row) {
        return area.top() + (interlaced ? interlacedRow(row, area.height()) : row);
    };
    // The place of the next pixel, counted along: a division for each pixel would cost a tenth of a 4K frame.
    int column = 0, row = 0, y = screenRow(0);
    const bool read = decodeLzw(data, minimumSize, [&](int index) {
        if (row >= area.height())
            return;
        const int x = area.left() + column;
        if (index != control.transparent && visible.contains(x, y))
            std::copy_n(
                local.bgr + 3 * size_t(index), 3, canvas.data() + (size_t(y) * size_t(screen.width()) + size_t(x)) * 3);
        if (++column == area.width()) {
            column = 0;
            if (++row < area.height())
                y = screenRow(row);
        }
    });
    data.skipRest();
    if (!read || data.truncated())
        return false;
    disposal = control.disposal;
    disposeArea = visible;
    shownFor = frameDelay(control.delayHundredths);
    ++framesThisTime;
    return true;
}

// What the frame before asked to be done with its area once it had been shown.
void GifFrames::dispose()
{
    if (disposal == 2) {
        fill(disposeArea, background);
    } else if (disposal == 3 && !saved.empty()) {
        const size_t rowBytes = size_t(disposeArea.width()) * 3;
        for (int y = 0; y < disposeArea.height(); ++y)
            std::memcpy(
                rowAt(disposeArea.left(), disposeArea.top() + y), saved.data() + size_t(y) * rowBytes, rowBytes);
    }
    saved.clear();
}

void GifFrames::keep(const QRect &area)
{
    const size_t rowBytes = size_t(area.width()) * 3;
    saved.resize(rowBytes * size_t(area.height()));
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(saved.data() + size_t(y) * rowBytes, rowAt(area.left(), area.top() + y), rowBytes);
}

void GifFrames::fill(const QRect &area, const uchar *colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar *out = rowAt(area.left(), y);
        for (int x = 0; x < area.width(); ++x, out += 3)
            std::copy_n(colour, 3, out);
    }
}

uchar *GifFrames::rowAt(int x, int y)
{
    return canvas.data() + (size_t(y) * size_t(screen.width()) + size_t(x)) * 3;
}

QImage GifFrames::render() const
{
    RowShrinker shrinker(screen, target.boundedTo(screen));
    const size_t rowBytes = size_t(screen.width()) * 3;
    for (int y = 0; y < screen.height(); ++y)
        shrinker.addRow(canvas.data() + size_t(y) * rowBytes);
    QImage image = shrinker.takeImage();
    if (image.isNull())
        return image;
    if (colours)
        colours->convertImage(image);
    if (image.size() != target)
        image = enlarged(image, target);
    return image;
}

} // namespace pictures
