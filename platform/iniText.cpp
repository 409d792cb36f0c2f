#include "iniText.h"

#include "hostNames.h"

#include <algorithm>

namespace platform
{

namespace
{

bool needsQuotes(const QString &value)
{
    if (value.isEmpty())
        return false;
    if (value.front().isSpace() || value.back().isSpace() || value.front() == u'"')
        return true;
    for (QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// A section or key name that a line of its own reads back the same: no control characters, nothing empty.
bool isPlainName(QStringView name)
{
    if (name.isEmpty())
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
}

QString quoted(const QString &value)
{
    QString text = QStringLiteral("\"");
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            text += QStringLiteral("\\\\");
            break;
        case u'"':
            text += QStringLiteral("\\\"");
            break;
        case u'\n':
            text += QStringLiteral("\\n");
            break;
        case u'\r':
            text += QStringLiteral("\\r");
            break;
        case u'\t':
            text += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
            else
                text += c;
        }
    }
    return text + u'"';
}

QString unquoted(QStringView text)
{
    QString value;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            break;
        if (c != u'\\' || i + 1 >= text.size()) {
            value += c;
            continue;
        }
        const QChar e = text[++i];
        if (e == u'n') {
            value += u'\n';
        } else if (e == u'r') {
            value += u'\r';
        } else if (e == u't') {
            value += u'\t';
        } else if (e == u'x' && i + 2 < text.size()) {
            bool ok = false;
            const int code = text.sliced(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                value += QChar(char16_t(code));
                i += 2;
            }
        } else {
            value += e;
        }
    }
    return value;
}

} // namespace

IniDocument parseIni(QByteArrayView text)
{
    IniDocument document;
    bool inSection = false; // lines under a header that is no name of ours are passed over too
    const QString all = decodeHostName(text);
    for (QStringView line : QStringView(all).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QStringView name = trimmed.sliced(1, trimmed.size() - 2).trimmed();
            inSection = isPlainName(name) && !name.contains(u'[') && !name.contains(u']');
            if (inSection)
                document.append({name.toString(), {}});
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inSection || equals <= 0)
            continue;
        const QStringView key = line.first(equals).trimmed();
        const QStringView value = line.sliced(equals + 1).trimmed();
        if (!isPlainName(key) || key.startsWith(u'[') || key.startsWith(u';') || key.startsWith(u'#'))
            continue;
        document.last().entries.append({key.toString(), value.startsWith(u'"') ? unquoted(value) : value.toString()});
    }
    return document;
}

QByteArray formatIni(const IniDocument &document)
{
    QString text;
    for (const IniSection &section : document) {
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + section.name + QStringLiteral("]\n");
        for (const IniEntry &entry : section.entries)
            text += entry.key + u'=' + (needsQuotes(entry.value) ? quoted(entry.value) : entry.value) + u'\n';
    }
    return encodeHostName(text);
}

} // namespace platform
