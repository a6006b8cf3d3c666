/*
 * Turns loosely typed JSON values into Qt types without ever reporting an error: the typed readers
 * answer with an empty optional or container, and text answers with the caller's fallback. The
 * readers build on one another, so numberIntValue shares the range check of intValue, and
 * stringList shares the trimming and blank test of stringValue.
 */
#include "core/json_readers.h"

#include <QJsonDocument>

#include <cmath>

namespace quorvale::json {

std::optional<qint64> intValue(const QJsonValue &value)
{
    if (value.isDouble()) {
        // Truncation goes toward zero: 12.9 gives 12 and -12.9 gives -12. The upper bound below is
        // exclusive because 2^63 is exact as a double, while the largest qint64, 2^63 - 1, is not.
        const double number = std::trunc(value.toDouble());
        // Converting a double outside the 64-bit range is undefined behaviour: refuse it.
        if (!std::isfinite(number) || number < -9223372036854775808.0
            || number >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.isString()) {
        bool ok = false;
        // The text must spell a whole number: " 12 " gives 12, but "12.9" gives nothing, unlike
        // the JSON number 12.9.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

std::optional<qint64> numberIntValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return intValue(value);
}

std::optional<QString> stringValue(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QStringList stringList(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    for (const QJsonValue &element : value.toArray()) {
        if (auto text = stringValue(element))
            out.append(*text);
    }
    return out;
}

QJsonObject objectValue(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject{};
}

QList<QJsonObject> objectList(const QJsonValue &value)
{
    QList<QJsonObject> out;
    // For a value that is not an array, toArray gives an empty one, so the loop does not run.
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            out.append(element.toObject());
    }
    return out;
}

} // namespace quorvale::json

namespace quorvale::json {

QString text(const QJsonValue &value, const QString &fallback)
{
    QString out;
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return fallback;
    case QJsonValue::String:
        out = value.toString();
        break;
    case QJsonValue::Bool:
        out = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Below 9.0e15 a double still holds each integer exactly, so 5.0 prints as "5" with no
        // exponent. Other numbers get 17 significant digits, enough to read the same double back,
        // which makes 0.1 print as "0.10000000000000001".
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15)
            out = QString::number(static_cast<qint64>(number));
        else
            out = QString::number(number, 'g', 17);
        break;
    }
    case QJsonValue::Array:
        out = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        break;
    case QJsonValue::Object:
        out = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        break;
    }
    out = out.trimmed();
    // An empty list or object does not count as empty here, since its text is "[]" or "{}". The
    // fallback is returned as given, not trimmed.
    return out.isEmpty() ? fallback : out;
}

} // namespace quorvale::json
