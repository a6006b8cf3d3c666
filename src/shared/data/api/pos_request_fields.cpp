/*
 * Gathers the fields of one request and turns them into a JSON body or a URL query. The adders
 * with a condition either return the object untouched or pass the value on to always(), which does
 * the appending, and returning the object lets calls chain. body() and query() only read the
 * collected list, so they can be called repeatedly. The free functions at the end prepare ids: one
 * as a JSON list, the other as checked text.
 */
#include "shared/data/api/pos_request_fields.h"

#include "shared/data/api/pos_api_exception.h"

#include <QUrl>

#include <algorithm>

namespace quorvale {

PosRequestFields &PosRequestFields::always(const char *key, const QJsonValue &value)
{
    m_fields.append({QString::fromLatin1(key), value});
    return *this;
}

PosRequestFields &PosRequestFields::ifNotEmpty(const char *key, const QString &value)
{
    return value.isEmpty() ? *this : always(key, value);
}

PosRequestFields &PosRequestFields::ifNotEmpty(const char *key, const QJsonArray &value)
{
    return value.isEmpty() ? *this : always(key, value);
}

PosRequestFields &PosRequestFields::ifNotEmpty(const char *key, const QJsonObject &value)
{
    return value.isEmpty() ? *this : always(key, value);
}

PosRequestFields &PosRequestFields::ifPositive(const char *key, qint64 value)
{
    return value > 0 ? always(key, value) : *this;
}

PosRequestFields &PosRequestFields::ifPositive(const char *key, const std::optional<qint64> &value)
{
    return value ? ifPositive(key, *value) : *this;
}

PosRequestFields &PosRequestFields::ifNonZero(const char *key, qint64 value)
{
    return value != 0 ? always(key, value) : *this;
}

PosRequestFields &PosRequestFields::ifTrue(const char *key, bool flag)
{
    return flag ? always(key, true) : *this;
}

QJsonObject PosRequestFields::body() const
{
    QJsonObject out;
    // A key added twice keeps its last value here, as insert() replaces; query() would send both.
    for (const auto &[key, value] : m_fields)
        out.insert(key, value);
    return out;
}

QUrlQuery PosRequestFields::query() const
{
    QUrlQuery out;
    for (const auto &[key, value] : m_fields) {
        // JSON has one number type, so isDouble() holds for integers too. toInteger() keeps all 64
        // bits, where a double would round ids above 2^53. A null ends up as empty text.
        QString text;
        if (value.isBool())
            text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else if (value.isDouble())
            text = QString::number(value.toInteger());
        else
            text = value.toString();
        // QUrlQuery would take "%", "+" and "&" in a value as already encoded or as delimiters.
        out.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                         QString::fromLatin1(QUrl::toPercentEncoding(text)));
    }
    return out;
}

QJsonArray posIdList(const QList<qint64> &ids)
{
    QJsonArray out;
    for (const qint64 id : ids)
        out.append(id);
    return out;
}

QString posCheckedTextId(const QString &id)
{
    // Plain ASCII ranges: isLetterOrNumber() would also let through letters such as "é". What
    // passes needs no percent-encoding in a URL.
    auto isSafe = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
               || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
               || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
               || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('~');
    };
    // "." and ".." would be read as path steps and send the request elsewhere.
    const bool onlyDots =
        std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c == QLatin1Char('.'); });
    // "a.b" passes, while "..", "..." and "a/b" throw.
    if (id.isEmpty() || id.size() > 128 || onlyDots
        || !std::all_of(id.cbegin(), id.cend(), isSafe)) {
        throw PosApiException(0, QStringLiteral("INVALID_ID"),
                              QStringLiteral("The id cannot be sent to the server."));
    }
    return id;
}

} // namespace quorvale
