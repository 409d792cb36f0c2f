// The control window's eight start-up values over the settings store.
#pragma once

#include "platform/settings/iniText.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform
{
class SettingsStore;
}

/// The eight values the control window keeps between runs, in application "ZelViredIdo", section "StartUp".
namespace startupSettings
{

inline const QString application = QStringLiteral("ZelViredIdo");
inline const QString section = QStringLiteral("StartUp");

struct StoredValues {
    QString path;
    /// "Interval" as the delay box holds a number: its shortest decimal text ("0.25", "7").
    QString interval;
    std::int16_t remember = 0;
    std::int16_t random = 0;
    std::int16_t showFileName = 0;
    std::int16_t showNumber = 0;
    std::int16_t showHelp = 0;
    std::int16_t subDirectories = 0;
};

/// The stored values, or nothing when the defaults apply: "Path" empty, or any number out of the 16-bit range once
/// rounded half to even. Each number is read by the leading-number rule, a missing key as 0; the check values are
/// rounded, the delay keeps its fraction.
[[nodiscard]] std::optional<StoredValues> restore(const platform::SettingsStore &store);

struct SavedValues {
    QString path;
    QString interval;
    int remember = 0;
    int random = 0;
    int showFileName = 0;
    int showNumber = 0;
    int showHelp = 0;
    int subDirectories = 0;
};

/// Writes all eight keys in their fixed order ("Interval" is "1" for an empty delay), and the sections alongside,
/// in one replacement of the file. A failure throws RuntimeError and leaves the file as it was.
void save(platform::SettingsStore &store, const SavedValues &values, const QList<platform::IniSection> &alongside = {});

/// Deletes everything the program has stored.
void forget(platform::SettingsStore &store);

} // namespace startupSettings
