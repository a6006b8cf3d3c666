#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace quorvale {

struct OrderDetailData;
struct OrderLine;

// One component line under its parent, every text ready.
struct DetailChildView {
    QString text; // "Soup: Soup of the day × 1"
    QString amountText; // "+€1.50", or "Included" for a component without its own price
    bool struck = false;

    bool operator==(const DetailChildView &) const = default;
};

// One top-level line of an order's detail.
struct DetailLineView {
    QString name;
    QString optionsText;
    QString quantityText; // "x2"
    QString totalText; // with its components
    bool cancelled = false;
    QList<DetailChildView> children;

    bool operator==(const DetailLineView &) const = default;
};

// One section of the detail: the initial order, one addition (item batch), or the lines of an
// earlier addition the order no longer lists.
struct BatchSectionView {
    QString title;
    QString batchNo;
    QString status; // empty for the initial order
    QString statusLabel;
    bool busy = false; // its decision runs
    bool decidable = false; // waits for the restaurant, and decisions are offered
    QList<DetailLineView> lines;

    bool operator==(const BatchSectionView &) const = default;
};

// A line that no longer counts: cancelled, rejected or voided.
bool isGoneLineStatus(const QString &status);

DetailLineView detailLineView(const OrderLine &line, bool cancelled, const QString &currency,
                              const QString &langCode);

// The sections of an order's detail, from its top-level lines: the initial order, one section
// per item batch in its order (lines may be none), then the earlier additions that lines still
// name but no batch has. Within a section the lines that still count come first.
QList<BatchSectionView> orderDetailSections(const OrderDetailData &detail, const QString &currency,
                                            const QString &decidingBatchNo, bool decisionsOffered,
                                            const QString &langCode);

QVariantMap toVariant(const BatchSectionView &section);

} // namespace quorvale
