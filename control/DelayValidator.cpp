// The delay box's check: digits and points, five at most.
#include "DelayValidator.h"

#include <algorithm>

namespace
{

constexpr qsizetype mostCharacters = 5;

} // namespace

QValidator::State DelayValidator::validate(QString &input, int &) const
{
    // Only ASCII digits: a digit of another script (QChar::isDigit) is no number the delay can be read from.
    const bool allowed = input.size() <= mostCharacters && std::all_of(input.cbegin(), input.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'.';
    });
    return allowed ? Acceptable : Invalid;
}
