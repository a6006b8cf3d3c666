/*
 * Builds the review of one submitted addition from an order record. fromOrder() finds the batch by
 * the notice's number, keeps those of its items that can still be reviewed, and hands them to
 * LineTree, which nests sub-items under their parents and sums totals upward. Labels, currency and
 * the batch total are then filled from the notice and the order. A missing, decided or empty batch
 * ends in a RealtimeActionFailure.
 */
#include "features/realtime/domain/pos_item_batch_review.h"

#include "core/json_readers.h"
#include "features/realtime/domain/pos_realtime_events.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

namespace quorvale {

namespace {

using Events = PosRealtimeEvents;

bool isReviewable(const QJsonObject &item)
{
    const QString status = Events::firstString(item, {"status"});
    return status == QLatin1String("pending_acceptance") || status == QLatin1String("active");
}

// The addition's items and which of them sit under which. Each item is placed at most once, so
// an answer whose ids repeat or point at themselves cannot make a line its own descendant.
class LineTree
{
public:
    explicit LineTree(QList<QJsonObject> items) : m_items(std::move(items))
    {
        // All ids are gathered before any item is sorted, because a sub-item may stand ahead of
        // its parent in the list.
        QSet<qint64> ids;
        for (const QJsonObject &item : m_items) {
            if (const qint64 id = Events::firstInt(item, {"id", "order_item_id"}); id != 0)
                ids.insert(id);
        }
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            const qint64 parent = Events::firstInt(m_items.at(i), {"parent_order_item_id"});
            // An item whose parent is not in this list, for example because the parent was
            // filtered out, becomes a top-level line instead of being lost.
            if (parent >= 1 && ids.contains(parent))
                m_children[parent].append(i);
            else
                m_topLevel.append(i);
        }
    }

    // Call once per tree: m_placed is not cleared, so a second call would return an empty list.
    QList<PosItemBatchReviewLine> topLevelLines()
    {
        QList<PosItemBatchReviewLine> lines;
        for (const qsizetype index : std::as_const(m_topLevel)) {
            if (auto line = lineOf(index))
                lines.append(*line);
        }
        return lines;
    }

private:
    std::optional<PosItemBatchReviewLine> lineOf(qsizetype index)
    {
        if (m_placed.contains(index))
            return std::nullopt;
        // Marked before the children are visited. If a top-level item and its child both have id
        // 1, the child finds itself under m_children[1] and is turned away by the check above.
        m_placed.insert(index);
        const QJsonObject &item = m_items.at(index);
        PosItemBatchReviewLine line;
        line.name = Events::firstString(item, {"name"});
        line.quantity = json::text(item.value(QLatin1String("quantity")), QStringLiteral("1"));
        line.optionsText = Events::firstString(item, {"options_text"});
        line.note = Events::firstString(item, {"note"});
        line.comboGroupName = Events::firstString(item, {"combo_group_name"});
        line.totalMinor = Events::firstInt(item, {"total_minor"});
        const qint64 id = Events::firstInt(item, {"id", "order_item_id"});
        // An item without an id looks up 0 and finds no children, since only parent ids of 1 and
        // up are stored.
        for (const qsizetype child : m_children.value(id)) {
            if (auto childLine = lineOf(child)) {
                // The child's total already includes its own sub-items, so a combo of 1000 with
                // sub-items of 200 and 50 comes to 1250.
                line.totalMinor += childLine->totalMinor;
                line.children.append(*childLine);
            }
        }
        return line;
    }

    QList<QJsonObject> m_items;
    // Keyed by parent id; the values are indexes into m_items, so that list must keep its order
    // after construction.
    QHash<qint64, QList<qsizetype>> m_children;
    QList<qsizetype> m_topLevel;
    QSet<qsizetype> m_placed;
};

} // namespace

PosItemBatchReview PosItemBatchReview::fromOrder(const QJsonObject &order,
                                                 const PosRealtimeNotice &notice)
{
    const QString &batchNo = notice.batchNo;
    std::optional<QJsonObject> batch;
    for (const QJsonObject &candidate : json::objectList(order.value(QLatin1String("item_batches")))) {
        if (Events::firstString(candidate, {"batch_no"}) == batchNo) {
            batch = candidate;
            break;
        }
    }
    if (!batch)
        throw RealtimeActionFailure(QStringLiteral("ORDER_BATCH_NOT_FOUND"),
                                    QStringLiteral("This addition is no longer available"));
    if (Events::firstString(*batch, {"status"}) != QLatin1String("submitted"))
        throw RealtimeActionFailure(QStringLiteral("ORDER_BATCH_ALREADY_DECIDED"),
                                    QStringLiteral("This addition has already been processed"));

    QList<QJsonObject> items;
    for (const QJsonObject &item : json::objectList(order.value(QLatin1String("items")))) {
        if (Events::firstString(item, {"add_batch_no"}) == batchNo && isReviewable(item))
            items.append(item);
    }
    LineTree tree(std::move(items));
    PosItemBatchReview review;
    review.lines = tree.topLevelLines();
    if (review.lines.isEmpty())
        throw RealtimeActionFailure(QStringLiteral("ORDER_BATCH_EMPTY"),
                                    QStringLiteral("No reviewable items were found for this addition"));

    review.batchSequence = Events::firstInt(*batch, {"batch_sequence", "sequence"});
    review.tableLabel = notice.tableName.isEmpty()
        ? Events::firstString(order, {"table_code", "table_name"})
        : notice.tableName;
    review.orderLabel = notice.orderLabel;
    // The order's currency comes first and the notice's is the fallback, the reverse of the table
    // label above.
    review.currency = Events::firstString(order, {"currency"});
    if (review.currency.isEmpty())
        review.currency = notice.currency;
    review.batchTotalMinor = notice.batchTotalMinor;
    // Zero counts as no total given. Top-level lines already contain their sub-items, so adding
    // just these counts nothing twice: lines of 1250 and 300 give 1550.
    if (review.batchTotalMinor == 0) {
        for (const PosItemBatchReviewLine &line : std::as_const(review.lines))
            review.batchTotalMinor += line.totalMinor;
    }
    review.orderTotalMinor = Events::firstInt(order, {"total_minor"});
    return review;
}

} // namespace quorvale
