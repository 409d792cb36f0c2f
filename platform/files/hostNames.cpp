// Host names to program names and back (stray bytes, the backslash's stand-in), names as shown, clean host paths.
#include "hostNames.h"

#include <QList>

#include <algorithm>

namespace platform
{

namespace
{

constexpr char16_t strayBase = 0xDC00;

// Length of the valid UTF-8 sequence at the start of bytes, or 0 when it is not one.
qsizetype validSequence(QByteArrayView bytes, char32_t &codePoint)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate)
        return 0;
    return length;
}

} // namespace

QString decodeHostName(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        char32_t codePoint = 0;
        const qsizetype length = validSequence(bytes, codePoint);
        if (length == 0) {
            text.append(QChar(char16_t(strayBase + static_cast<unsigned char>(bytes[0]))));
            bytes = bytes.sliced(1);
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        bytes = bytes.sliced(length);
    }
    return text;
}

QByteArray encodeHostName(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i; // a pair is one character, whatever its low half
            continue;
        }
        if (code >= strayBase + 0x80 && code <= strayBase + 0xFF) {
            bytes.append(text.sliced(start, i - start).toUtf8());
            bytes.append(char(code - strayBase));
            start = i + 1;
        }
    }
    bytes.append(text.sliced(start).toUtf8());
    return bytes;
}

QString decodeHostFileName(QByteArrayView bytes)
{
    // Most names are plain ASCII without a backslash, which needs none of the decoding's checks.
    const bool plain = std::none_of(bytes.begin(), bytes.end(), [](char byte) {
        return static_cast<unsigned char>(byte) >= 0x80 || byte == '\\';
    });
    if (plain)
        return QString::fromLatin1(bytes);
    const QString decoded = decodeHostName(bytes);
    QString text;
    text.reserve(decoded.size());
    for (const QChar c : decoded) {
        if (c == u'\\') {
            text.append(QChar(backslashStandIn));
        } else if (c == QChar(backslashStandIn)) {
            for (const char byte : QString(c).toUtf8())
                text.append(QChar(char16_t(strayBase + static_cast<unsigned char>(byte))));
        } else {
            text.append(c);
        }
    }
    return text;
}

QString shownName(QStringView text)
{
    if (!text.contains(QChar(backslashStandIn)) && !text.contains(QChar(char16_t(strayBase + 0xE2))))
        return text.toString(); // most names: neither a backslash nor the stand-in's lead byte
    const QByteArray standIn = QString(QChar(backslashStandIn)).toUtf8();
    const auto isRealStandIn = [&](qsizetype at) {
        if (at + standIn.size() > text.size())
            return false;
        for (qsizetype i = 0; i < standIn.size(); ++i) {
            if (text[at + i].unicode() != strayBase + static_cast<unsigned char>(standIn[i]))
                return false;
        }
        return true;
    };
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QChar(backslashStandIn)) {
            shown.append(u'\\');
        } else if (isRealStandIn(i)) {
            shown.append(QChar(backslashStandIn));
            i += standIn.size() - 1;
        } else {
            shown.append(text[i]);
        }
    }
    return shown;
}

QByteArray encodeHostFileName(QStringView text)
{
    if (!text.contains(QChar(backslashStandIn)))
        return encodeHostName(text);
    QString plain = text.toString();
    plain.replace(QChar(backslashStandIn), u'\\');
    return encodeHostName(plain);
}

bool isHostNameText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t code = text[i].unicode();
        if (code == 0)
            return false;
        if (QChar::isHighSurrogate(code)) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(code) && (code < strayBase + 0x80 || code > strayBase + 0xFF)) {
            return false;
        }
    }
    return true;
}

QByteArray cleanHostPath(const QByteArray &path)
{
    if (!path.startsWith('/'))
        return {};
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!part.isEmpty() && part != ".") {
            parts.append(part);
        }
    }
    return '/' + parts.join('/');
}

} // namespace platform
