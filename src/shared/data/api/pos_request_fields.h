#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <optional>
#include <utility>

namespace quorvale {

// The keys of one request body or query, in the order they are put. Each method names the rule
// that decides whether its key is sent, so an operation reads like the row that describes it.
class PosRequestFields
{
public:
    // Sent whatever the value: empty, zero and null included.
    PosRequestFields &always(const char *key, const QJsonValue &value);
    // Left out for an empty text, list or object.
    PosRequestFields &ifNotEmpty(const char *key, const QString &value);
    PosRequestFields &ifNotEmpty(const char *key, const QJsonArray &value);
    PosRequestFields &ifNotEmpty(const char *key, const QJsonObject &value);
    // Left out for zero or a negative number (or no number at all).
    PosRequestFields &ifPositive(const char *key, qint64 value);
    PosRequestFields &ifPositive(const char *key, const std::optional<qint64> &value);
    // Left out only for zero; negative numbers are sent.
    PosRequestFields &ifNonZero(const char *key, qint64 value);
    // Sent as true when the flag is set, never as false.
    PosRequestFields &ifTrue(const char *key, bool flag);
    // Left out only when the caller passed nothing; an empty text or a zero is sent.
    template <class T> PosRequestFields &ifGiven(const char *key, const std::optional<T> &value)
    {
        if (value)
            always(key, QJsonValue(*value));
        return *this;
    }

    QJsonObject body() const;
    // Every value as text (integers in decimal, true as "true"), percent-encoded so that
    // outside text keeps its meaning whatever characters it holds.
    QUrlQuery query() const;

private:
    QList<std::pair<QString, QJsonValue>> m_fields;
};

// A list of integer ids as a JSON list.
QJsonArray posIdList(const QList<qint64> &ids);

// An id that the service gave as text, checked before it goes into a path or an idempotency
// scope: only letters, digits, "-", "_", "." and "~", at most 128 of them, and not dots alone.
// Anything else fails with PosApiException (status 0) and nothing is sent.
QString posCheckedTextId(const QString &id);

} // namespace quorvale
