#include "core/json_readers.h"

#include <cmath>

namespace quorvale::json {

std::optional<qint64> intValue(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // Converting a double outside the 64-bit range is undefined behaviour: refuse it.
        if (!std::isfinite(number) || number < -9223372036854775808.0
            || number >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return parsed;
    }
    return std::nullopt;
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

} // namespace quorvale::json
