#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Lenient readers for the service's answers: a wrong type or a missing key reads as "nothing"
// and each caller picks its default.
namespace quorvale::json {

// A number gives its integer part (only when it fits in 64 bits); a text gives the integer it
// spells, surrounding white space allowed; anything else gives nothing.
std::optional<qint64> intValue(const QJsonValue &value);

// The strict sibling of intValue: a JSON number's integer part (only when it fits in 64 bits);
// a text gives nothing, even when it spells a number.
std::optional<qint64> numberIntValue(const QJsonValue &value);

// A text that is not blank, trimmed; anything else gives nothing.
std::optional<QString> stringValue(const QJsonValue &value);

// The text elements of a list, trimmed, blank ones dropped; anything else gives an empty list.
QStringList stringList(const QJsonValue &value);

// A member that is an object, or an empty object.
QJsonObject objectValue(const QJsonValue &value);

// The object elements of a list, in order; anything else gives an empty list.
QList<QJsonObject> objectList(const QJsonValue &value);

} // namespace quorvale::json

namespace quorvale::json {

// Any value but missing or null in its text form (numbers in decimal), trimmed; an empty
// result or a missing/null value gives the fallback.
QString text(const QJsonValue &value, const QString &fallback = {});

} // namespace quorvale::json
