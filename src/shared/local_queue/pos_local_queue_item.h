#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace quorvale {

// Times are stored as whole seconds since the epoch; fractions are dropped on the way in, so
// comparison values go through the same conversion. An invalid time is refused.
qint64 posLocalQueueSeconds(const QDateTime &time);
QDateTime posLocalQueueTime(qint64 seconds);

// One row of pos_local_queue_items.
struct POSLocalQueueItem {
    qint64 id = 0;
    QString queueType;
    QString status;
    QString dedupeKey;
    QString entityType;
    QString entityId;
    qint64 eventId = 0;
    QString payloadJson;
    qint64 priority = 0;
    qint64 attempts = 0;
    QString lastError;
    QDateTime availableAt;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const POSLocalQueueItem &) const = default;

    QString toString() const;
    QJsonObject toJson() const;
};

size_t qHash(const POSLocalQueueItem &item, size_t seed = 0);

// A partial row: inserts and updates write only the columns that are present.
struct POSLocalQueueItemsCompanion {
    std::optional<qint64> id;
    std::optional<QString> queueType;
    std::optional<QString> status;
    std::optional<QString> dedupeKey;
    std::optional<QString> entityType;
    std::optional<QString> entityId;
    std::optional<qint64> eventId;
    std::optional<QString> payloadJson;
    std::optional<qint64> priority;
    std::optional<qint64> attempts;
    std::optional<QString> lastError;
    std::optional<QDateTime> availableAt;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // The present columns in column order, with the values as stored.
    QList<std::pair<QString, QVariant>> presentColumns() const;
    // The columns an insert needs but lacks.
    QStringList missingForInsert() const;
};

// The table's description and the mapping of a result row to a record.
struct POSLocalQueueItemsTable {
    static QString tableName();
    static const QStringList &columns();
    static QString primaryKey();
    static QString createStatement();
    // `prefix` is prepended to each column name when the row came from a joined select.
    static POSLocalQueueItem map(const QSqlRecord &row, const QString &prefix = {});
};

} // namespace quorvale
