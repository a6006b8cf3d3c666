#include "demo/demo_benefits.h"

#include "demo/demo_catalog.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_signed_in_route.h"
#include "support/fake_cloud.h"

#include <QHash>
#include <QJsonArray>

namespace quorvale::test {

namespace {

// The prices of the demo menu: dishes, option deltas and set-component deltas by id.
struct MenuPrices {
    QHash<qint64, qint64> dishes;
    QHash<qint64, qint64> options;
    QHash<qint64, qint64> comboOptions;

    static const MenuPrices &of(qint64 restaurantId)
    {
        static QHash<qint64, MenuPrices> cache;
        auto it = cache.find(restaurantId);
        if (it == cache.end()) {
            MenuPrices prices;
            const QJsonObject menus = DemoCatalog::menus(
                restaurantId, QStringLiteral("en"), QStringLiteral("dine_in"), 0, QString());
            const auto readOptions = [&prices](const QJsonArray &groups) {
                for (const QJsonValue &group : groups) {
                    for (const QJsonValue &option : group["options"].toArray())
                        prices.options.insert(option["spec_option_id"].toInteger(),
                            option["price_delta_minor"].toInteger());
                }
            };
            for (const QJsonValue &menu : menus["items"].toArray()) {
                for (const QJsonValue &category : menu["categories"].toArray()) {
                    for (const QJsonValue &dish : category["items"].toArray()) {
                        prices.dishes.insert(
                            dish["menu_item_id"].toInteger(), dish["unit_price_minor"].toInteger());
                        readOptions(dish["spec_groups"].toArray());
                        for (const QJsonValue &group : dish["combo_groups"].toArray()) {
                            for (const QJsonValue &option : group["options"].toArray()) {
                                prices.comboOptions.insert(option["combo_option_id"].toInteger(),
                                    option["price_delta_minor"].toInteger());
                                readOptions(option["spec_groups"].toArray());
                            }
                        }
                    }
                }
            }
            it = cache.insert(restaurantId, prices);
        }
        return *it;
    }

    qint64 optionsMinor(const QJsonArray &options) const
    {
        qint64 sum = 0;
        for (const QJsonValue &option : options)
            sum += this->options.value(option["spec_option_id"].toInteger())
                * option["quantity"].toInteger(1);
        return sum;
    }

    // One unit of an order line with its options and set choices; -1 for a dish not on the menu.
    qint64 unitMinor(const QJsonObject &line) const
    {
        const qint64 id = line["menu_item_id"].toInteger();
        if (!dishes.contains(id))
            return -1;
        qint64 unit = dishes.value(id) + optionsMinor(line["options"].toArray());
        for (const QJsonValue &choice : line["combo_selections"].toArray()) {
            unit += comboOptions.value(choice["combo_option_id"].toInteger())
                    * choice["quantity"].toInteger(1)
                + optionsMinor(choice["options"].toArray());
        }
        return unit;
    }
};

// The demo speaks English, Spanish and Chinese.
QString say(const QString &lang, const char *en, const char *es, const char *zh)
{
    if (lang.startsWith(QLatin1String("zh")))
        return QString::fromUtf8(zh);
    return QString::fromUtf8(lang == u"es" ? es : en);
}

int vatPercent(qint64 restaurantId)
{
    return restaurantId == DemoRestaurant::hilltopRestaurantId ? 10 : 13;
}

QJsonObject promotion(const QString &name, const char *type, qint64 discount)
{
    return { { "default_name", name }, { "promotion_type", type }, { "discount_minor", discount } };
}

} // namespace

DemoBenefits::DemoBenefits(DemoRestaurant &restaurant)
    : QObject(&restaurant)
    , m_restaurant(restaurant)
{
    signedInRoute(m_restaurant, "POST", QStringLiteral("/v2/pos/order-previews"),
        signedInHandler(this, &DemoBenefits::orderPreview));
    signedInRoute(m_restaurant, "GET", QStringLiteral("/v2/pos/terminals/discount-policy"),
        signedInHandler(this, &DemoBenefits::discountPolicyRequest));
}

FakeReply DemoBenefits::orderPreview(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    const QJsonObject body = request.json();
    const QString lang = body["lang_code"].toString();
    const MenuPrices &prices = MenuPrices::of(restaurantId);
    qint64 subtotal = 0;
    for (const QJsonValue &line : body["items"].toArray()) {
        const qint64 unit = prices.unitMinor(line.toObject());
        if (unit < 0)
            return FakeReply::error(422, QStringLiteral("MENU_ITEM_NOT_FOUND"),
                QStringLiteral("A dish of the ticket is not on the menu."));
        subtotal += unit * line["quantity"].toInteger(1);
    }

    QJsonArray promotions;
    qint64 discount = 0;
    if (subtotal >= automaticThresholdMinor) {
        promotions.append(promotion(say(lang, "Spend 30, save 3", "Gasta 30, ahorra 3", "满30减3"),
            "auto", automaticDiscountMinor));
        discount += automaticDiscountMinor;
    }
    const QString code = body["promotion_code"].toString();
    QString appliedCode;
    if (code == QLatin1String(welcomeCode) && subtotal > 0) {
        const qint64 off = (subtotal * 10 + 50) / 100;
        promotions.append(promotion(
            say(lang, "Welcome 10% off", "Bienvenida: 10 % de descuento", "新客九折"), "code", off));
        discount += off;
        appliedCode = code;
    }
    qint64 couponDiscount = 0;
    const qint64 couponId = body["member_coupon_id"].toInteger();
    if (couponId == usedUpCouponId) {
        note = QStringLiteral("coupon %1 used up").arg(couponId);
        return FakeReply::error(422, QStringLiteral("PROMOTION_NOT_APPLICABLE"),
            QStringLiteral("This coupon has been used up."),
            QJsonArray { QJsonObject { { "reason", "promotion_redemption_limit_reached" } } });
    }
    if (couponId == fiveOffCouponId) {
        if (subtotal < 2000) {
            note = QStringLiteral("coupon %1 below its minimum").arg(couponId);
            return FakeReply::error(422, QStringLiteral("PROMOTION_NOT_APPLICABLE"),
                QStringLiteral("The ticket is below the coupon's minimum spend."));
        }
        couponDiscount = 500;
        promotions.append(promotion(
            say(lang, "5.00 off over 20.00", "5,00 menos desde 20,00", "满20减5"), "code", 500));
        discount += couponDiscount;
    } else if (couponId > 0) {
        return FakeReply::error(422, QStringLiteral("PROMOTION_NOT_APPLICABLE"),
            QStringLiteral("Unknown coupon."));
    }
    discount = std::min(discount, subtotal);
    const qint64 total = subtotal - discount;
    const int vat = vatPercent(restaurantId);
    // VAT is included in the prices: its share of the total, rounded half up.
    const qint64 tax = (total * vat * 2 + (100 + vat)) / (2 * (100 + vat));
    note = QStringLiteral("subtotal %1, discount %2").arg(subtotal).arg(discount);
    return FakeReply::json({ { "currency", "EUR" }, { "promotion_code", appliedCode },
        { "subtotal_minor", subtotal }, { "discount_minor", discount },
        { "member_coupon_discount_minor", couponDiscount }, { "total_minor", total },
        { "tax_price_mode", "inclusive" }, { "tax_minor", tax },
        { "tax_disclaimer",
            say(lang, "Prices include VAT", "Precios con IVA incluido", "价格已含增值税") },
        { "promotion_results", promotions } });
}

QJsonObject DemoBenefits::discountPolicy(qint64 restaurantId, const QString &staffNo)
{
    const auto policy = [restaurantId](qint64 staffId, qint64 rate, qint64 amount,
                            qint64 rounding) {
        return QJsonObject { { "restaurant_id", restaurantId }, { "staff_id", staffId },
            { "currency", "EUR" }, { "currency_minor_unit", 2 },
            { "max_discount_rate_basis_points", rate }, { "max_discount_amount_minor", amount },
            { "max_rounding_amount_minor", rounding }, { "can_discount", true },
            { "can_rounding", true } };
    };
    if (staffNo == QLatin1String(DemoRestaurant::cashierStaffNo)
        && restaurantId == DemoRestaurant::harbourRestaurantId)
        return policy(11, 1000, 500, 50);
    if (staffNo == QLatin1String(DemoRestaurant::managerStaffNo)
        && restaurantId == DemoRestaurant::harbourRestaurantId)
        return policy(12, 5000, 5000, 500);
    return {};
}

FakeReply DemoBenefits::discountPolicyRequest(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    const QJsonObject policy = discountPolicy(restaurantId, who.staff->staffNo);
    note = QStringLiteral("policy of %1").arg(who.staff->staffNo);
    if (policy.isEmpty())
        return FakeReply::error(
            404, QStringLiteral("NOT_FOUND"), QStringLiteral("No discount policy applies."));
    return FakeReply::json(policy);
}

} // namespace quorvale::test
