// The mapping between host file names (bytes) and the names of program paths (text), both ways.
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

// A backslash is legal in a Linux file name but separates the components of a program path. Inside one component it
// stands as U+29F5 REVERSE SOLIDUS OPERATOR, which looks like it and is never a separator. A real U+29F5 in a host
// name is carried as its three bytes in stray codes instead, so the stand-in always means a backslash and every
// name still maps back byte for byte. The stand-in stays inside program paths: fonts lack it, so what the user sees
// (shownName) has the backslash again.

/// The backslash's stand-in in a component of a program path.
inline constexpr char16_t backslashStandIn = u'\u29F5';

/// Decodes one component of a host path (a file or folder name, no '/') into a component of a program path:
/// decodeHostName, with a backslash as the stand-in and a real stand-in as three stray codes.
[[nodiscard]] QString decodeHostFileName(QByteArrayView bytes);

/// Encodes one component of a program path into host bytes: the stand-in becomes a backslash, the rest as
/// encodeHostName.
[[nodiscard]] QByteArray encodeHostFileName(QStringView text);

/// The text a user sees for a program path or a name in one: each stand-in as the backslash it stands for, a real
/// U+29F5 (carried as three stray codes) as itself. Only for showing: the result is no program path.
[[nodiscard]] QString shownName(QStringView text);

/// Whether a component of a program path names host bytes that exist: no NUL, which no host path can hold, and no
/// lone surrogate other than a stray byte's code, which encodes to nothing the text meant.
[[nodiscard]] bool isHostNameText(QStringView text);

/// An absolute host path with "." and ".." resolved by its text, as program paths are; empty for a relative one.
[[nodiscard]] QByteArray cleanHostPath(const QByteArray &path);

} // namespace platform
