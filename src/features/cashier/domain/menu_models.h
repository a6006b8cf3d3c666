#pragma once

#include "features/cashier/domain/item_configuration.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvale {

enum class CatalogStatus {
    none, // nothing loaded yet
    loading, // a load for a new context runs and no catalog of it is shown
    ready, // a catalog of the current context is shown (perhaps with a notice)
    error, // the last load failed and no usable catalog exists
};

struct MenuCategory {
    QString id; // "c" + the service's id, or "__all__"
    QString name;

    bool operator==(const MenuCategory &) const = default;
};

struct MenuItemTag {
    QString name; // never empty
    QString color; // as the service sends it
    QString iconKey;

    bool operator==(const MenuItemTag &) const = default;
};

struct MenuItemAllergen {
    QString name; // never empty
    QString presenceType = QStringLiteral("contains");
    QString allergenCode;
    QString note;

    bool operator==(const MenuItemAllergen &) const = default;
};

// One orderable dish of the catalog.
struct MenuItem {
    QString id; // "i{menuId}-{menuCategoryId}-{menuItemId}", unique in a catalog
    QString categoryId; // the MenuCategory id
    QString name;
    qint64 unitPriceMinor = 0;
    QString badge; // demo catalog only
    QString searchCode;
    QString productionName;
    QString assetImage; // a picture shipped with the application (demo catalog)
    QString imageUrl;
    qint64 menuId = 0;
    qint64 menuCategoryId = 0; // sent back with order lines
    qint64 menuItemId = 0;
    // Either both empty/0, or a quantity of at least 10: "approximate" makes it a threshold.
    QString salesProofMode;
    double salesProofQuantity = 0;
    bool soldOut = false;
    QString soldOutMode;
    std::optional<QDateTime> soldOutUntil; // only while sold out
    QList<MenuItemTag> tags;
    QList<MenuItemAllergen> allergens;
    QList<SpecGroup> specGroups;
    QList<ComboGroup> comboGroups;

    // A tap opens the item dialog before a line is added.
    bool hasConfiguration() const { return !specGroups.isEmpty() || !comboGroups.isEmpty(); }

    // The three sold-out fields replaced. The end time is cleared when `clearSoldOutUntil` is
    // set (whatever is passed), else the passed one, else the old one.
    MenuItem copyWith(bool soldOut, const QString &soldOutMode,
        const std::optional<QDateTime> &soldOutUntil = std::nullopt,
        bool clearSoldOutUntil = false) const;

    bool operator==(const MenuItem &) const = default;
};

// One open order of a table's session.
struct DiningTableOrderSummary {
    qint64 id = 0;
    QString label; // never empty
    QString paymentStatus = QStringLiteral("unpaid");
    bool kdsRequired = false;
    bool kdsPending = false;
    QString acceptanceMode;
    std::optional<QDateTime> submittedAt;
    qint64 totalMinor = 0;
    QString currency;

    bool isPaid() const;
    bool isPartiallyPaid() const;
    bool hasPendingKDS() const { return isPaid() && kdsPending; }
    bool hasCompletedKDS() const { return isPaid() && kdsRequired && !kdsPending; }

    bool operator==(const DiningTableOrderSummary &) const = default;
};

struct DiningTableBillingSummary {
    qint64 totalMinor = 0;
    qint64 paidMinor = 0;
    qint64 dueMinor = 0;
    QString currency; // never empty

    bool operator==(const DiningTableBillingSummary &) const = default;
};

struct DiningTable {
    QString id; // "t" + tableId
    QString areaName;
    QString name;
    // One of the service's Chinese status labels, or the occupancy word itself.
    QString statusLabel;
    qint64 guestCount = 0;
    qint64 capacity = 0;
    qint64 areaId = 0;
    qint64 tableId = 0;
    qint64 sessionId = 0; // 0: no open session
    std::optional<QDateTime> openedAt;
    qint64 openOrderCount = 0; // over all parties
    qint64 openBillCount = 0;
    QString operationalState; // the service's code, else the occupancy word
    qint64 pendingAcceptanceCount = 0;
    std::optional<QDateTime> oldestPendingAt;
    QList<DiningTableOrderSummary> orderSummaries; // most urgent first
    std::optional<DiningTableBillingSummary> billingSummary;
    bool occupied = false;

    bool hasActiveOrderSummaries() const { return !orderSummaries.isEmpty(); }
    // An occupied session with nothing on it, which a new ticket may reuse.
    bool isEmptyOpenSession() const;
    // The service counts orders or bills on the session but lists none of them.
    bool hasUnresolvedTableRecords() const;
    bool isWaitingPayment() const;
    bool isWaitingAcceptance() const;
    // Whether a new draft ticket may be opened here.
    bool canStartNewTicket() const;

    bool operator==(const DiningTable &) const = default;
};

// One mapped catalog: the All category first whenever any category exists.
struct CashierCatalog {
    QString currency;
    QList<MenuCategory> categories;
    QList<MenuItem> items;
    QList<DiningTable> tables;

    bool operator==(const CashierCatalog &) const = default;
};

} // namespace quorvale
