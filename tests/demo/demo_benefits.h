#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

namespace quorvale::test {

class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// The price benefits of the demo restaurant: previews of a draft ticket priced from the demo
// menu (an automatic promotion from 30.00, the promotion code WELCOME10, two member coupons,
// VAT included), and each staff member's discount policy: small limits for the cashier, larger
// ones for the manager, none at all for the manager in the second restaurant.
class DemoBenefits : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *welcomeCode = "WELCOME10";
    // Subtotals from this amount get the automatic promotion.
    static constexpr qint64 automaticThresholdMinor = 3000;
    static constexpr qint64 automaticDiscountMinor = 300;
    // 5.00 off from a subtotal of 20.00; the other coupon is used up.
    static constexpr qint64 fiveOffCouponId = 8801;
    static constexpr qint64 usedUpCouponId = 8802;

    // Adds its routes to the restaurant and lives as long as it does.
    explicit DemoBenefits(DemoRestaurant &restaurant);

    // The policy a staff member gets at a restaurant's terminal; an empty object for none.
    static QJsonObject discountPolicy(qint64 restaurantId, const QString &staffNo);

private:
    FakeReply orderPreview(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply discountPolicyRequest(const RecordedRequest &request, qint64 restaurantId,
        QString &note);

    DemoRestaurant &m_restaurant;
};

} // namespace quorvale::test
