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

constexpr int maxNesting = 512;

class PayloadJsonParser
{
public:
    explicit PayloadJsonParser(QStringView text) : m_text(text) { }

    // The top level must be an object; its members are noted with their value spans.
    std::optional<QList<PrintPayloadJsonMember>> parseObjectMembers()
    {
        skipSpace();
        if (peek() != u'{')
            return std::nullopt;
        QList<PrintPayloadJsonMember> members;
        const bool parsed = parseSequence(u'}', [&] {
            skipSpace();
            PrintPayloadJsonMember member;
            if (peek() != u'"' || !parseString(member.key))
                return false;
            skipSpace();
            if (peek() != u':')
                return false;
            ++m_pos;
            skipSpace();
            member.valueStart = m_pos;
            QCborValue value;
            if (!parseValue(value, 1))
                return false;
            member.valueLength = m_pos - member.valueStart;
            members.append(std::move(member));
            return true;
        });
        skipSpace();
        if (!parsed || m_pos != m_text.size())
            return std::nullopt;
        return members;
    }

    std::optional<QCborValue> parseDocument()
    {
        QCborValue value;
        if (!parseValue(value, 0))
            return std::nullopt;
        skipSpace();
        if (m_pos != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char16_t peek() const { return atEnd() ? u'\0' : m_text[m_pos].unicode(); }

    void skipSpace()
    {
        while (!atEnd()) {
            const char16_t c = peek();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    bool consumeWord(QLatin1StringView word)
    {
        if (!m_text.sliced(m_pos).startsWith(word))
            return false;
        m_pos += word.size();
        return true;
    }

    bool parseValue(QCborValue &out, int depth)
    {
        skipSpace();
        switch (peek()) {
        case u'{':
            return parseObject(out, depth + 1);
        case u'[':
            return parseArray(out, depth + 1);
        case u'"': {
            QString text;
            if (!parseString(text))
                return false;
            out = QCborValue(text);
            return true;
        }
        case u't':
            out = QCborValue(true);
            return consumeWord(QLatin1StringView("true"));
        case u'f':
            out = QCborValue(false);
            return consumeWord(QLatin1StringView("false"));
        case u'n':
            out = QCborValue(nullptr);
            return consumeWord(QLatin1StringView("null"));
        default:
            return parseNumber(out);
        }
    }

    // The elements of an object or a list between its brackets, separated by commas.
    template<typename ParseElement>
    bool parseSequence(char16_t close, ParseElement &&parseElement)
    {
        ++m_pos; // opening bracket
        skipSpace();
        if (peek() == close) {
            ++m_pos;
            return true;
        }
        for (;;) {
            if (!parseElement())
                return false;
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

    bool parseObject(QCborValue &out, int depth)
    {
        if (depth > maxNesting)
            return false;
        QCborMap map;
        const bool parsed = parseSequence(u'}', [&] {
            skipSpace();
            QString key;
            if (peek() != u'"' || !parseString(key))
                return false;
            skipSpace();
            if (peek() != u':')
                return false;
            ++m_pos;
            QCborValue value;
            if (!parseValue(value, depth))
                return false;
            map.insert(key, value);
            return true;
        });
        out = map;
        return parsed;
    }

    bool parseArray(QCborValue &out, int depth)
    {
        if (depth > maxNesting)
            return false;
        QCborArray array;
        const bool parsed = parseSequence(u']', [&] {
            QCborValue value;
            if (!parseValue(value, depth))
                return false;
            array.append(value);
            return true;
        });
        out = array;
        return parsed;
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

    bool parseString(QString &out)
    {
        ++m_pos; // opening quote
        qsizetype runStart = m_pos;
        while (!atEnd()) {
            const char16_t c = peek();
            if (c == u'"') {
                out += m_text.sliced(runStart, m_pos - runStart);
                ++m_pos;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                ++m_pos;
                continue;
            }
            out += m_text.sliced(runStart, m_pos - runStart);
            ++m_pos; // backslash
            if (atEnd())
                return false;
            const char16_t escape = peek();
            ++m_pos;
            switch (escape) {
            case u'"':
            case u'\\':
            case u'/':
                out += QChar(escape);
                break;
            case u'b':
                out += QChar(u'\b');
                break;
            case u'f':
                out += QChar(u'\f');
                break;
            case u'n':
                out += QChar(u'\n');
                break;
            case u'r':
                out += QChar(u'\r');
                break;
            case u't':
                out += QChar(u'\t');
                break;
            case u'u': {
                if (m_text.size() - m_pos < 4)
                    return false;
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigit(m_text[m_pos + i].unicode());
                    if (digit < 0)
                        return false;
                    unit = unit * 16 + digit;
                }
                m_pos += 4;
                // Surrogates are kept unit by unit; a lone one stays a character of its own.
                out += QChar(char16_t(unit));
                break;
            }
            default:
                return false;
            }
            runStart = m_pos;
        }
        return false;
    }

    bool skipDigits()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9')
            ++m_pos;
        return m_pos > start;
    }

    bool parseNumber(QCborValue &out)
    {
        const qsizetype start = m_pos;
        if (peek() == u'-')
            ++m_pos;
        if (peek() == u'0')
            ++m_pos;
        else if (!skipDigits())
            return false;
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
        const QStringView literal = m_text.sliced(start, m_pos - start);
        if (!real) {
            bool fits = false;
            const qint64 integer = literal.toLongLong(&fits, 10);
            if (fits) {
                out = QCborValue(integer);
                return true;
            }
        }
        // An overflow gives an infinity and an underflow 0, which is what the number means.
        bool ok = false;
        out = QCborValue(QLocale::c().toDouble(literal, &ok));
        return true;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<QCborValue> parsePrintPayloadJson(QStringView text)
{
    return PayloadJsonParser(text).parseDocument();
}

std::optional<QList<PrintPayloadJsonMember>> printPayloadJsonMembers(QStringView text)
{
    return PayloadJsonParser(text).parseObjectMembers();
}

std::optional<QStringView> printPayloadJsonMemberText(QStringView text, const QString &key)
{
    const auto members = printPayloadJsonMembers(text);
    if (!members)
        return std::nullopt;
    for (auto it = members->crbegin(); it != members->crend(); ++it) {
        if (it->key == key)
            return text.sliced(it->valueStart, it->valueLength);
    }
    return std::nullopt;
}

QString printPayloadJsonText(const QJsonValue &value)
{
    // Qt writes documents only: the value is written as the one element of a list.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.sliced(1, list.size() - 2));
}

std::optional<QString> withPrintPayloadJsonMembers(
    QStringView text, const QList<std::pair<QString, QString>> &members)
{
    const auto written = printPayloadJsonMembers(text);
    if (!written)
        return std::nullopt;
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
            out += text.sliced(copied, member.valueStart - copied);
            out += *value;
            copied = member.valueStart + member.valueLength;
        }
    }
    // The rest up to the closing brace; new members go in front of it.
    const qsizetype close = text.lastIndexOf(u'}');
    out += text.sliced(copied, close - copied);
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
        out += printPayloadJsonText(member.first) + QLatin1Char(':') + member.second;
    }
    out += text.sliced(close);
    return out;
}

QString printPayloadNumberText(const QCborValue &number)
{
    if (number.isInteger())
        return QString::number(number.toInteger());
    const double value = number.toDouble();
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
        // "1e+21", "1.5e-7": Qt writes at least two exponent digits; drop the padding zero.
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        const qsizetype sign = text.indexOf(QLatin1Char('e')) + 2;
        while (text.size() > sign + 1 && text[sign] == QLatin1Char('0'))
            text.remove(sign, 1);
        return text;
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

} // namespace quorvale
