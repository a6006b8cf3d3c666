#pragma once

#include <QCborValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace quorvale {

// Parses print payload JSON into CBOR values. QJsonDocument stores 2 and 2.0 alike, but a
// printed number keeps its written kind: an integer literal that fits in 64 bits becomes a CBOR
// integer, every other number (a fraction, an exponent, a huge integer) a CBOR double. Nothing
// when the text is not one well-formed JSON value; nesting deeper than 512 levels counts as not
// well-formed. A repeated object key keeps its last value.
std::optional<QCborValue> parsePrintPayloadJson(QStringView text);

// A parsed number as decimal text: an integer as its digits, a real number with its fraction
// ("2.0", "0.5"), very large or very small ones with an exponent ("1e+21").
QString printPayloadNumberText(const QCborValue &number);

} // namespace quorvale
