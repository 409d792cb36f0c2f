// A name shown on one line: its backslashes shown again, marks for line breaks and control characters.
#include "oneLineName.h"

#include "hostNames.h"

namespace platform
{

namespace
{

constexpr char16_t controlPictures = 0x2400;
constexpr char16_t symbolForNewline = 0x2424;
constexpr char16_t symbolForDelete = 0x2421;
constexpr char16_t replacement = 0xFFFD;

bool isLineBreak(char16_t code)
{
    return code == u'\n' || code == 0x85 || code == 0x2028 || code == 0x2029;
}

} // namespace

QString oneLineName(QStringView programName)
{
    const QString shown = shownName(programName);
    const QStringView name(shown);
    QString text;
    text.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t code = name[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            text.append(name.sliced(i, 2));
            ++i;
        } else if (isLineBreak(code)) {
            text.append(QChar(symbolForNewline));
        } else if (code < 0x20) {
            text.append(QChar(char16_t(controlPictures + code)));
        } else if (code == 0x7F) {
            text.append(QChar(symbolForDelete));
        } else if ((code >= 0x80 && code < 0xA0) || QChar::isSurrogate(code)) {
            text.append(QChar(replacement));
        } else {
            text.append(QChar(code));
        }
    }
    return text;
}

} // namespace platform
