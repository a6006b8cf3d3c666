#pragma once

#include "features/cashier/domain/menu_models.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvale {

// The eleven looks of a table card.
enum class TableStatusLook {
    awaitingAcceptance,
    awaitingPayment,
    partiallyPaid,
    needsReview,
    openedNoItems,
    waitingKitchen,
    readyToClear,
    inUse,
    reserved,
    needsClearing,
    available,
};

struct TableStatusVisual {
    QColor accent;
    QColor background;
    QColor border;
    QColor text;
    QString icon;
};

// The status of a table: the first rule of the status table that applies gives its text and look.
struct TableStatus {
    const char *en; // the English text, also the key of its translations
    TableStatusLook look;
};

TableStatus tableStatus(const DiningTable &table);
QString tableStatusText(const QString &langCode, const DiningTable &table);
TableStatusVisual tableStatusVisual(TableStatusLook look);

// "{guests}/{seats} guests" ("-" for unknown seats); empty when neither is known.
QString guestCapacityLabel(const QString &langCode, const DiningTable &table);
// More guests than seats.
bool guestCapacityExceeded(const DiningTable &table);
// How long the session has been open, in whole minutes and hours (UTC, truncated).
QString formatTableDuration(const QString &langCode, const QDateTime &openedAt,
                            const QDateTime &now);
// " · {m} min" after the acceptance chip; empty without a positive age.
QString pendingAgeSuffix(const QString &langCode, const std::optional<QDateTime> &oldestPendingAt,
                         const QDateTime &now);
// The states in which the card shows what is still due.
bool tableStateShowsDue(const QString &operationalState);

// One meta chip of a card.
struct TableMetaChip {
    QString icon;
    QString text;
    bool warning = false;

    bool operator==(const TableMetaChip &) const = default;
};

// What a table card shows, all texts in the cashier's language.
struct TableCardFacts {
    QString statusText;
    TableStatusLook look = TableStatusLook::available;
    QList<TableMetaChip> chips;
    QString orderLine; // empty: no order line
    QString dueLabel; // "Due", with dueText; both empty when no due shows
    QString dueText;
    QString footerStatusText; // the grey status text on the footer's left; empty: none
    bool pulsing = false;

    bool operator==(const TableCardFacts &) const = default;
};

TableCardFacts tableCardFacts(const QString &langCode, const DiningTable &table,
                              const QDateTime &now);

// The payment status of a table's order in the board's order picker.
QString tableAreaPaymentStatusLabel(const QString &langCode, const QString &paymentStatus);

// The board's area chips: "全部" (every area) first, then each area name once, in the order of
// first appearance.
inline const QString tableAreaAll = QStringLiteral("全部");
QStringList tableAreaChips(const QList<DiningTable> &tables);

} // namespace quorvale
