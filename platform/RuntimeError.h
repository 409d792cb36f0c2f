// The one exception the program raises to callers: a numbered run-time error.
#pragma once

#include <QString>

#include <stdexcept>

namespace platform
{

/// The numbered run-time errors that callers can tell apart.
enum class ErrorNumber {
    Overflow = 6,
    BadFileName = 52,
    FileNotFound = 53,
    DeviceUnavailable = 68,
    PermissionDenied = 70,
    PathFileAccess = 75,
    PathNotFound = 76,
    InvalidPropertyValue = 380,
    InvalidPicture = 481,
};

/// The standard text of an error number, as the user reads it.
[[nodiscard]] QString errorText(ErrorNumber number);

/// The one exception type raised to callers: a run-time error number and a text for the user.
class RuntimeError : public std::runtime_error
{
public:
    /// With the number's standard text.
    explicit RuntimeError(ErrorNumber number);
    /// With a text that says more than the standard one.
    RuntimeError(ErrorNumber number, const QString &description);

    [[nodiscard]] ErrorNumber number() const;
    [[nodiscard]] QString description() const;

private:
    ErrorNumber errorNumber;
};

} // namespace platform
