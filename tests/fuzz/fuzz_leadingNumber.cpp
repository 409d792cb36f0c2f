// The leading-number rule over any text: a number or Overflow, never a crash; a result is finite and survives
// being written out as decimal text.
#include "platform/RuntimeError.h"
#include "platform/settings/leadingNumber.h"

#include <QString>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const double value = platform::leadingNumber(text);
        if (!std::isfinite(value))
            std::abort();
        const QString written = platform::decimalText(value);
        if (written.isEmpty())
            std::abort();
        (void)platform::roundHalfEven(value);
        try {
            (void)platform::toInteger16(value);
        } catch (const platform::RuntimeError &error) {
            if (error.number() != platform::ErrorNumber::Overflow)
                std::abort();
        }
        try {
            (void)platform::toInteger32(value);
        } catch (const platform::RuntimeError &error) {
            if (error.number() != platform::ErrorNumber::Overflow)
                std::abort();
        }
    } catch (const platform::RuntimeError &error) {
        if (error.number() != platform::ErrorNumber::Overflow)
            std::abort();
    }
    return 0;
}
