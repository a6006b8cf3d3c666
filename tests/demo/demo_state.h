#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace quorvale::test {

// Lists of ids and values by id, as the demo's file keeps an area's state.
inline QJsonArray demoIdsJson(const QList<qint64> &ids)
{
    QJsonArray out;
    for (const qint64 id : ids)
        out.append(id);
    return out;
}

inline QList<qint64> demoIdsOf(const QJsonValue &value)
{
    QList<qint64> out;
    for (const QJsonValue &id : value.toArray())
        out.append(id.toInteger());
    return out;
}

template <class Value> QJsonObject demoById(const QHash<qint64, Value> &values)
{
    QJsonObject out;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        out.insert(QString::number(it.key()), it.value());
    return out;
}

} // namespace quorvale::test
