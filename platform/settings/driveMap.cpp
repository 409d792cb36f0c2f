// The drive letters' owners read from and written to the settings' "Drives" section.
#include "driveMap.h"

#include "SettingsStore.h"
#include "iniText.h"
#include "platform/files/hostNames.h"

namespace platform
{

namespace
{

const QString section = QStringLiteral("Drives");
constexpr char16_t firstLetter = u'D';
constexpr char16_t lastLetter = u'Z';

// Readable where it can be ('/' and the unreserved characters stay), safe in a settings line everywhere.
QString encoded(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding("/"));
}

QByteArray decoded(QStringView text)
{
    return QByteArray::fromPercentEncoding(text.toLatin1());
}

} // namespace

QString identityText(const VolumeIdentity &identity)
{
    const QString label = QStringLiteral(";label=") + encoded(encodeHostName(identity.label));
    if (!identity.uuid.isEmpty())
        return QStringLiteral("uuid=") + encoded(encodeHostName(identity.uuid)) + label;
    return QStringLiteral("mount=") + encoded(identity.mountPoint) + label;
}

std::optional<VolumeIdentity> parseIdentity(const QString &text)
{
    VolumeIdentity identity;
    for (const QStringView field : QStringView(text).split(u';')) {
        const qsizetype equals = field.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QStringView name = field.first(equals).trimmed();
        const QStringView value = field.sliced(equals + 1).trimmed();
        if (name == u"uuid")
            identity.uuid = decodeHostName(decoded(value));
        else if (name == u"label")
            identity.label = decodeHostName(decoded(value));
        else if (name == u"mount")
            identity.mountPoint = decoded(value);
    }
    if (!identity.uuid.isEmpty()) {
        identity.mountPoint.clear();
        return identity;
    }
    if (identity.mountPoint.startsWith('/'))
        return identity;
    return std::nullopt;
}

DriveMap readDriveMap(const SettingsStore &store, const QString &application)
{
    DriveMap map;
    for (char16_t letter = firstLetter; letter <= lastLetter; ++letter) {
        const QString text = store.read(application, section, QString(QChar(letter)));
        if (const std::optional<VolumeIdentity> identity = parseIdentity(text))
            map.insert(QChar(letter), *identity);
    }
    return map;
}

IniSection driveMapChanges(const SettingsStore &store, const QString &application, const DriveMap &map)
{
    IniSection changes{section, {}};
    for (char16_t letter = firstLetter; letter <= lastLetter; ++letter) {
        const QString key = QString(QChar(letter));
        const QString text = map.contains(QChar(letter)) ? identityText(map.value(QChar(letter))) : QString();
        if (store.read(application, section, key) != text)
            changes.entries.append({key, text});
    }
    return changes;
}

void writeDriveMap(SettingsStore &store, const QString &application, const DriveMap &map)
{
    const IniSection changes = driveMapChanges(store, application, map);
    if (!changes.entries.isEmpty())
        store.write(application, {changes});
}

} // namespace platform
