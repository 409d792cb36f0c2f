#include "startupSettings.h"

#include "platform/RuntimeError.h"
#include "platform/SettingsStore.h"
#include "platform/leadingNumber.h"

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
    number(QStringLiteral("Interval"), values.interval);
    number(QStringLiteral("Random"), values.random);
    number(QStringLiteral("SFileName"), values.showFileName);
    number(QStringLiteral("SNumber"), values.showNumber);
    number(QStringLiteral("SHelp"), values.showHelp);
    number(QStringLiteral("sSubDir"), values.subDirectories);
    if (failed)
        return std::nullopt;
    return values;
}

void save(platform::SettingsStore &store, const SavedValues &values)
{
    const auto write = [&](const QString &key, const QString &value) {
        store.write(application, section, key, value);
    };
    write(QStringLiteral("Path"), values.path);
    write(QStringLiteral("Interval"), values.interval.isEmpty() ? QStringLiteral("1") : values.interval);
    write(QStringLiteral("Remember"), QString::number(values.remember));
    write(QStringLiteral("Random"), QString::number(values.random));
    write(QStringLiteral("SFileName"), QString::number(values.showFileName));
    write(QStringLiteral("SNumber"), QString::number(values.showNumber));
    write(QStringLiteral("sHelp"), QString::number(values.showHelp));
    write(QStringLiteral("sSubDir"), QString::number(values.subDirectories));
}

void forget(platform::SettingsStore &store)
{
    store.deleteApplication(application);
}

} // namespace startupSettings
