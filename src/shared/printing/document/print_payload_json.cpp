/*
 * Turns JSON text into a flat list of nodes linked by index, then reads, converts and edits
 * payloads through that list. PrintPayloadJson::parse hands its payload to the parser, which walks
 * the text once with one cursor and fills the payload's nodes and unescaped characters.
 * PrintPayloadJsonValue is a pointer and an index into the result, and toCborValue copies it into
 * a tree that stands alone. The member functions parse their text anew on each call and use the
 * recorded start and end of each value to cut out or replace its written text.
 */
#include "shared/printing/document/print_payload_json.h"

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorvale {

namespace {

// Bounds the recursion between parseValue and parseContainer, and with it that of toCborValue, so
// hostile or broken nesting ends in a refusal instead of an exhausted stack. The 512th open
// bracket is accepted, the 513th is not.
constexpr int maxNesting = 512;

} // namespace

// A recursive descent over the text. Each step starts at m_pos and, on success, leaves it just
// past what it read. A failure leaves the cursor, the nodes and the unescaped characters half
// done, so the payload has to be dropped as a whole, as parse() does.
class PrintPayloadJsonParser
{
public:
    using Kind = PrintPayloadJson::Kind;
    using Node = PrintPayloadJson::Node;

    // The view is copied here, so json.m_text must be set before the parser is made. The nodes are
    // written straight into the payload through a reference.
    explicit PrintPayloadJsonParser(PrintPayloadJson &json)
        : m_json(json), m_text(json.m_text), m_nodes(json.m_nodes)
    {
        // A node per eight characters is about what a ticket's payload holds; a text far
        // larger than a ticket grows the list as it goes instead.
        m_nodes.reserve(size_t(std::min<qsizetype>(m_text.size() / 8 + 4, 4096)));
    }

    bool parseDocument()
    {
        // The outermost value is the first to add a node, so it gets index 0, which root() relies
        // on.
        if (parseValue(0) < 0)
            return false;
        skipSpace();
        // Anything but white space after the value refuses the text, as in "1 2".
        return m_pos == m_text.size();
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // The NUL given at the end matches no character the parser accepts, so callers can compare
    // without a bounds check of their own.
    char16_t peek() const { return atEnd() ? u'\0' : m_text[m_pos].unicode(); }

    void skipSpace()
    {
        const char16_t *units = m_text.utf16();
        while (m_pos < m_text.size()) {
            const char16_t c = units[m_pos];
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    // What follows the word is not looked at: "truex" leaves the cursor on the x, which the
    // enclosing container or parseDocument then refuses.
    bool consumeWord(QLatin1StringView word)
    {
        if (!m_text.sliced(m_pos).startsWith(word))
            return false;
        m_pos += word.size();
        return true;
    }

    // Adding a node may move the whole list, so callers hold on to the index and not to a
    // reference while children are being parsed.
    qint32 addNode(Kind kind, qsizetype start)
    {
        Node node;
        node.kind = kind;
        node.start = start;
        m_nodes.push_back(node);
        return qint32(m_nodes.size() - 1);
    }

    // The index of the value's node, or -1 when it is not well-formed.
    qint32 parseValue(int depth)
    {
        skipSpace();
        // Taken after the white space, so a value's written text starts at its first character.
        const qsizetype start = m_pos;
        bool parsed = false;
        qint32 index = -1;
        switch (peek()) {
        case u'{':
            index = addNode(Kind::object, start);
            parsed = parseContainer(index, u'}', depth + 1);
            break;
        case u'[':
            index = addNode(Kind::array, start);
            parsed = parseContainer(index, u']', depth + 1);
            break;
        case u'"': {
            index = addNode(Kind::string, start);
            PrintPayloadJson::Chars text;
            parsed = parseString(text);
            m_nodes[index].text = text;
            break;
        }
        case u't':
            index = addNode(Kind::trueValue, start);
            parsed = consumeWord(QLatin1StringView("true"));
            break;
        case u'f':
            index = addNode(Kind::falseValue, start);
            parsed = consumeWord(QLatin1StringView("false"));
            break;
        case u'n':
            index = addNode(Kind::null, start);
            parsed = consumeWord(QLatin1StringView("null"));
            break;
        // Everything else is tried as a number, the end of the text included. The null kind is a
        // placeholder that parseNumber replaces when it succeeds.
        default:
            index = addNode(Kind::null, start);
            parsed = parseNumber(m_nodes[index]);
            break;
        }
        if (!parsed)
            return -1;
        // Looked up by index again, because parsing children may have moved the list. The end is
        // one past the value's last character, before any white space that follows.
        m_nodes[index].end = m_pos;
        return index;
    }

    // The elements of an object or a list between its brackets, separated by commas, linked
    // as the container's children.
    bool parseContainer(qint32 container, char16_t close, int depth)
    {
        if (depth > maxNesting)
            return false;
        const bool object = close == u'}';
        ++m_pos; // opening bracket
        skipSpace();
        // An empty container is settled here, so inside the loop an element is required after each
        // comma and "[1,]" fails.
        if (peek() == close) {
            ++m_pos;
            return true;
        }
        qint32 last = -1;
        for (;;) {
            // Stays empty for the elements of a list.
            PrintPayloadJson::Chars key;
            if (object) {
                skipSpace();
                if (peek() != u'"' || !parseString(key))
                    return false;
                skipSpace();
                if (peek() != u':')
                    return false;
                ++m_pos;
            }
            const qint32 element = parseValue(depth);
            if (element < 0)
                return false;
            m_nodes[element].key = key;
            // Siblings need not be neighbours in the list, hence the links. In [[7],8] the outer
            // list is node 0, the inner one 1, the 7 is 2 and the 8 is 3: node 0 has first = 1,
            // and node 1 has next = 3. The last child keeps next = -1, which is where end()
            // stands.
            if (last < 0)
                m_nodes[container].first = element;
            else
                m_nodes[last].next = element;
            last = element;
            skipSpace();
            if (peek() == u',') {
                ++m_pos;
                continue;
            }
            if (peek() != close)
                return false;
            ++m_pos;
            return true;
        }
    }

    static int hexDigit(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // A string without escapes stays where it is written; one with escapes is written out
    // once, unescaped.
    bool parseString(PrintPayloadJson::Chars &out)
    {
        ++m_pos; // opening quote
        const qsizetype first = m_pos;
        const char16_t *units = m_text.utf16();
        const qsizetype size = m_text.size();
        while (m_pos < size) {
            const char16_t c = units[m_pos];
            if (c == u'"') {
                // Offsets instead of a view, without the quotes; the false says they count from
                // the start of the text.
                out = {first, m_pos - first, false};
                ++m_pos;
                return true;
            }
            // JSON allows control characters below U+0020 in a string in escaped form alone.
            if (c < 0x20)
                return false;
            // The cursor stays on the backslash; passing `first` lets the other method copy what
            // was read so far.
            if (c == u'\\')
                return parseEscapedString(first, out);
            ++m_pos;
        }
        return false;
    }

    // Copies the stretches between escapes in one go, each from runStart. For ab\nc it appends
    // "ab", then a line feed, then "c" at the closing quote, giving a length of 4. All strings
    // with escapes share one buffer, which may move as it grows, so the result is an offset into
    // it.
    bool parseEscapedString(qsizetype first, PrintPayloadJson::Chars &out)
    {
        QString &chars = m_json.m_unescaped;
        const qsizetype offset = chars.size();
        qsizetype runStart = first;
        while (!atEnd()) {
            const char16_t c = peek();
            if (c == u'"') {
                chars += m_text.sliced(runStart, m_pos - runStart);
                ++m_pos;
                out = {offset, chars.size() - offset, true};
                return true;
            }
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                ++m_pos;
                continue;
            }
            chars += m_text.sliced(runStart, m_pos - runStart);
            ++m_pos; // backslash
            if (atEnd())
                return false;
            const char16_t escape = peek();
            ++m_pos;
            switch (escape) {
            case u'"':
            case u'\\':
            case u'/':
                chars += QChar(escape);
                break;
            case u'b':
                chars += QChar(u'\b');
                break;
            case u'f':
                chars += QChar(u'\f');
                break;
            case u'n':
                chars += QChar(u'\n');
                break;
            case u'r':
                chars += QChar(u'\r');
                break;
            case u't':
                chars += QChar(u'\t');
                break;
            case u'u': {
                // Checked up front, as the loop below indexes four characters without further
                // tests.
                if (m_text.size() - m_pos < 4)
                    return false;
                // Built digit by digit: 0041 goes 0, 0, 4, 4 * 16 + 1 = 65, the letter A.
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigit(m_text[m_pos + i].unicode());
                    if (digit < 0)
                        return false;
                    unit = unit * 16 + digit;
                }
                m_pos += 4;
                // Surrogates are kept unit by unit; a lone one stays a character of its own.
                chars += QChar(char16_t(unit));
                break;
            }
            default:
                return false;
            }
            runStart = m_pos;
        }
        return false;
    }

    // False when there is no digit at all, which is how "1.", "1e" and a lone "-" are refused.
    bool skipDigits()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9')
            ++m_pos;
        return m_pos > start;
    }

    bool parseNumber(Node &node)
    {
        const qsizetype start = m_pos;
        const bool negative = peek() == u'-';
        if (negative)
            ++m_pos;
        // A leading zero stands alone: in "01" the number ends after the 0, and the caller then
        // refuses the 1 left over.
        if (peek() == u'0')
            ++m_pos;
        else if (!skipDigits())
            return false;
        const qsizetype digitsEnd = m_pos;
        bool real = false;
        if (peek() == u'.') {
            ++m_pos;
            real = true;
            if (!skipDigits())
                return false;
        }
        if (peek() == u'e' || peek() == u'E') {
            ++m_pos;
            real = true;
            if (peek() == u'+' || peek() == u'-')
                ++m_pos;
            if (!skipDigits())
                return false;
        }
        if (!real) {
            // The digits as an integer when it fits in 64 bits (-2^63 included).
            const qsizetype first = start + (negative ? 1 : 0);
            // The negative range reaches one further than the positive one.
            const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
            quint64 magnitude = 0;
            bool fits = true;
            for (qsizetype i = first; i < digitsEnd && fits; ++i) {
                const quint64 digit = m_text[i].unicode() - u'0';
                // Tested before multiplying, so the sum can't pass the limit unnoticed. With
                // 922337203685477580 read and an 8 to come, the positive limit allows
                // 922337203685477579 and the number becomes a double; with a minus sign it allows
                // 922337203685477580 and it fits.
                fits = magnitude <= (limit - digit) / 10;
                magnitude = magnitude * 10 + digit;
            }
            if (fits) {
                node.kind = Kind::integer;
                // Negated while still unsigned, because 2^63 has no positive qint64 to negate.
                node.integer = negative ? qint64(0 - magnitude) : qint64(magnitude);
                return true;
            }
        }
        // An overflow gives an infinity and an underflow 0, which is what the number means.
        bool ok = false;
        node.kind = Kind::real;
        // The C locale reads the point as the decimal sign whatever the user's settings are. The
        // grammar has been checked above, so `ok` isn't consulted.
        node.real = QLocale::c().toDouble(m_text.sliced(start, m_pos - start), &ok);
        return true;
    }

    PrintPayloadJson &m_json;
    QStringView m_text;
    std::vector<Node> &m_nodes;
    // In UTF-16 units; it does not pass the text's size, which sliced(m_pos) needs.
    qsizetype m_pos = 0;
};

// The parser keeps references into the payload, so the payload is built in its final optional
// first and its text set before the parser sees it. Nodes refer to each other and to characters by
// number, so returning the payload by move leaves them valid.
std::optional<PrintPayloadJson> PrintPayloadJson::parse(QStringView text)
{
    std::optional<PrintPayloadJson> json{PrintPayloadJson()};
    json->m_text = text;
    if (!PrintPayloadJsonParser(*json).parseDocument())
        return std::nullopt;
    return json;
}

// The value points at this very object, so it must not be moved or destroyed while values are in
// use.
PrintPayloadJsonValue PrintPayloadJson::root() const
{
    return PrintPayloadJsonValue(this, 0);
}

PrintPayloadJsonValue PrintPayloadJsonValue::value(QStringView key) const
{
    PrintPayloadJsonValue found;
    if (!isMap())
        return found;
    // Walks all members without stopping early, so the last of several equal keys wins: "a" in
    // {"a":1,"a":2} gives 2. Each lookup costs a full walk.
    for (PrintPayloadJsonValue member : *this) {
        if (member.key() == key)
            found = member;
    }
    return found;
}

// Recurses through the children and copies keys and strings, so the result needs neither the
// payload nor its text afterwards.
QCborValue PrintPayloadJsonValue::toCborValue() const
{
    if (isMap()) {
        // A repeated key keeps its first place and its last value.
        QCborMap map;
        for (PrintPayloadJsonValue member : *this)
            map.insert(member.key().toString(), member.toCborValue());
        return map;
    }
    if (isArray()) {
        QCborArray array;
        for (PrintPayloadJsonValue element : *this)
            array.append(element.toCborValue());
        return array;
    }
    if (isString())
        return QCborValue(stringView());
    if (isInteger())
        return QCborValue(toInteger());
    if (isDouble())
        return QCborValue(toDouble());
    if (isBool())
        return QCborValue(toBool());
    // A written null and a value that isn't there stay apart: the first becomes CBOR null, the
    // second CBOR undefined.
    return isNull() ? QCborValue(nullptr) : QCborValue();
}

std::optional<QCborValue> parsePrintPayloadJson(QStringView text)
{
    const auto json = PrintPayloadJson::parse(text);
    if (!json)
        return std::nullopt;
    return json->root().toCborValue();
}

std::optional<QList<PrintPayloadJsonMember>> printPayloadJsonMembers(QStringView text)
{
    const auto json = PrintPayloadJson::parse(text);
    if (!json || !json->root().isMap())
        return std::nullopt;
    QList<PrintPayloadJsonMember> members;
    for (PrintPayloadJsonValue member : json->root()) {
        // The key is given unescaped, while the position counts in the text as written: in {"a":
        // 1} the value starts at 6 with length 1.
        members.append(PrintPayloadJsonMember{member.key().toString(), member.writtenStart(),
                                              member.writtenLength()});
    }
    return members;
}

std::optional<QStringView> printPayloadJsonMemberText(QStringView text, const QString &key)
{
    const auto json = PrintPayloadJson::parse(text);
    if (!json)
        return std::nullopt;
    // A root that isn't an object gives undefined here too, so it needs no test of its own.
    const PrintPayloadJsonValue member = json->root().value(key);
    if (member.isUndefined())
        return std::nullopt;
    // Cut from the caller's text and not from the payload, which ends with this function. A string
    // keeps its quotes and escapes.
    return text.sliced(member.writtenStart(), member.writtenLength());
}

QString printPayloadJsonText(const QJsonValue &value)
{
    // Qt writes documents only: the value is written as the one element of a list.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Takes off the list's brackets: ["a"] has five bytes, and the three from position 1 are "a"
    // with its quotes.
    return QString::fromUtf8(list.sliced(1, list.size() - 2));
}

std::optional<QString> withPrintPayloadJsonMembers(
    QStringView text, const QList<std::pair<QString, QString>> &members)
{
    const auto written = printPayloadJsonMembers(text);
    if (!written)
        return std::nullopt;
    // Points into `members`, so nothing is copied; null means the key keeps its value.
    auto valueFor = [&](const QString &key) -> const QString * {
        for (const auto &[name, value] : members) {
            if (name == key)
                return &value;
        }
        return nullptr;
    };
    QString out;
    qsizetype copied = 0;
    for (const PrintPayloadJsonMember &member : *written) {
        if (const QString *value = valueFor(member.key)) {
            // `copied` is how far the text has been dealt with. Setting b to 5 in {"a":1,"b":2}
            // copies positions 0 to 10, adds the 5 and moves on to 12. Members come in written
            // order, so it moves forward. The new value goes in unchecked and must be JSON text
            // already.
            out += text.sliced(copied, member.valueStart - copied);
            out += *value;
            copied = member.valueStart + member.valueLength;
        }
    }
    // The rest up to the closing brace; new members go in front of it.
    const qsizetype close = text.lastIndexOf(u'}');
    out += text.sliced(copied, close - copied);
    // Says whether a comma can be left out: {} takes its first new member without one.
    bool first = written->isEmpty();
    for (const auto &member : members) {
        const bool present = std::any_of(
            written->cbegin(), written->cend(),
            [&member](const PrintPayloadJsonMember &m) { return m.key == member.first; });
        if (present)
            continue;
        if (!first)
            out += QLatin1Char(',');
        first = false;
        // Writing the key as a JSON value gives it its quotes and escapes.
        out += printPayloadJsonText(member.first) + QLatin1Char(':') + member.second;
    }
    out += text.sliced(close);
    return out;
}

namespace {

QString realNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::fabs(value);
    // Zero is kept out, or it would count as very small; it prints as "0.0" below.
    if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
        // "1e+21", "1.5e-7": Qt writes at least two exponent digits; drop the padding zero.
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        // Points just past the exponent's sign. In "1.5e-07" that is position 5, whose zero is
        // removed to leave "1.5e-7"; the size test in the loop keeps the last digit.
        const qsizetype sign = text.indexOf(QLatin1Char('e')) + 2;
        while (text.size() > sign + 1 && text[sign] == QLatin1Char('0'))
            text.remove(sign, 1);
        return text;
    }
    // The shortest form of 2.0 is "2", so the fraction is put back to tell it from the integer 2.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

} // namespace

QString printPayloadNumberText(const QCborValue &number)
{
    return number.isInteger() ? QString::number(number.toInteger())
                              : realNumberText(number.toDouble());
}

// Goes through the same realNumberText as the CBOR overload, so both print a number alike. A value
// that is no number reads as 0 and prints "0.0".
QString printPayloadNumberText(const PrintPayloadJsonValue &number)
{
    return number.isInteger() ? QString::number(number.toInteger())
                              : realNumberText(number.toDouble());
}

} // namespace quorvale
