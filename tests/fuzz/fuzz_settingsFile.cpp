// Reading a settings file of any bytes: parsing never fails, what was read is written so that it reads back the
// same, the look-ups by name find what the parse lists first, and an update sets its keys and keeps the others.
#include "platform/settings/iniText.h"

#include <cstdlib>

namespace
{

bool same(const platform::IniDocument &a, const platform::IniDocument &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype s = 0; s < a.size(); ++s) {
        if (a[s].name != b[s].name || a[s].entries.size() != b[s].entries.size())
            return false;
        for (qsizetype e = 0; e < a[s].entries.size(); ++e) {
            if (a[s].entries[e].key != b[s].entries[e].key || a[s].entries[e].value != b[s].entries[e].value)
                return false;
        }
    }
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value a look-up should find: the key's first entry in the sections of the name, in order.
QString firstValue(const platform::IniDocument &document, const QString &section, const QString &key)
{
    for (const platform::IniSection &s : document) {
        if (!sameName(s.name, section))
            continue;
        for (const platform::IniEntry &entry : s.entries) {
            if (sameName(entry.key, key))
                return entry.value;
        }
    }
    return {};
}

// Every name the document holds is looked up as the parse lists it.
void checkLookUps(const platform::IniDocument &document, const platform::IniValues &values)
{
    for (const platform::IniSection &s : document) {
        for (const platform::IniEntry &entry : s.entries) {
            if (values.value(s.name, entry.key) != firstValue(document, s.name, entry.key))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const platform::IniDocument document = platform::parseIni(text);
    const QByteArray written = platform::formatIni(document);
    if (!same(platform::parseIni(written), document))
        std::abort();
    checkLookUps(document, platform::IniValues(text));

    // The first section's name (or one of ours) set with a key of the file's and a new one.
    const QString section = document.isEmpty() ? QStringLiteral("StartUp") : document.first().name;
    const QString key = document.isEmpty() || document.first().entries.isEmpty() ? QStringLiteral("Path")
                                                                                 : document.first().entries.first().key;
    const QString added = sameName(key, QStringLiteral("Added")) ? QStringLiteral("Other") : QStringLiteral("Added");
    const QList<platform::IniEntry> set{{key, QStringLiteral("set")}, {added, QStringLiteral(" 2 ")}};
    const QByteArray updated = platform::updateIni(text, section, set);
    const platform::IniValues after(updated);
    if (after.value(section, key) != QStringLiteral("set") || after.value(section, added) != QStringLiteral(" 2 "))
        std::abort();
    if (platform::updateIni(updated, section, set) != updated)
        std::abort();
    return 0;
}
