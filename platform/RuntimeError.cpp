#include "RuntimeError.h"

namespace platform
{

RuntimeError::RuntimeError(ErrorNumber number, const QString &description)
    : std::runtime_error(description.toStdString())
    , errorNumber(number)
{
}

ErrorNumber RuntimeError::number() const
{
    return errorNumber;
}

QString RuntimeError::description() const
{
    return QString::fromStdString(what());
}

} // namespace platform
