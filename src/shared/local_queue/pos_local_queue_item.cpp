/*
 * Converts queue rows between their in-memory and stored forms, and holds the table's schema as
 * text. Going in, the present fields of a companion become pairs of column name and stored value;
 * coming out, map() turns a result row into an item. Both directions find a column by its position
 * in columns(), so that list, the position numbers used here and createStatement() have to change
 * together. Times enter and leave the table as whole seconds, while toString() and toJson() each
 * give them a form of their own.
 */
#include "shared/local_queue/pos_local_queue_item.h"

#include <QHashFunctions>
#include <QVariant>

#include <stdexcept>

namespace quorvale {

namespace {

// Converting to UTC first makes the text independent of the zone the time carries. This ISO form
// leaves out milliseconds.
QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QStringLiteral("null");
}

// Milliseconds here, unlike the seconds in the table: a stored 1700000000 comes out as
// 1700000000000. An invalid time gives 0, which a reader cannot tell from the epoch itself.
qint64 jsonTime(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

} // namespace

qint64 posLocalQueueSeconds(const QDateTime &time)
{
    // Without this check an invalid time would still yield a number and be stored like a real
    // moment.
    if (!time.isValid())
        throw std::invalid_argument("A queue time must be a valid date and time.");
    return time.toUTC().toSecsSinceEpoch();
}

QDateTime posLocalQueueTime(qint64 seconds)
{
    // Fixed to UTC, so the result does not depend on the machine's time zone: 0 gives
    // 1970-01-01T00:00:00Z.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QString POSLocalQueueItem::toString() const
{
    // Built by joining rather than arg(): field values may themselves hold "%1".
    const QStringList fields = {
        QStringLiteral("id: ") + QString::number(id),
        QStringLiteral("queueType: ") + queueType,
        QStringLiteral("status: ") + status,
        QStringLiteral("dedupeKey: ") + dedupeKey,
        QStringLiteral("entityType: ") + entityType,
        QStringLiteral("entityId: ") + entityId,
        QStringLiteral("eventId: ") + QString::number(eventId),
        QStringLiteral("payloadJson: ") + payloadJson,
        QStringLiteral("priority: ") + QString::number(priority),
        QStringLiteral("attempts: ") + QString::number(attempts),
        QStringLiteral("lastError: ") + lastError,
        QStringLiteral("availableAt: ") + timeText(availableAt),
        QStringLiteral("createdAt: ") + timeText(createdAt),
        QStringLiteral("updatedAt: ") + timeText(updatedAt),
    };
    return QStringLiteral("POSLocalQueueItem(") + fields.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

QJsonObject POSLocalQueueItem::toJson() const
{
    // The keys are the field names, not the table's column names, and payloadJson goes in as a
    // string, not as nested JSON.
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("queueType"), queueType },
        { QStringLiteral("status"), status },
        { QStringLiteral("dedupeKey"), dedupeKey },
        { QStringLiteral("entityType"), entityType },
        { QStringLiteral("entityId"), entityId },
        { QStringLiteral("eventId"), eventId },
        { QStringLiteral("payloadJson"), payloadJson },
        { QStringLiteral("priority"), priority },
        { QStringLiteral("attempts"), attempts },
        { QStringLiteral("lastError"), lastError },
        { QStringLiteral("availableAt"), jsonTime(availableAt) },
        { QStringLiteral("createdAt"), jsonTime(createdAt) },
        { QStringLiteral("updatedAt"), jsonTime(updatedAt) },
    };
}

// Takes in the same fourteen fields as the defaulted operator==, so equal items hash alike. An
// item must not change while it is a key in a hash container, or lookups will miss it.
size_t qHash(const POSLocalQueueItem &item, size_t seed)
{
    return qHashMulti(seed, item.id, item.queueType, item.status, item.dedupeKey, item.entityType,
        item.entityId, item.eventId, item.payloadJson, item.priority, item.attempts, item.lastError,
        item.availableAt, item.createdAt, item.updatedAt);
}

QList<std::pair<QString, QVariant>> POSLocalQueueItemsCompanion::presentColumns() const
{
    const QStringList &names = POSLocalQueueItemsTable::columns();
    QList<std::pair<QString, QVariant>> out;
    // An absent optional adds nothing, while one holding 0 or an empty string is written as that
    // value.
    auto addInt = [&](int column, const std::optional<qint64> &value) {
        if (value)
            out.append({ names.at(column), QVariant(*value) });
    };
    auto addText = [&](int column, const std::optional<QString> &value) {
        if (value)
            out.append({ names.at(column), QVariant(*value) });
    };
    // A time that is present but invalid throws out of the whole call, so the caller never gets a
    // partial list.
    auto addTime = [&](int column, const std::optional<QDateTime> &value) {
        if (value)
            out.append({ names.at(column), QVariant(posLocalQueueSeconds(*value)) });
    };
    // The numbers are positions in columns(). A wrong number within range would put the value
    // under another column's name without any error.
    addInt(0, id);
    addText(1, queueType);
    addText(2, status);
    addText(3, dedupeKey);
    addText(4, entityType);
    addText(5, entityId);
    addInt(6, eventId);
    addText(7, payloadJson);
    addInt(8, priority);
    addInt(9, attempts);
    addText(10, lastError);
    addTime(11, availableAt);
    addTime(12, createdAt);
    addTime(13, updatedAt);
    return out;
}

// Checks the five columns that createStatement() declares without a default; id is left out
// because the database assigns it. Only presence counts, so an empty string passes. With just
// queueType and dedupeKey set, the result is available_at, created_at, updated_at.
QStringList POSLocalQueueItemsCompanion::missingForInsert() const
{
    const QStringList &names = POSLocalQueueItemsTable::columns();
    QStringList missing;
    if (!queueType)
        missing.append(names.at(1));
    if (!dedupeKey)
        missing.append(names.at(3));
    if (!availableAt)
        missing.append(names.at(11));
    if (!createdAt)
        missing.append(names.at(12));
    if (!updatedAt)
        missing.append(names.at(13));
    return missing;
}

QString POSLocalQueueItemsTable::tableName()
{
    return QStringLiteral("pos_local_queue_items");
}

const QStringList &POSLocalQueueItemsTable::columns()
{
    // Built once on first use, which is why a reference can be returned. A name inserted in the
    // middle shifts each later position, so new names are simplest to add at the end.
    static const QStringList names = {
        QStringLiteral("id"),
        QStringLiteral("queue_type"),
        QStringLiteral("status"),
        QStringLiteral("dedupe_key"),
        QStringLiteral("entity_type"),
        QStringLiteral("entity_id"),
        QStringLiteral("event_id"),
        QStringLiteral("payload_json"),
        QStringLiteral("priority"),
        QStringLiteral("attempts"),
        QStringLiteral("last_error"),
        QStringLiteral("available_at"),
        QStringLiteral("created_at"),
        QStringLiteral("updated_at"),
    };
    return names;
}

QString POSLocalQueueItemsTable::primaryKey()
{
    return QStringLiteral("id");
}

// IF NOT EXISTS leaves a table already in the file as it is, so an edit to this text reaches new
// files only.
QString POSLocalQueueItemsTable::createStatement()
{
    // The file outlives builds: names, types and defaults here never change.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"pos_local_queue_items\" ("
                          "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                          "\"queue_type\" TEXT NOT NULL, "
                          "\"status\" TEXT NOT NULL DEFAULT 'pending', "
                          "\"dedupe_key\" TEXT NOT NULL, "
                          "\"entity_type\" TEXT NOT NULL DEFAULT '', "
                          "\"entity_id\" TEXT NOT NULL DEFAULT '', "
                          "\"event_id\" INTEGER NOT NULL DEFAULT 0, "
                          "\"payload_json\" TEXT NOT NULL DEFAULT '{}', "
                          "\"priority\" INTEGER NOT NULL DEFAULT 0, "
                          "\"attempts\" INTEGER NOT NULL DEFAULT 0, "
                          "\"last_error\" TEXT NOT NULL DEFAULT '', "
                          "\"available_at\" INTEGER NOT NULL, "
                          "\"created_at\" INTEGER NOT NULL, "
                          "\"updated_at\" INTEGER NOT NULL)");
}

POSLocalQueueItem POSLocalQueueItemsTable::map(const QSqlRecord &row, const QString &prefix)
{
    const QStringList &names = columns();
    // Looks a column up by name, so the order of the select does not matter: prefix "q_" and
    // position 0 read "q_id". A name the row lacks gives an invalid variant, which the conversions
    // below turn into 0 or an empty string.
    auto value = [&](int column) { return row.value(prefix + names.at(column)); };
    POSLocalQueueItem item;
    item.id = value(0).toLongLong();
    item.queueType = value(1).toString();
    item.status = value(2).toString();
    item.dedupeKey = value(3).toString();
    item.entityType = value(4).toString();
    item.entityId = value(5).toString();
    item.eventId = value(6).toLongLong();
    item.payloadJson = value(7).toString();
    item.priority = value(8).toLongLong();
    item.attempts = value(9).toLongLong();
    item.lastError = value(10).toString();
    // The reverse of the conversion in presentColumns(). A NULL or absent column reads as 0 and so
    // becomes the epoch, not an invalid time.
    item.availableAt = posLocalQueueTime(value(11).toLongLong());
    item.createdAt = posLocalQueueTime(value(12).toLongLong());
    item.updatedAt = posLocalQueueTime(value(13).toLongLong());
    return item;
}

} // namespace quorvale
