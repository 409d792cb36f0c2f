// Buffered reading of a picture file byte by byte: a fixed chunk at a time.
#include "ByteStream.h"

#include <QIODevice>

#include <cstring>

namespace pictures
{

ByteStream::ByteStream(QIODevice &source)
    : device(source)
{
}

bool ByteStream::skip(qint64 count)
{
    while (count > 0) {
        const qint64 available = end - at;
        if (available >= count) {
            at += count;
            return true;
        }
        count -= available;
        at = end;
        if (!refill())
            return false;
    }
    return true;
}

qint64 ByteStream::read(char *out, qint64 count)
{
    qint64 copied = 0;
    while (copied < count) {
        if (at == end && !refill())
            break;
        const qint64 part = qMin<qint64>(count - copied, end - at);
        std::memcpy(out + copied, buffer.constData() + at, size_t(part));
        at += part;
        copied += part;
    }
    return copied;
}

bool ByteStream::skipPastFF()
{
    for (;;) {
        const void *found = std::memchr(buffer.constData() + at, 0xFF, size_t(end - at));
        if (found) {
            at = static_cast<const char *>(found) - buffer.constData() + 1;
            return true;
        }
        at = end;
        if (!refill())
            return false;
    }
}

std::optional<quint32> ByteStream::littleEndian(int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int c = get();
        if (c < 0)
            return std::nullopt;
        value |= quint32(c) << (8 * i);
    }
    return value;
}

std::optional<int> ByteStream::bigEndian16()
{
    const int high = get();
    const int low = get();
    if (low < 0)
        return std::nullopt;
    return high << 8 | low;
}

bool ByteStream::refill()
{
    constexpr qsizetype chunk = qsizetype(64) * 1024;
    if (buffer.isEmpty())
        buffer.resize(chunk);
    consumedBefore += end;
    const qint64 count = device.read(buffer.data(), chunk);
    end = qMax<qint64>(0, count);
    at = 0;
    return end > 0;
}

} // namespace pictures
