#include "iniText.h"

#include "platform/files/hostNames.h"

#include <algorithm>

namespace platform
{

namespace
{

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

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

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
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

QString entryLine(const IniEntry &entry)
{
    return entry.key + u'=' + (needsQuotes(entry.value) ? quoted(entry.value) : entry.value);
}

// What one line holds, as both the reading and the update see it.
struct Line {
    enum class Kind {
        Other, // anything the program does not read
        Header, // "[name]" naming a section
        OtherHeader, // a line like a header that names no section: what follows it is no section's
        Entry, // "key=value" under a header
    };
    Kind kind = Kind::Other;
    QString name; // the section, or the key
    QString value;
};

// Reads one line without its line feed. inSection tells whether the lines above stand under a header that names a
// section; a header updates it.
Line readLine(QStringView line, bool &inSection)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    const QStringView trimmed = line.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        const QStringView name = trimmed.sliced(1, trimmed.size() - 2).trimmed();
        inSection = isPlainName(name) && !name.contains(u'[') && !name.contains(u']');
        if (!inSection)
            return {Line::Kind::OtherHeader, {}, {}};
        return {Line::Kind::Header, name.toString(), {}};
    }
    const qsizetype equals = line.indexOf(u'=');
    if (!inSection || equals <= 0)
        return {};
    const QStringView key = line.first(equals).trimmed();
    const QStringView value = line.sliced(equals + 1).trimmed();
    if (!isPlainName(key) || key.startsWith(u'[') || key.startsWith(u';') || key.startsWith(u'#'))
        return {};
    if (!value.startsWith(u'"'))
        return {Line::Kind::Entry, key.toString(), value.toString()};
    // Dropping an escape can bring stray bytes together into a character: the value is what its bytes read back as.
    return {Line::Kind::Entry, key.toString(), decodeHostName(encodeHostName(unquoted(value)))};
}

QByteArrayView withoutByteOrderMark(QByteArrayView text)
{
    return text.startsWith(byteOrderMark) ? text.sliced(byteOrderMark.size()) : text;
}

// The lines of a text, each with its line feed when it has one.
QList<QByteArrayView> splitLines(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    while (!text.isEmpty()) {
        const qsizetype feed = text.indexOf('\n');
        const qsizetype length = feed < 0 ? text.size() : feed + 1;
        lines.append(text.first(length));
        text = text.sliced(length);
    }
    return lines;
}

QByteArrayView lineEnd(QByteArrayView line)
{
    if (line.endsWith("\r\n"))
        return line.last(2);
    return line.endsWith('\n') ? line.last(1) : QByteArrayView();
}

} // namespace

IniDocument parseIni(QByteArrayView text)
{
    IniDocument document;
    bool inSection = false;
    const QString all = decodeHostName(withoutByteOrderMark(text));
    for (QStringView line : QStringView(all).split(u'\n')) {
        Line read = readLine(line, inSection);
        if (read.kind == Line::Kind::Header)
            document.append({std::move(read.name), {}});
        else if (read.kind == Line::Kind::Entry)
            document.last().entries.append({std::move(read.name), std::move(read.value)});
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
            text += entryLine(entry) + u'\n';
    }
    return encodeHostName(text);
}

QByteArray updateIni(QByteArrayView text, const QString &section, const QList<IniEntry> &entries)
{
    // One entry per key: a key given twice takes the later value.
    QList<IniEntry> wanted;
    for (const IniEntry &entry : entries) {
        const auto same = std::find_if(wanted.begin(), wanted.end(), [&](const IniEntry &w) {
            return sameName(w.key, entry.key);
        });
        if (same == wanted.end())
            wanted.append(entry);
        else
            same->value = entry.value;
    }
    const qsizetype none = wanted.size();

    const QByteArrayView mark = text.startsWith(byteOrderMark) ? byteOrderMark : QByteArrayView();
    const QList<QByteArrayView> lines = splitLines(text.sliced(mark.size()));
    const QByteArrayView newLine = !lines.isEmpty() && lineEnd(lines.first()) == "\r\n" ? "\r\n" : "\n";

    // Which wanted key each line holds in a section of the name (none for any other line), and where keys that no
    // such section holds go: after the last entry of the first one, or after its header; -1 when there is none.
    QList<qsizetype> keyOf(lines.size(), none);
    QList<bool> present(wanted.size(), false);
    qsizetype anchor = -1;
    bool inSection = false;
    bool inOurs = false;
    bool inFirst = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView bytes = lines[i];
        const Line line = readLine(decodeHostName(bytes.chopped(bytes.endsWith('\n') ? 1 : 0)), inSection);
        if (line.kind == Line::Kind::Header || line.kind == Line::Kind::OtherHeader) {
            inOurs = line.kind == Line::Kind::Header && sameName(line.name, section);
            inFirst = inOurs && anchor < 0;
            if (inFirst)
                anchor = i;
        } else if (line.kind == Line::Kind::Entry && inOurs) {
            if (inFirst)
                anchor = i;
            keyOf[i] = std::find_if(wanted.cbegin(), wanted.cend(), [&](const IniEntry &w) {
                return sameName(w.key, line.name);
            }) - wanted.cbegin();
            if (keyOf[i] != none)
                present[keyOf[i]] = true;
        }
    }

    // The lines in their new form, each as its content and its line end.
    QList<std::pair<QByteArray, QByteArray>> out;
    const auto appendEntry = [&](const IniEntry &entry, QByteArrayView end) {
        out.append({encodeHostName(entryLine(entry)), end.toByteArray()});
    };
    const auto appendMissing = [&] {
        for (qsizetype k = 0; k < wanted.size(); ++k) {
            if (!present[k])
                appendEntry(wanted[k], newLine);
        }
    };
    QList<bool> placed(wanted.size(), false);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView end = lineEnd(lines[i]);
        const qsizetype k = keyOf[i];
        if (k == none) {
            out.append({lines[i].chopped(end.size()).toByteArray(), end.toByteArray()});
        } else if (!placed[k]) {
            appendEntry(wanted[k], end);
            placed[k] = true;
        } // else a later line of a key already written: one entry per key
        if (i == anchor)
            appendMissing();
    }
    if (anchor < 0) {
        if (!out.isEmpty() && !out.last().first.trimmed().isEmpty())
            out.append({{}, newLine.toByteArray()});
        out.append({encodeHostName(u'[' + section + u']'), newLine.toByteArray()});
        appendMissing();
    }

    QByteArray result = mark.toByteArray();
    for (qsizetype i = 0; i < out.size(); ++i) {
        result += out[i].first;
        // Only the old last line can lack a line end; a line after it needs one.
        result += out[i].second.isEmpty() && i + 1 < out.size() ? newLine.toByteArray() : out[i].second;
    }
    return result;
}

} // namespace platform
