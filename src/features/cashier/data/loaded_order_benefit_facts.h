#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace quorvale {

// The live gift and item discount of one order item; amounts positive.
struct LoadedOrderItemBenefitFact {
    qint64 giftAdjustmentId = 0;
    qint64 giftAmountMinor = 0;
    QString giftReason;
    qint64 discountAdjustmentId = 0;
    qint64 discountAmountMinor = 0;
    QString discountReason;

    bool operator==(const LoadedOrderItemBenefitFact &) const = default;
};

// An order's benefits reduced to what the terminal shows and acts on. The service's amounts are
// signed (discounts negative); these are positive.
struct LoadedOrderBenefitFacts {
    QMap<qint64, LoadedOrderItemBenefitFact> itemFacts; // by order item id
    QList<qint64> orderAdjustmentIds; // live order-level discounts, in order
    qint64 orderDiscountMinor = 0;
    QString orderDiscountType = QStringLiteral("fixed"); // of the last live one
    qint64 orderDiscountRateBasisPoints = 0;
    QString orderDiscountReason; // the last non-empty one
    QString promotionCode; // upper case
    qint64 promotionDiscountMinor = 0;
    QString promotionLabel; // distinct labels joined by " + "
    qint64 promotionCount = 0;
    qint64 memberCouponId = 0;
    QString memberCouponLabel;
    QString memberCouponCode;
    qint64 couponDiscountMinor = 0;

    bool operator==(const LoadedOrderBenefitFacts &) const = default;
};

// Reads an order's "adjustments" and "price_lines". Voided adjustments and positive corrections
// never count. Throws CashierMappingError on a non-numeric value where a number belongs.
LoadedOrderBenefitFacts loadedOrderBenefitFactsFromOrder(const QJsonObject &order);

// The price line of an adjustment: the last naming its id in its metadata, else the last with
// the same signed amount and line type. Throws CashierMappingError like the facts.
std::optional<QJsonObject> priceLineForAdjustment(const QList<QJsonObject> &priceLines,
    qint64 adjustmentId, const QString &kind, qint64 amountMinor);

} // namespace quorvale
