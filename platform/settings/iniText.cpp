// INI text: reading it line by line, writing it, and updating one section with every other byte kept.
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

// What one line holds, as both the reading and the update see it. The names are views into the line.
struct Line {
    enum class Kind {
        Other, // anything the program does not read
        Header, // "[name]" naming a section
        OtherHeader, // a line like a header that names no section: what follows it is no section's
        Entry, // "key=value" under a header
    };
    Kind kind = Kind::Other;
    QStringView name; // the section, or the key
    QStringView written; // the value as the line writes it, quotes and escapes included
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
        return {Line::Kind::Header, name, {}};
    }
    const qsizetype equals = line.indexOf(u'=');
    if (!inSection || equals <= 0)
        return {};
    const QStringView key = line.first(equals).trimmed();
    if (!isPlainName(key) || key.startsWith(u'[') || key.startsWith(u';') || key.startsWith(u'#'))
        return {};
    return {Line::Kind::Entry, key, line.sliced(equals + 1).trimmed()};
}

QString entryValue(QStringView written)
{
    if (!written.startsWith(u'"'))
        return written.toString();
    // Dropping an escape can bring stray bytes together into a character: the value is what its bytes read back as.
    return decodeHostName(encodeHostName(unquoted(written)));
}

QByteArrayView withoutByteOrderMark(QByteArrayView text)
{
    return text.startsWith(byteOrderMark) ? text.sliced(byteOrderMark.size()) : text;
}

// One line of a text: its content and its line end ("\r\n", "\n", or none for a last line without one).
struct TextLine {
    QByteArrayView content;
    QByteArrayView end;
};

// Takes the first line off text.
TextLine takeLine(QByteArrayView &text)
{
    const qsizetype feed = text.indexOf('\n');
    const qsizetype length = feed < 0 ? text.size() : feed + 1;
    const QByteArrayView line = text.first(length);
    text = text.sliced(length);
    if (line.endsWith("\r\n"))
        return {line.chopped(2), line.last(2)};
    return line.endsWith('\n') ? TextLine{line.chopped(1), line.last(1)} : TextLine{line, {}};
}

// Decodes a line into buffer, reusing its memory, and returns it: most lines are plain ASCII, which decodes by
// widening each byte; only the others take the host name decoding.
QStringView decodeLine(QByteArrayView bytes, QString &buffer)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char byte) {
        return static_cast<unsigned char>(byte) < 0x80;
    });
    if (!ascii) {
        buffer = decodeHostName(bytes);
        return buffer;
    }
    buffer.resize(bytes.size());
    std::transform(bytes.begin(), bytes.end(), buffer.begin(), [](char byte) {
        return QLatin1Char(byte);
    });
    return buffer;
}

// Reads the lines of a text in order, calling onLine(const TextLine &, const Line &) for each; what the Line names
// is valid during the call only. One decoding buffer serves every line: a file of a megabyte may hold a quarter of a
// million of them.
template <typename OnLine> void readLines(QByteArrayView text, OnLine &&onLine)
{
    bool inSection = false;
    QString buffer;
    while (!text.isEmpty()) {
        const TextLine line = takeLine(text);
        // The line as readLine takes it: without its line feed, a carriage return before it included.
        const QByteArrayView bytes = line.end == "\r\n" ? line.content.first(line.content.size() + 1) : line.content;
        onLine(line, readLine(decodeLine(bytes, buffer), inSection));
    }
}

// A name folded as a comparison without regard to case folds it, code point by code point, with the stand-in of a
// stray byte (a lone surrogate) kept as it is, where QString::toCaseFolded would replace it. Without a copy where
// nothing changes (most names), so valid only while name is.
QString foldedName(QStringView name)
{
    QString folded;
    bool changed = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool pair = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(name[i], name[i + 1]) : name[i].unicode();
        const char32_t fold = QChar::toCaseFolded(code);
        if (fold != code && !changed) {
            changed = true;
            folded.reserve(name.size() + 1);
            folded.append(name.first(i));
        }
        if (changed)
            folded.append(QStringView(QChar::fromUcs4(fold)));
        i += pair ? 1 : 0;
    }
    return changed ? folded : QString::fromRawData(name.data(), name.size());
}

// A key that outlives the line it was read from.
QString own(const QString &folded)
{
    return QString(folded.constData(), folded.size());
}

// One entry per key: a key given twice takes the later value.
QList<IniEntry> oneEntryPerKey(const QList<IniEntry> &entries)
{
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
    return wanted;
}

// The update of one section as the text's lines pass: each line is written as it was or in its new form, and the
// keys the text does not hold yet go after the last entry of the section's first occurrence, or with the section
// at the end when the text has none.
class SectionUpdate
{
public:
    SectionUpdate(const QString &sectionName, const QList<IniEntry> &entries, QByteArrayView start, QByteArrayView body)
        : section(sectionName)
        , wanted(oneEntryPerKey(entries))
        , placed(wanted.size(), false)
        , bodyStart(start.size())
    {
        result.reserve(start.size() + body.size() + 256);
        result += start;
        const qsizetype feed = body.indexOf('\n');
        newLine = feed > 0 && body[feed - 1] == '\r' ? "\r\n" : "\n";
        for (qsizetype k = 0; k < wanted.size(); ++k)
            wantedByName.insert(own(foldedName(wanted[k].key)), k);
    }

    void take(const TextLine &line, const Line &read)
    {
        lastLine = line.content;
        const bool header = read.kind == Line::Kind::Header || read.kind == Line::Kind::OtherHeader;
        if (header) {
            inOurs = read.kind == Line::Kind::Header && sameName(read.name, section);
            inFirst = inOurs && anchor < 0;
        }
        const qsizetype k = read.kind == Line::Kind::Entry && inOurs ? wantedKey(read.name) : -1;
        if (k < 0) {
            keep(line);
        } else {
            writeKept();
            if (!placed[k]) {
                result += encodeHostName(entryLine(wanted[k]));
                result += line.end;
                placed[k] = true;
            } // else a later line of a key already written: one entry per key
        }
        if (inFirst && (header || read.kind == Line::Kind::Entry))
            anchor = result.size() + kept.size();
    }

    QByteArray finish()
    {
        writeKept();
        const QByteArray missing = missingLines();
        if (anchor < 0) {
            endLastLine();
            if (!lastLine.trimmed().isEmpty())
                result += newLine;
            result += encodeHostName(u'[' + section + u']') + newLine + missing;
        } else if (anchor < result.size()) {
            result.insert(anchor, missing); // the line before the anchor is no last line: it has its line end
        } else if (!missing.isEmpty()) {
            endLastLine();
            result += missing;
        }
        return result;
    }

private:
    qsizetype wantedKey(QStringView key) const
    {
        return wantedByName.value(foldedName(key), -1);
    }

    QByteArray missingLines() const
    {
        QByteArray lines;
        for (qsizetype k = 0; k < wanted.size(); ++k) {
            if (!placed[k])
                lines += encodeHostName(entryLine(wanted[k])) + newLine;
        }
        return lines;
    }

    // Lines kept as they were are written in runs: they stand next to each other in the text.
    void keep(const TextLine &line)
    {
        const char *start = kept.isEmpty() ? line.content.data() : kept.data();
        kept = QByteArrayView(start, line.content.data() + line.content.size() + line.end.size() - start);
    }
    void writeKept()
    {
        result += kept;
        kept = {};
    }

    // Only the old last line can lack a line end; a line after it needs one.
    void endLastLine()
    {
        if (result.size() > bodyStart && !result.endsWith('\n'))
            result += newLine;
    }

    const QString &section;
    const QList<IniEntry> wanted;
    QHash<QString, qsizetype> wantedByName; // by case-folded key
    QList<bool> placed;
    qsizetype bodyStart; // the byte-order mark is no line
    QByteArray newLine;
    QByteArray result;
    QByteArrayView kept; // lines kept as they were, not written yet
    QByteArrayView lastLine; // the content of the last line read
    qsizetype anchor = -1; // where keys not in the text yet go
    bool inOurs = false; // the lines stand in a section of the name
    bool inFirst = false; // ... in its first occurrence
};

} // namespace

IniDocument parseIni(QByteArrayView text)
{
    IniDocument document;
    readLines(withoutByteOrderMark(text), [&](const TextLine &, const Line &line) {
        if (line.kind == Line::Kind::Header)
            document.append({line.name.toString(), {}});
        else if (line.kind == Line::Kind::Entry)
            document.last().entries.append({line.name.toString(), entryValue(line.written)});
    });
    return document;
}

IniValues::IniValues(QByteArrayView text)
{
    QHash<QString, QString> *section = nullptr;
    readLines(withoutByteOrderMark(text), [&](const TextLine &, const Line &line) {
        if (line.kind == Line::Kind::OtherHeader) {
            section = nullptr;
        } else if (line.kind == Line::Kind::Header) {
            // The sections of one name read as one.
            const QString name = foldedName(line.name);
            auto found = sections.find(name);
            if (found == sections.end())
                found = sections.insert(own(name), {});
            section = &found.value();
        } else if (line.kind == Line::Kind::Entry && section) {
            const QString key = foldedName(line.name);
            if (!section->contains(key))
                section->insert(own(key), entryValue(line.written));
        }
    });
}

QString IniValues::value(const QString &section, const QString &key) const
{
    return sections.value(foldedName(section)).value(foldedName(key));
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
    const QByteArrayView mark = text.startsWith(byteOrderMark) ? byteOrderMark : QByteArrayView();
    const QByteArrayView body = text.sliced(mark.size());
    SectionUpdate update(section, entries, mark, body);
    readLines(body, [&](const TextLine &line, const Line &read) {
        update.take(line, read);
    });
    return update.finish();
}

} // namespace platform
