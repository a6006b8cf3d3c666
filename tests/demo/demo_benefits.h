#pragma once

#include "demo/demo_idempotency.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorvale::test {

class DemoBackoffice;
class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// The price benefits of the demo restaurant: previews of a draft ticket priced from the demo
// menu (an automatic promotion from 30.00, the promotion code WELCOME10, two member coupons,
// VAT included), each staff member's discount policy (small limits for the cashier, larger
// ones for the manager, none at all for the manager in the second restaurant), and the member,
// promotion code, coupon voids and adjustment voids of the orders the back office keeps, each
// answered with the whole order. Writes honour a repeated "Idempotency-Key".
class DemoBenefits : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *welcomeCode = "WELCOME10";
    // Subtotals from this amount get the automatic promotion.
    static constexpr qint64 automaticThresholdMinor = 3000;
    static constexpr qint64 automaticDiscountMinor = 300;
    // €5.00 off from a subtotal of €20.00; the other coupon is used up.
    static constexpr qint64 fiveOffCouponId = 8801;
    static constexpr qint64 usedUpCouponId = 8802;

    // Members the orders may be moved to; 501 is the member of the unpaid order at H2.
    static constexpr qint64 regularMemberId = 501;
    static constexpr qint64 otherMemberId = 502;

    // Adds its routes to the restaurant and lives as long as it does.
    DemoBenefits(DemoRestaurant &restaurant, DemoBackoffice &backoffice);

    // The policy a staff member gets at a restaurant's terminal; an empty object for none.
    static QJsonObject discountPolicy(qint64 restaurantId, const QString &staffNo);
    // The promotions a ticket of this subtotal gets with this code (upper case; empty for none),
    // as the order's price lines with their names in the ticket's language: what a preview
    // offers is what the new order gets.
    static QJsonArray promotionLines(
        qint64 subtotalMinor, const QString &promotionCode, const QString &langCode);

private:
    FakeReply orderPreview(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply discountPolicyRequest(
        const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply orderBenefitPreview(
        const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply updateMembership(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply updatePromotionCode(
        const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply voidAdjustment(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply voidCouponRedemption(
        const RecordedRequest &request, qint64 restaurantId, QString &note);

    // A write on an order whose price is open: a repeated key gets its first answer; `change`
    // edits the order or gives a refusal; the answer is the whole order.
    FakeReply orderWrite(const RecordedRequest &request, qint64 restaurantId, QString &note,
        const std::function<std::optional<FakeReply>(QJsonObject &)> &change);
    // The order of the path's id in the caller's restaurant, or a refusal.
    QJsonObject *orderOf(const RecordedRequest &request, qint64 restaurantId, FakeReply &refusal);
    qint64 nextAdjustmentId() { return m_nextAdjustmentId++; }

    DemoRestaurant &m_restaurant;
    DemoBackoffice &m_backoffice;
    DemoIdempotency m_answers;
    // Apart from the ids the dining room gives its gifts and discounts.
    qint64 m_nextAdjustmentId = 88001;
};

} // namespace quorvale::test
