// INI text: reading, writing and updating the settings file's sections and keys.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

namespace platform
{

struct IniEntry {
    QString key;
    QString value;
};

struct IniSection {
    QString name;
    QList<IniEntry> entries;
};

using IniDocument = QList<IniSection>;

/// Reads INI text: "[Section]" lines and "key=value" lines under them; anything else (garbage, binary, comments,
/// lines before the first section) is passed over, and so is a UTF-8 byte-order mark at the start. A value in double
/// quotes may hold the escapes \\ \" \n \r \t and \xHH.
[[nodiscard]] IniDocument parseIni(QByteArrayView text);

/// The values of INI text for look-ups by name, read once: for a section and a key, each matched without regard to
/// case, the value of the key's first entry in the sections of that name, as parseIni would list them.
class IniValues
{
public:
    IniValues() = default;
    explicit IniValues(QByteArrayView text);
    /// Empty when the text holds no such entry.
    [[nodiscard]] QString value(const QString &section, const QString &key) const;

private:
    QHash<QString, QHash<QString, QString>> sections; // by case-folded names
};

/// Writes INI text that parseIni reads back to the same document. Plain values stay plain; a value that would not
/// survive a plain line (line breaks, control characters, blanks at its ends, a leading quote) is quoted.
[[nodiscard]] QByteArray formatIni(const IniDocument &document);

/// The text with the entries of one section set, and every other line kept byte for byte: a key's line is rewritten
/// in place under the name given (its first line of any case in a section of that name; its other lines there go),
/// a key not there yet follows the section's last entry, and a section not there yet is added at the end. Lines
/// keep their own line ends; added lines take the text's.
[[nodiscard]] QByteArray updateIni(QByteArrayView text, const QString &section, const QList<IniEntry> &entries);

} // namespace platform
