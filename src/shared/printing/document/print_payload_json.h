#pragma once

#include <QCborValue>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace quorvale {

class PrintPayloadJsonValue;

// Print payload JSON parsed once and read in place: strings are views into the text wherever
// they hold no escape, so reading a payload copies only what the ticket keeps. Numbers keep
// their written kind: an integer literal that fits in 64 bits is an integer, every other number
// (a fraction, an exponent, a huge integer) a double. Nesting deeper than 512 levels is not
// well-formed. The text must outlive the parsed payload, and the payload its values.
class PrintPayloadJson
{
public:
    // Nothing when the text is not one well-formed JSON value.
    static std::optional<PrintPayloadJson> parse(QStringView text);

    PrintPayloadJsonValue root() const;

private:
    friend class PrintPayloadJsonValue;
    friend class PrintPayloadJsonParser;

    enum class Kind : quint8 { null, falseValue, trueValue, integer, real, string, array, object };

    // Where a string's characters stand: in the text, or (when it held escapes) in m_unescaped.
    struct Chars {
        qsizetype offset = 0;
        qsizetype length = 0;
        bool unescaped = false;
    };

    // Children of an array or object are linked from `first` through `next`; an object's
    // children carry their key.
    struct Node {
        Kind kind = Kind::null;
        qint32 next = -1;
        qint32 first = -1;
        qsizetype start = 0; // the value's written text
        qsizetype end = 0;
        Chars key{};
        Chars text{};
        qint64 integer = 0;
        double real = 0;
    };

    QStringView chars(const Chars &where) const
    {
        return where.unescaped ? QStringView(m_unescaped).sliced(where.offset, where.length)
                               : m_text.sliced(where.offset, where.length);
    }

    QStringView m_text;
    std::vector<Node> m_nodes;
    QString m_unescaped;
};

// One value of a parsed payload, read with the names QCborValue uses so that the payload
// readers serve both. A value that is not there (a missing key, the element of something that
// is not a list) is undefined.
class PrintPayloadJsonValue
{
public:
    PrintPayloadJsonValue() = default;

    bool isUndefined() const { return !m_json; }
    bool isNull() const { return is(PrintPayloadJson::Kind::null); }
    bool isBool() const
    {
        return is(PrintPayloadJson::Kind::falseValue) || is(PrintPayloadJson::Kind::trueValue);
    }
    bool isInteger() const { return is(PrintPayloadJson::Kind::integer); }
    bool isDouble() const { return is(PrintPayloadJson::Kind::real); }
    bool isString() const { return is(PrintPayloadJson::Kind::string); }
    bool isArray() const { return is(PrintPayloadJson::Kind::array); }
    bool isMap() const { return is(PrintPayloadJson::Kind::object); }

    bool toBool() const { return is(PrintPayloadJson::Kind::trueValue); }
    qint64 toInteger() const { return isInteger() ? node().integer : 0; }
    // An integer converted, as QCborValue does.
    double toDouble() const
    {
        return isDouble() ? node().real : isInteger() ? double(node().integer) : 0;
    }
    // The string's characters (empty for anything else); valid as long as the payload.
    QStringView stringView() const
    {
        return isString() ? m_json->chars(node().text) : QStringView();
    }
    QString toString() const { return stringView().toString(); }

    // The value itself when it is an object (a list), undefined otherwise.
    PrintPayloadJsonValue toMap() const { return isMap() ? *this : PrintPayloadJsonValue(); }
    PrintPayloadJsonValue toArray() const { return isArray() ? *this : PrintPayloadJsonValue(); }

    // The value of `key` in an object, the last one when the key repeats.
    PrintPayloadJsonValue value(QStringView key) const;

    // The elements of a list or the member values of an object, in written order.
    class const_iterator
    {
    public:
        PrintPayloadJsonValue operator*() const { return PrintPayloadJsonValue(m_json, m_index); }
        const_iterator &operator++()
        {
            m_index = m_json->m_nodes[m_index].next;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        friend class PrintPayloadJsonValue;
        const_iterator(const PrintPayloadJson *json, qint32 index) : m_json(json), m_index(index)
        {
        }
        const PrintPayloadJson *m_json;
        qint32 m_index;
    };
    const_iterator begin() const
    {
        return const_iterator(m_json, isArray() || isMap() ? node().first : -1);
    }
    const_iterator end() const { return const_iterator(m_json, -1); }
    qsizetype size() const
    {
        qsizetype count = 0;
        for (auto it = begin(); it != end(); ++it)
            ++count;
        return count;
    }

    // The key of a member value (empty for anything else) and the value's written text.
    QStringView key() const { return m_json ? m_json->chars(node().key) : QStringView(); }
    qsizetype writtenStart() const { return m_json ? node().start : 0; }
    qsizetype writtenLength() const { return m_json ? node().end - node().start : 0; }

    QCborValue toCborValue() const;

private:
    friend class PrintPayloadJson;
    PrintPayloadJsonValue(const PrintPayloadJson *json, qint32 index)
        : m_json(json), m_index(index)
    {
    }
    const PrintPayloadJson::Node &node() const { return m_json->m_nodes[m_index]; }
    bool is(PrintPayloadJson::Kind kind) const { return m_json && node().kind == kind; }

    const PrintPayloadJson *m_json = nullptr;
    qint32 m_index = 0;
};

// Parses print payload JSON into CBOR values. QJsonDocument stores 2 and 2.0 alike, but a
// printed number keeps its written kind: an integer literal that fits in 64 bits becomes a CBOR
// integer, every other number (a fraction, an exponent, a huge integer) a CBOR double. Nothing
// when the text is not one well-formed JSON value; nesting deeper than 512 levels counts as not
// well-formed. A repeated object key keeps its last value.
std::optional<QCborValue> parsePrintPayloadJson(QStringView text);

// One member of a JSON object as written: its key, and where its value's text stands.
struct PrintPayloadJsonMember {
    QString key;
    qsizetype valueStart = 0;
    qsizetype valueLength = 0;
};

// The members of `text`, which must be one well-formed JSON object, in written order (a
// repeated key appears each time); nothing otherwise.
std::optional<QList<PrintPayloadJsonMember>> printPayloadJsonMembers(QStringView text);

// The text of the value of `key` in the JSON object `text`, as written (the last one when the
// key repeats); nothing when the key is missing or `text` is not a well-formed object.
std::optional<QStringView> printPayloadJsonMemberText(QStringView text, const QString &key);

// A value written as compact JSON text.
QString printPayloadJsonText(const QJsonValue &value);

// The JSON object `text` with `members` set, each given as its key and its value's JSON text:
// the value of a key the object has is replaced where it stands (every time it is written), a
// key it lacks is added at the end, in the given order. Everything else keeps its text. Nothing
// when `text` is not a well-formed object.
std::optional<QString> withPrintPayloadJsonMembers(
    QStringView text, const QList<std::pair<QString, QString>> &members);

// A parsed number as decimal text: an integer as its digits, a real number with its fraction
// ("2.0", "0.5"), very large or very small ones with an exponent ("1e+21").
QString printPayloadNumberText(const QCborValue &number);
QString printPayloadNumberText(const PrintPayloadJsonValue &number);

} // namespace quorvale
