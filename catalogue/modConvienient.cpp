#include "modConvienient.h"

#include "platform/RuntimeError.h"
#include "platform/leadingNumber.h"

#include <limits>

namespace modConvienient
{

void increment(std::int32_t &counter, std::optional<double> step)
{
    const std::int64_t sum = std::int64_t(counter) + (step ? platform::toInteger32(*step) : 1);
    if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max())
        throw platform::RuntimeError(platform::ErrorNumber::Overflow, QStringLiteral("Overflow"));
    counter = std::int32_t(sum);
}

QString doubleLineBreak()
{
    return QStringLiteral("\r\n\r\n");
}

} // namespace modConvienient
