#pragma once

#include "features/realtime/domain/pos_realtime_models.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quorvale {

// One line of a guest's addition as staff review it: an item with the sub-items of its combo
// or set nested under it.
struct PosItemBatchReviewLine {
    QString name;
    // As the service wrote it; "1" when it gave none.
    QString quantity = QStringLiteral("1");
    // The item's own total plus those of all its sub-items.
    qint64 totalMinor = 0;
    QString optionsText;
    QString note;
    QString comboGroupName;
    QList<PosItemBatchReviewLine> children;

    bool operator==(const PosItemBatchReviewLine &) const = default;
};

// A guest's addition to an open order, read from the order once per load.
struct PosItemBatchReview {
    qint64 batchSequence = 0;
    QString tableLabel;
    QString orderLabel;
    QString currency;
    qint64 batchTotalMinor = 0;
    qint64 orderTotalMinor = 0;
    // Top-level lines in the order's item order; never empty.
    QList<PosItemBatchReviewLine> lines;

    bool operator==(const PosItemBatchReview &) const = default;

    // The review of the notice's addition in `order` (one order record as the service gives
    // it). Throws RealtimeActionFailure "ORDER_BATCH_NOT_FOUND" when the order lists no such
    // batch, "ORDER_BATCH_ALREADY_DECIDED" when it is no longer submitted, "ORDER_BATCH_EMPTY"
    // when none of its items waits or is active.
    static PosItemBatchReview fromOrder(const QJsonObject &order, const PosRealtimeNotice &notice);
};

} // namespace quorvale
