#pragma once

#include <QString>

namespace quorvale {

// The orders page's own texts, each in English, Spanish and Chinese.
enum class OrdersText {
    searchHint,
    openBills,
    listTitle,
    detailTitle,
    noMatchingOrders,
    selectOrder,
    subtitleWithPlatforms,
    subtitle,
    metricPending,
    metricPreparing,
    metricUnpaid,
    metricLoaded,
    rejectAddition,
    acceptAddition,
    cancelled,
    detailRetry,
    noItemDetails,
    orderNote,
    paid,
    due,
    refunded,
    readyForPickup,
    readyForPickupHint,
    confirmPickupAndComplete,
    waitingForKitchen,
    waitingForKitchenHint,
    reprintReceipt,
    refund,
    notConnected,
    detailsNotSynced,
    confirmPickupTitle,
    confirmPickupMessage,
    confirmPickup,
    pickupConfirmed,
    rejectReasonTitle,
    additionAccepted,
    additionRejected,
};

// The text for the terminal's language; English for any other language.
QString ordersText(const QString &langCode, OrdersText key);

} // namespace quorvale
