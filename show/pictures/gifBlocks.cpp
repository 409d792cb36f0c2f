// The pieces of the GIF format both GIF decoders read, and the outline of a file read before either decodes.
#include "gifBlocks.h"

#include "colourTransform.h"

#include <QIODevice>

#include <utility>

namespace pictures::gifBlocks
{

bool readTable(ByteStream &in, int flags, Palette &palette)
{
    if (!(flags & 0x80))
        return true;
    const int entries = 2 << (flags & 0x07);
    const qint64 bytes = 3 * qint64(entries);
    if (in.read(reinterpret_cast<char *>(palette.bgr), bytes) != bytes)
        return false;
    for (int i = 0; i < entries; ++i) // stored red, green, blue
        std::swap(palette.bgr[3 * size_t(i)], palette.bgr[3 * size_t(i) + 2]);
    return true;
}

int interlacedRow(int n, int height)
{
    constexpr int starts[4] = {0, 4, 2, 1};
    constexpr int steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = starts[pass] < height ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (n < rows)
            return starts[pass] + n * steps[pass];
        n -= rows;
    }
    return -1;
}

Control readControl(SubBlocks &data)
{
    Control control;
    const int packed = data.get();
    const int low = data.get();
    const int high = data.get();
    const int index = data.get();
    if (packed >= 0 && (packed & 1))
        control.transparent = index;
    control.disposal = packed >= 0 ? (packed >> 2) & 0x07 : 0;
    control.delayHundredths = low >= 0 && high >= 0 ? low | (high << 8) : 0;
    data.skipRest();
    return control;
}

namespace
{

// An application extension (after its label): the loop count of NETSCAPE2.0 or the profile of ICCRGBG1.
void readApplication(SubBlocks &data, Outline &outline, bool beforeFirstFrame)
{
    QByteArray name;
    for (int i = 0; i < 11; ++i) {
        const int byte = data.get();
        if (byte < 0)
            return;
        name.append(char(byte));
    }
    if (name == "NETSCAPE2.0" || name == "ANIMEXTS1.0") {
        if (data.get() == 1) {
            const int low = data.get();
            const int high = data.get();
            if (low >= 0 && high >= 0)
                outline.repeats = low | (high << 8);
        }
    } else if (name == "ICCRGBG1012" && beforeFirstFrame && outline.iccProfile.isEmpty()) {
        // One after the first frame would colour the later frames unlike the first, shown already: not taken.
        QByteArray profile;
        for (int byte = data.get(); byte >= 0; byte = data.get()) {
            if (profile.size() >= largestProfile) {
                data.skipRest(); // larger than any real profile: shown as untagged
                return;
            }
            profile.append(char(byte));
        }
        if (!data.truncated())
            outline.iccProfile = profile;
    }
    data.skipRest();
}

// Reads the blocks up to the next frame's 0x2C: the application extensions into outline, and before the first
// frame its delay. False at the trailer, the end of the file or junk.
bool readUpToFrame(ByteStream &in, Outline &outline, bool first)
{
    for (;;) {
        const int block = in.get();
        if (block == 0x2C)
            return true;
        if (block != 0x21)
            return false;
        const int label = in.get();
        SubBlocks data(in);
        if (label == 0xFF)
            readApplication(data, outline, first);
        else if (label == 0xF9 && first)
            outline.firstDelayHundredths = readControl(data).delayHundredths;
        else
            data.skipRest();
        if (label < 0 || data.truncated())
            return false;
    }
}

} // namespace

Outline outlineOf(QIODevice &device)
{
    Outline outline;
    ByteStream in(device);
    if (!in.skip(10))
        return outline;
    const int flags = in.get();
    if (flags < 0 || !in.skip(2) || ((flags & 0x80) && !in.skip(3LL * (2 << (flags & 0x07)))))
        return outline;
    outline.firstBlock = in.position();
    (void)readUpToFrame(in, outline, true);
    return outline;
}

void readToSecondFrame(QIODevice &device, qint64 afterFirst, Outline &outline)
{
    if (!device.seek(afterFirst))
        return;
    ByteStream in(device);
    outline.animated = readUpToFrame(in, outline, false);
}

} // namespace pictures::gifBlocks
