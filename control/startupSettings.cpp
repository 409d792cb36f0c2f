// The control window's eight start-up values, restored from and saved to the settings store.
#include "startupSettings.h"

#include "platform/RuntimeError.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/iniText.h"
#include "platform/settings/leadingNumber.h"

namespace startupSettings
{

std::optional<StoredValues> restore(const platform::SettingsStore &store)
{
    StoredValues values;
    values.path = store.read(application, section, QStringLiteral("Path"));
    if (values.path.isEmpty())
        return std::nullopt;
    bool failed = false;
    const auto number = [&](const QString &key, std::int16_t &into) {
        try {
            into = platform::toInteger16(platform::leadingNumber(store.read(application, section, key)));
        } catch (const platform::RuntimeError &) {
            failed = true; // an overflow spoils the whole restore, but the other keys are still read
        }
    };
    number(QStringLiteral("Remember"), values.remember);
    try {
        // A delay of 0.25 s must come back as it went; only the range is judged on the rounded number.
        const double interval = platform::leadingNumber(store.read(application, section, QStringLiteral("Interval")));
        (void)platform::toInteger16(interval);
        values.interval = platform::decimalText(interval);
    } catch (const platform::RuntimeError &) {
        failed = true;
    }
    number(QStringLiteral("Random"), values.random);
    number(QStringLiteral("SFileName"), values.showFileName);
    number(QStringLiteral("SNumber"), values.showNumber);
    number(QStringLiteral("SHelp"), values.showHelp);
    number(QStringLiteral("sSubDir"), values.subDirectories);
    if (failed)
        return std::nullopt;
    return values;
}

void save(platform::SettingsStore &store, const SavedValues &values, const QList<platform::IniSection> &alongside)
{
    const auto number = [](int value) {
        return QString::number(value);
    };
    QList<platform::IniSection> sections{{section,
        {{QStringLiteral("Path"), values.path},
            {QStringLiteral("Interval"), values.interval.isEmpty() ? QStringLiteral("1") : values.interval},
            {QStringLiteral("Remember"), number(values.remember)},
            {QStringLiteral("Random"), number(values.random)},
            {QStringLiteral("SFileName"), number(values.showFileName)},
            {QStringLiteral("SNumber"), number(values.showNumber)},
            {QStringLiteral("sHelp"), number(values.showHelp)},
            {QStringLiteral("sSubDir"), number(values.subDirectories)}}}};
    sections.append(alongside);
    store.write(application, sections);
}

void forget(platform::SettingsStore &store)
{
    store.deleteApplication(application);
}

} // namespace startupSettings
