#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

/// Reads INI text: "[Section]" lines and "key=value" lines under them; anything else (garbage, binary, lines before
/// the first section) is passed over. A value in double quotes may hold the escapes \\ \" \n \r \t and \xHH.
[[nodiscard]] IniDocument parseIni(QByteArrayView text);

/// Writes INI text that parseIni reads back to the same document. Plain values stay plain; a value that would not
/// survive a plain line (line breaks, control characters, blanks at its ends, a leading quote) is quoted.
[[nodiscard]] QByteArray formatIni(const IniDocument &document);

} // namespace platform
