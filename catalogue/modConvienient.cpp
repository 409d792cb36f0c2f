// Small text helpers shared by the windows and the catalogue.
#include "modConvienient.h"

#include "platform/RuntimeError.h"
#include "platform/settings/leadingNumber.h"

#include <limits>

namespace modConvienient
{

void throwOverflow()
{
    throw platform::RuntimeError(platform::ErrorNumber::Overflow);
}

void increment(std::int32_t &counter, double step)
{
    const std::int64_t sum = std::int64_t(counter) + platform::toInteger32(step);
    if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max())
        throwOverflow();
    counter = std::int32_t(sum);
}

QString doubleLineBreak()
{
    return QStringLiteral("\r\n\r\n");
}

} // namespace modConvienient
