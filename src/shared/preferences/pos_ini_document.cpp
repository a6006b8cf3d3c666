#include "shared/preferences/pos_ini_document.h"

#include <QStringEncoder>
#include <QStringList>

#include <algorithm>

namespace quorvale {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

bool sameIgnoringCase(QByteArray text, const char *word)
{
    return text.toLower() == word;
}

// One logical line from `pos`, as QSettings reads them: blanks and comment lines before it are
// skipped; it ends at a line break outside quotes, or where a comment begins after its text.
// `equals` is the first "=" outside quotes, -1 without one. False when nothing is left.
bool nextLine(const QByteArray &data, qsizetype &pos, qsizetype &start, qsizetype &length,
              qsizetype &equals)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    bool ended = false;
    equals = -1;
    start = pos;
    while (start < size && isBlank(data.at(start)))
        ++start;
    qsizetype i = start;
    while (i < size && !ended) {
        const char c = data.at(i++);
        switch (c) {
        case '=':
            if (!inQuotes && equals == -1)
                equals = i - 1;
            break;
        case '\n':
        case '\r':
            if (i == start + 1)
                ++start;
            else if (!inQuotes)
                ended = true;
            break;
        case '\\':
            // An escaped character, or a line continued on the next (\n, \r, \r\n or \n\r).
            if (i < size) {
                const char next = data.at(i++);
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
            break;
        case '"':
            inQuotes = !inQuotes;
            break;
        case ';':
            if (i == start + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < size && isBlank(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                ended = true;
            }
            break;
        default:
            break;
        }
    }
    if (ended)
        --i;
    pos = i;
    length = i - start;
    return length > 0;
}

// Just past the line break that ends the physical line holding `pos` (the file's end when
// there is none).
qsizetype pastLineBreak(const QByteArray &data, qsizetype pos)
{
    const qsizetype size = data.size();
    while (pos < size && data.at(pos) != '\n' && data.at(pos) != '\r')
        ++pos;
    if (pos < size) {
        const char first = data.at(pos++);
        if (pos < size && (data.at(pos) == '\n' || data.at(pos) == '\r') && data.at(pos) != first)
            ++pos;
    }
    return pos;
}

// "\" stands for "/", "%XX" and "%UXXXX" for one character; the rest is UTF-8.
QString unescapeKey(const QByteArray &raw)
{
    const QString decoded = QString::fromUtf8(raw);
    QString out;
    out.reserve(decoded.size());
    qsizetype i = 0;
    while (i < decoded.size()) {
        const QChar c = decoded.at(i);
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != QLatin1Char('%') || i == decoded.size() - 1) {
            out += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        qsizetype digits = 2;
        if (decoded.at(first) == QLatin1Char('U')) {
            ++first;
            digits = 4;
        }
        bool ok = false;
        ushort code = 0;
        if (first + digits <= decoded.size())
            code = QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

QByteArray escapeKey(const QString &key)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(key.size());
    for (const QChar qc : key) {
        const ushort c = qc.unicode();
        if (c == '/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                   || c == '_' || c == '-' || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += digits[c / 16];
            out += digits[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += digits[(c >> shift) & 0xF];
        }
    }
    return out;
}

struct DecodedValue {
    bool isList = false;
    QString text;
};

// A value as QSettings reads it: quotes keep blanks and commas, backslashes escape, and
// unquoted commas make a list.
DecodedValue decodeValue(const QByteArray &raw)
{
    DecodedValue value;
    QString current;
    const qsizetype size = raw.size();
    qsizetype i = 0;
    qsizetype chopLimit = 0;
    bool inQuotes = false;
    bool quoted = false;
    bool chopAtEnd = true;
    auto skipBlanks = [&] {
        while (i < size && (raw.at(i) == ' ' || raw.at(i) == '\t'))
            ++i;
        chopLimit = current.size();
    };
    auto chopTrailingBlanks = [&] {
        if (quoted)
            return;
        while (current.size() > chopLimit
               && (current.back() == QLatin1Char(' ') || current.back() == QLatin1Char('\t')))
            current.chop(1);
    };
    // An escaped character given by its code in `base`; false when the value ends within it.
    auto numericEscape = [&](quint16 code, int base) {
        while (i < size && (base == 16 ? isHexDigit(raw.at(i)) : isOctalDigit(raw.at(i)))) {
            code = quint16(code * base + (base == 16 ? hexValue(raw.at(i)) : raw.at(i) - '0'));
            ++i;
        }
        current += QChar(code);
        if (i >= size)
            return false;
        chopLimit = current.size();
        return true;
    };

    skipBlanks();
    while (i < size) {
        const char c = raw.at(i);
        if (c == '\\') {
            ++i;
            if (i >= size) {
                chopAtEnd = false;
                break;
            }
            const char e = raw.at(i++);
            static const char plain[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                            {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                            {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            const auto mapped = std::find_if(std::begin(plain), std::end(plain),
                                             [e](const char(&pair)[2]) { return pair[0] == e; });
            if (mapped != std::end(plain)) {
                current += QLatin1Char((*mapped)[1]);
                chopLimit = current.size();
                continue;
            }
            if (e == 'x') {
                if (i >= size) {
                    chopAtEnd = false;
                    break;
                }
                if (isHexDigit(raw.at(i))) {
                    if (!numericEscape(0, 16)) {
                        chopAtEnd = false;
                        break;
                    }
                    continue;
                }
            } else if (isOctalDigit(e)) {
                if (!numericEscape(quint16(e - '0'), 8)) {
                    chopAtEnd = false;
                    break;
                }
                continue;
            } else if (e == '\n' || e == '\r') {
                if (i < size && (raw.at(i) == '\n' || raw.at(i) == '\r') && raw.at(i) != e)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = current.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            continue;
        }
        if (c == ',' && !inQuotes) {
            chopTrailingBlanks();
            value.isList = true;
            current.clear();
            quoted = false;
            ++i;
            skipBlanks();
            continue;
        }
        qsizetype j = i + 1;
        while (j < size && raw.at(j) != '\\' && raw.at(j) != '"' && raw.at(j) != ',')
            ++j;
        current += QString::fromUtf8(raw.constData() + i, j - i);
        i = j;
    }
    if (chopAtEnd)
        chopTrailingBlanks();
    value.text = current;
    return value;
}

// A text as QSettings writes it: UTF-8, control characters escaped, quoted when it holds a
// separator or begins or ends with a blank.
QByteArray escapeValue(QString text)
{
    // A leading "@" marks a typed value; a text that begins with one gets a second.
    if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    QByteArray out;
    out.reserve(text.size() + 2);
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    // As QSettings does: every character that is not escaped goes through one UTF-8 encoder,
    // which holds half of a surrogate pair until the next such character (so a lone half comes
    // out as U+FFFD, or not at all at the end).
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qc : std::as_const(text)) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // A hexadecimal or octal escape would swallow a digit that follows it.
        if (escapeNextIfHexDigit && c < 0x80 && isHexDigit(char(c))) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case '\0':
            out += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHexDigit = true;
            } else {
                out += toUtf8(QStringView(&qc, 1));
            }
        }
    }
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' ')) {
        out.prepend('"');
        out.append('"');
    }
    return out;
}

// QSettings reads a text that begins with one of these, and ends with ")", as a value of
// another type.
bool isTypedValue(const QString &text)
{
    if (!text.endsWith(QLatin1Char(')')))
        return false;
    static const char *const forms[] = {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(",
                                        "@Size(",      "@Point(",   "@Invalid("};
    return std::any_of(std::begin(forms), std::end(forms), [&](const char *form) {
        return text.startsWith(QLatin1String(form));
    });
}

} // namespace

QString PosIniDocument::normalizedKey(const QString &key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

std::optional<PosIniDocument> PosIniDocument::parse(QByteArray text)
{
    PosIniDocument document(std::move(text));
    if (!document.scan())
        return std::nullopt;
    return document;
}

bool PosIniDocument::scan()
{
    m_entries.clear();
    m_sections.clear();
    qsizetype pos = m_text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    Section current;
    current.insertAt = pos;
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
    while (nextLine(m_text, pos, start, length, equals)) {
        if (m_text.at(start) == '[') {
            m_sections.append(current);
            const qsizetype close = m_text.indexOf(']', start);
            if (close < 0 || close >= start + length)
                return false;
            const QByteArray name = m_text.mid(start + 1, close - start - 1).trimmed();
            current = Section();
            current.hasHeader = true;
            current.insertAt = pastLineBreak(m_text, start + length);
            if (!sameIgnoringCase(name, "general")) {
                current.prefix = sameIgnoringCase(name, "%general")
                    ? QString::fromLatin1(name.mid(1))
                    : unescapeKey(name);
                current.prefix += QLatin1Char('/');
            }
            continue;
        }
        if (equals < 0)
            return false;
        Entry entry;
        entry.key = current.prefix + unescapeKey(m_text.mid(start, equals - start).trimmed());
        entry.start = start;
        entry.end = start + length;
        entry.valueStart = equals + 1;
        m_entries.append(entry);
        current.insertAt = pastLineBreak(m_text, entry.end);
        current.hasEntries = true;
    }
    m_sections.append(current);
    return true;
}

std::optional<QString> PosIniDocument::text(const QString &key) const
{
    const QString wanted = normalizedKey(key);
    // A key written twice holds what was written last.
    const auto found = std::find_if(m_entries.crbegin(), m_entries.crend(),
                                    [&](const Entry &entry) { return entry.key == wanted; });
    if (found == m_entries.crend())
        return std::nullopt;
    const DecodedValue value
        = decodeValue(m_text.mid(found->valueStart, found->end - found->valueStart));
    if (value.isList)
        return std::nullopt;
    if (value.text.startsWith(QLatin1Char('@'))) {
        // A text holding a NUL character is written as "@String(...)".
        if (value.text.startsWith(QLatin1String("@String(")) && value.text.endsWith(QLatin1Char(')')))
            return value.text.sliced(8, value.text.size() - 9);
        if (isTypedValue(value.text))
            return std::nullopt;
        if (value.text.startsWith(QLatin1String("@@")))
            return value.text.sliced(1);
    }
    return value.text;
}

void PosIniDocument::splice(qsizetype from, qsizetype to, const QByteArray &with)
{
    m_text.replace(from, to - from, with);
}

QHash<QString, QByteArray> PosIniDocument::rawValues() const
{
    QHash<QString, QByteArray> values;
    for (const Entry &entry : m_entries)
        values.insert(entry.key, m_text.mid(entry.valueStart, entry.end - entry.valueStart));
    return values;
}

bool PosIniDocument::keepEditIf(QByteArray before, const QHash<QString, QByteArray> &expected)
{
    if (scan() && rawValues() == expected)
        return true;
    m_text = std::move(before);
    scan();
    return false;
}

bool PosIniDocument::setText(const QString &key, const QString &value)
{
    const QString name = normalizedKey(key);
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    const QString section = slash < 0 ? QString() : name.left(slash);
    const QByteArray escaped = escapeValue(value);
    QHash<QString, QByteArray> expected = rawValues();
    expected.insert(name, escaped);
    const QByteArray before = m_text;

    QList<Entry> held;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.key == name)
            held.append(entry);
    }
    if (!held.isEmpty()) {
        // The first line takes the new value in place, its key as it was written (a key of
        // another writer may spell "/" as "%2F" in any section); later ones of the same key go.
        for (qsizetype i = held.size() - 1; i > 0; --i)
            splice(held.at(i).start, held.at(i).end, QByteArray());
        splice(held.first().valueStart, held.first().end, escaped);
        return keepEditIf(before, expected);
    }

    const QByteArray line = escapeKey(slash < 0 ? name : name.mid(slash + 1)) + '=' + escaped;
    const QString prefix = section.isEmpty() ? QString() : section + QLatin1Char('/');
    const auto home = std::find_if(m_sections.cbegin(), m_sections.cend(), [&](const Section &s) {
        return s.prefix == prefix && (s.hasHeader || s.hasEntries);
    });
    if (home != m_sections.cend()) {
        const qsizetype at = home->insertAt;
        const bool afterBreak
            = at == 0 || m_text.at(at - 1) == '\n' || m_text.at(at - 1) == '\r';
        splice(at, at, (afterBreak ? QByteArray() : QByteArray("\n")) + line + '\n');
    } else if (section.isEmpty()) {
        // Keys without a section come first, under the header QSettings gives them.
        const qsizetype at = m_text.startsWith("\xef\xbb\xbf") ? 3 : 0;
        const bool more = at < m_text.size();
        splice(at, at, "[General]\n" + line + '\n' + (more ? "\n" : ""));
    } else {
        QByteArray header = escapeKey(section);
        if (sameIgnoringCase(header, "general"))
            header.prepend('%');
        QByteArray added;
        if (!m_text.isEmpty())
            added = (m_text.endsWith('\n') || m_text.endsWith('\r')) ? "\n" : "\n\n";
        added += '[' + header + "]\n" + line + '\n';
        m_text += added;
    }
    // Text appended behind a quote that is never closed would belong to that quote.
    return keepEditIf(before, expected);
}

bool PosIniDocument::remove(const QString &key)
{
    const QString name = normalizedKey(key);
    QHash<QString, QByteArray> expected = rawValues();
    if (!expected.remove(name))
        return true;
    const QByteArray before = m_text;
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        const Entry &entry = m_entries.at(i);
        if (entry.key != name)
            continue;
        // The line break goes too when nothing but blanks follows the key on its line.
        qsizetype end = entry.end;
        while (end < m_text.size() && (m_text.at(end) == ' ' || m_text.at(end) == '\t'))
            ++end;
        if (end == m_text.size() || m_text.at(end) == '\n' || m_text.at(end) == '\r')
            end = pastLineBreak(m_text, end);
        else
            end = entry.end;
        splice(entry.start, end, QByteArray());
    }
    return keepEditIf(before, expected);
}

} // namespace quorvale
