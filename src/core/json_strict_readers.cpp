/*
 * Reads the members of a JSON object against an expected type and throws a TypeError naming the
 * exact place when a present value does not fit. The typed readers go through present, which folds
 * a missing key and null into "absent", and then through fail on a mismatch. The flag readers are
 * the exception: they look at the raw value and never throw. Paths are chains of parent pointers,
 * turned into text only when an error is raised.
 */
#include "core/json_strict_readers.h"

#include <QStringList>

#include <cmath>

namespace quorvale::json {

QString Path::toString() const
{
    QStringList parts;
    // Walks from the leaf up to the root, so each part is put in front. A node with neither key
    // nor index, such as a default root, adds nothing.
    for (const Path *node = this; node; node = node->m_parent) {
        if (node->m_key)
            parts.prepend(QString::fromLatin1(node->m_key));
        else if (node->m_index >= 0)
            parts.prepend(QStringLiteral("[%1]").arg(node->m_index));
    }
    QString out;
    for (const QString &part : parts) {
        // A dot goes before a key but not before an index: the parts "items", "[2]" and "name"
        // join as "items[2].name".
        if (!out.isEmpty() && !part.startsWith(u'['))
            out += u'.';
        out += part;
    }
    return out.isEmpty() ? QStringLiteral("(answer)") : out;
}

TypeError::TypeError(const QString &path, const QString &expected)
    : std::runtime_error(
        QStringLiteral("Unexpected value at %1: expected %2").arg(path, expected).toStdString())
    , m_path(path)
    , m_expected(expected)
{
}

std::optional<qint64> truncatedInteger(double number)
{
    const double truncated = std::trunc(number);
    // Converting a double outside the 64-bit range is undefined behaviour: refuse it.
    if (!std::isfinite(truncated) || truncated < -9223372036854775808.0
        || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

QJsonValue StrictObject::value(const char *key) const
{
    return m_object.value(QLatin1String(key));
}

bool StrictObject::has(const char *key) const
{
    return present(key).has_value();
}

std::optional<QJsonValue> StrictObject::present(const char *key) const
{
    QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

void StrictObject::fail(const char *key, const char *expected) const
{
    // The temporary Path points at m_path and lives until the end of this expression, long enough
    // for toString to walk the chain.
    throw TypeError(Path(m_path, key).toString(), QString::fromLatin1(expected));
}

std::optional<qint64> StrictObject::integer(const char *key) const
{
    const std::optional<double> v = number(key);
    if (!v)
        return std::nullopt;
    // A fraction is cut off, so 2.9 gives 2 and -2.9 gives -2, while 1e19 lies beyond 64 bits and
    // fails.
    const std::optional<qint64> out = truncatedInteger(*v);
    if (!out)
        fail(key, "a number in the 64-bit range");
    return out;
}

qint64 StrictObject::integer(const char *key, qint64 fallback) const
{
    // The fallback covers only a missing key or null; a value of the wrong kind still throws.
    return integer(key).value_or(fallback);
}

std::optional<double> StrictObject::number(const char *key) const
{
    const std::optional<QJsonValue> v = present(key);
    if (v && !v->isDouble())
        fail(key, "a number");
    return v ? std::optional<double>(v->toDouble()) : std::nullopt;
}

std::optional<QString> StrictObject::text(const char *key) const
{
    const std::optional<QJsonValue> v = present(key);
    if (v && !v->isString())
        fail(key, "a text");
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

QString StrictObject::text(const char *key, const QString &fallback) const
{
    std::optional<QString> out = text(key);
    return out ? *out : fallback;
}

bool StrictObject::isTrue(const char *key) const
{
    const QJsonValue v = value(key);
    // The text "true" and the number 1 are not booleans, so for them both isTrue and isFalse
    // answer false.
    return v.isBool() && v.toBool();
}

bool StrictObject::isFalse(const char *key) const
{
    const QJsonValue v = value(key);
    return v.isBool() && !v.toBool();
}

QJsonArray StrictObject::list(const char *key) const
{
    const std::optional<QJsonValue> v = present(key);
    if (v && !v->isArray())
        fail(key, "a list");
    return v ? v->toArray() : QJsonArray();
}

std::optional<StrictObject> StrictObject::child(const char *key) const
{
    const std::optional<QJsonValue> v = present(key);
    if (v && !v->isObject())
        fail(key, "an object");
    if (!v)
        return std::nullopt;
    // The new path holds pointers to this reader's m_path and to the key's characters, so both
    // must stay alive while the child is in use.
    return StrictObject(v->toObject(), Path(m_path, key));
}

} // namespace quorvale::json
