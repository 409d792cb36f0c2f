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
        const qint64 available = buffer.size() - at;
        if (available >= count) {
            at += count;
            return true;
        }
        count -= available;
        at = buffer.size();
        if (!refill())
            return false;
    }
    return true;
}

qint64 ByteStream::read(char *out, qint64 count)
{
    qint64 copied = 0;
    while (copied < count) {
        if (at == buffer.size() && !refill())
            break;
        const qint64 part = qMin<qint64>(count - copied, buffer.size() - at);
        std::memcpy(out + copied, buffer.constData() + at, size_t(part));
        at += part;
        copied += part;
    }
    return copied;
}

bool ByteStream::skipPastFF()
{
    for (;;) {
        const void *found = std::memchr(buffer.constData() + at, 0xFF, size_t(buffer.size() - at));
        if (found) {
            at = static_cast<const char *>(found) - buffer.constData() + 1;
            return true;
        }
        at = buffer.size();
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
    constexpr qint64 chunk = 64 * 1024;
    consumedBefore += buffer.size();
    buffer = device.read(chunk);
    at = 0;
    return !buffer.isEmpty();
}

} // namespace pictures
