// The leading-number rule by which the settings and the delay box read a number out of text.
#include "leadingNumber.h"

#include "platform/RuntimeError.h"

#include <QLocale>
#include <QString>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform
{

namespace
{

[[noreturn]] void overflow()
{
    throw RuntimeError(ErrorNumber::Overflow);
}

double checked(double value)
{
    if (!std::isfinite(value))
        overflow();
    return value;
}

double radixNumber(const QString &digits, int radix)
{
    double value = 0;
    for (QChar c : digits) {
        bool ok = false;
        const int digit = QStringView(&c, 1).toInt(&ok, radix);
        if (!ok)
            break;
        value = value * radix + digit;
    }
    return checked(value);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

double leadingNumber(QStringView text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            s.append(c);
    }

    if (s.startsWith(u"&H", Qt::CaseInsensitive))
        return radixNumber(s.mid(2), 16);
    if (s.startsWith(u"&O", Qt::CaseInsensitive))
        return radixNumber(s.mid(2), 8);

    // Keep the longest prefix that forms a number; strtod would also take "inf", "nan" and hex floats.
    qsizetype end = 0;
    if (end < s.size() && (s[end] == u'+' || s[end] == u'-'))
        ++end;
    const qsizetype mantissaStart = end;
    bool point = false;
    while (end < s.size() && (isDigit(s[end]) || (s[end] == u'.' && !point))) {
        point = point || s[end] == u'.';
        ++end;
    }
    const qsizetype mantissaLength = end - mantissaStart - (point ? 1 : 0);
    if (mantissaLength == 0)
        return 0;
    if (end < s.size() && (s[end] == u'E' || s[end] == u'e')) {
        qsizetype exponentEnd = end + 1;
        if (exponentEnd < s.size() && (s[exponentEnd] == u'+' || s[exponentEnd] == u'-'))
            ++exponentEnd;
        const qsizetype digitsStart = exponentEnd;
        while (exponentEnd < s.size() && isDigit(s[exponentEnd]))
            ++exponentEnd;
        if (exponentEnd > digitsStart)
            end = exponentEnd;
    }
    // The C locale's decimal point, whatever the user's locale says (a German one would stop at the point).
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return checked(strtod_l(s.left(end).toLatin1().constData(), nullptr, cLocale));
}

QString decimalText(double value)
{
    // The fewest digits that read back as the same number, never an exponent: 32767.4, not 32767.400000000001.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    return text == u"-0" ? QStringLiteral("0") : text;
}

double roundHalfEven(double value)
{
    return std::nearbyint(value); // the default floating-point rounding mode is to nearest, ties to even
}

std::int16_t toInteger16(double value)
{
    const double rounded = roundHalfEven(value);
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() && rounded <= std::numeric_limits<std::int16_t>::max()))
        overflow();
    return static_cast<std::int16_t>(rounded);
}

std::int32_t toInteger32(double value)
{
    const double rounded = roundHalfEven(value);
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
        overflow();
    return static_cast<std::int32_t>(rounded);
}

} // namespace platform
