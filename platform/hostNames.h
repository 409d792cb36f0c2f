#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform
{

// Host file names are bytes; most are UTF-8, but a disk may hold any bytes. A byte that is not part of valid UTF-8
// is carried as one reserved 16-bit code (0xDC00 + byte, a lone low surrogate that valid UTF-8 never produces), so
// every name survives the round trip and the file can still be opened.

/// Decodes host bytes into text; each stray byte becomes the code 0xDC00 + byte.
[[nodiscard]] QString decodeHostName(QByteArrayView bytes);

/// Encodes text into host bytes; a code 0xDC80..0xDCFF becomes its byte again, everything else UTF-8.
[[nodiscard]] QByteArray encodeHostName(QStringView text);

} // namespace platform
