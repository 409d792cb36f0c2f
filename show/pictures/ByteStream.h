// Buffered reading of a picture file byte by byte, for the header checks and the row-by-row decoders: the file is
// read a fixed chunk at a time, never whole.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

class QIODevice;

namespace pictures
{

/// Reads a device through a buffer of its own, so that a walk over a large file costs one read per chunk and
/// skipping entropy-coded data is a memchr.
class ByteStream
{
public:
    explicit ByteStream(QIODevice &source);

    /// The next byte, or -1 at the end.
    int get()
    {
        if (at == end && !refill())
            return -1;
        return uchar(buffer[at++]);
    }

    /// Skips count bytes; false when the file ends first.
    bool skip(qint64 count);

    /// Copies up to count bytes to out; the number copied, less only at the end of the file.
    qint64 read(char *out, qint64 count);

    /// Skips to just past the next 0xFF; false when the file ends first.
    bool skipPastFF();

    /// A little-endian unsigned number of `bytes` bytes, or nothing at the end.
    std::optional<quint32> littleEndian(int bytes);

    /// A big-endian 16-bit number, or nothing at the end.
    std::optional<int> bigEndian16();

    /// Bytes taken from the stream since it was made.
    [[nodiscard]] qint64 position() const
    {
        return consumedBefore + at;
    }

private:
    bool refill();

    QIODevice &device;
    QByteArray buffer; ///< one chunk, allocated once
    qsizetype at = 0;
    qsizetype end = 0; ///< of the bytes read into buffer
    qint64 consumedBefore = 0; ///< bytes of the chunks before the present one
};

} // namespace pictures
