#pragma once

#include <QCborValue>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace quorvale {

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

} // namespace quorvale
