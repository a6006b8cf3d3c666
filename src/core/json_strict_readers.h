#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <stdexcept>

// Strict readers for answers whose format is a contract: a missing key or null takes the
// caller's default, but a present value of another kind fails the whole answer with a
// `json::TypeError` that names where it sits. Numbers outside the 64-bit range are such an
// error too, never a silent wrap.
namespace quorvale::json {

// Where a value sits in an answer ("items[2].categories[0].name"). Nodes live on the stack of
// the reading code and point at their parent; the text is only built for an error.
class Path
{
public:
    Path() = default;
    // A root that names which answer it is.
    explicit Path(const char *rootName)
        : m_key(rootName)
    {
    }
    Path(const Path &parent, const char *key)
        : m_parent(&parent)
        , m_key(key)
    {
    }
    Path(const Path &parent, qsizetype index)
        : m_parent(&parent)
        , m_index(index)
    {
    }

    QString toString() const;

private:
    const Path *m_parent = nullptr;
    const char *m_key = nullptr;
    qsizetype m_index = -1;
};

class TypeError : public std::runtime_error
{
public:
    TypeError(const QString &path, const QString &expected);
    const QString &path() const { return m_path; }
    const QString &expected() const { return m_expected; }

private:
    QString m_path;
    QString m_expected;
};

// One JSON object read strictly. The reader keeps its path by value; a child's path points at
// its parent's, so a child must not outlive the reader it came from.
class StrictObject
{
public:
    StrictObject(QJsonObject object, const Path &path)
        : m_object(std::move(object))
        , m_path(path)
    {
    }

    const QJsonObject &object() const { return m_object; }
    const Path &path() const { return m_path; }
    // The raw value (undefined when missing).
    QJsonValue value(const char *key) const;
    // Present and not null.
    bool has(const char *key) const;
    // The value when present and not null.
    std::optional<QJsonValue> present(const char *key) const;

    // A number, truncated toward zero.
    std::optional<qint64> integer(const char *key) const;
    qint64 integer(const char *key, qint64 fallback) const;
    std::optional<double> number(const char *key) const;
    // A text as sent (not trimmed).
    std::optional<QString> text(const char *key) const;
    QString text(const char *key, const QString &fallback) const;

    // Flags count only as the JSON values themselves; anything else reads as not set.
    bool isTrue(const char *key) const;
    bool isFalse(const char *key) const;

    // A list, or an empty one when absent.
    QJsonArray list(const char *key) const;
    // An object, or none when absent.
    std::optional<StrictObject> child(const char *key) const;

    // Visits the object elements of a list in order (other elements are skipped); absent
    // lists have none.
    template <class Visit> void forEachObject(const char *key, Visit &&visit) const
    {
        const QJsonArray items = list(key);
        const Path listPath(m_path, key);
        qsizetype index = 0;
        for (const QJsonValue &item : items) {
            if (item.isObject())
                visit(StrictObject(item.toObject(), Path(listPath, index)));
            ++index;
        }
    }

    [[noreturn]] void fail(const char *key, const char *expected) const;

private:
    QJsonObject m_object;
    Path m_path;
};

// The integer of a JSON number, truncated toward zero; none outside the 64-bit range or for a
// value that is not a finite number.
std::optional<qint64> truncatedInteger(double number);

} // namespace quorvale::json
