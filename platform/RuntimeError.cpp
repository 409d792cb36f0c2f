// Run-time errors: the table from error number to text.
#include "RuntimeError.h"

#include <array>
#include <utility>

namespace platform
{

namespace
{

constexpr std::array<std::pair<ErrorNumber, const char *>, 9> standardTexts{{
    {ErrorNumber::Overflow, "Overflow"},
    {ErrorNumber::BadFileName, "Bad file name"},
    {ErrorNumber::FileNotFound, "File not found"},
    {ErrorNumber::DeviceUnavailable, "Device unavailable"},
    {ErrorNumber::PermissionDenied, "Permission denied"},
    {ErrorNumber::PathFileAccess, "Path/File access error"},
    {ErrorNumber::PathNotFound, "Path not found"},
    {ErrorNumber::InvalidPropertyValue, "Invalid property value"},
    {ErrorNumber::InvalidPicture, "Invalid picture"},
}};

} // namespace

QString errorText(ErrorNumber number)
{
    for (const auto &[known, text] : standardTexts) {
        if (known == number)
            return QString::fromLatin1(text);
    }
    return QStringLiteral("Error %1").arg(int(number));
}

RuntimeError::RuntimeError(ErrorNumber number)
    : RuntimeError(number, errorText(number))
{
}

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
