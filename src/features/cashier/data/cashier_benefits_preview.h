#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace quorvale {

// What the service says a draft ticket or a loaded order would receive: the applied promotions,
// the member coupon's share, and the tax figures shown with them. Built only from a preview
// answer.
struct CashierBenefitsPreview {
    QString promotionCode; // trimmed, upper case; empty when none applied
    qint64 benefitDiscountMinor = 0;
    qint64 couponDiscountMinor = 0;
    QString taxPriceMode; // "exclusive" or "inclusive"
    qint64 taxAmountMinor = 0;
    QString taxDisclaimer;
    // Applied promotions without empty or repeated names, in answer order, with their types.
    QStringList promotionLabels;
    QStringList promotionTypes;
    // Every entry of the answer's promotion list, as received.
    qint64 promotionCount = 0;
    bool requiresCouponVoid = false;

    // Throws json::TypeError when a value has the wrong kind (a promotion list that is not a
    // list, a figure that is not a number).
    static CashierBenefitsPreview fromJson(const QJsonObject &answer);

    bool operator==(const CashierBenefitsPreview &) const = default;
};

} // namespace quorvale
