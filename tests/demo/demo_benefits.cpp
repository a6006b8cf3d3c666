/*
 * Answers the demo restaurant's requests about what an order costs after promotions, coupons and
 * memberships, and which discounts staff may give. Previews only compute figures, while writes
 * change the order record held by the back office. The writes that name an order share orderWrite,
 * which replays repeats, refuses locked prices, applies the change and remembers the answer;
 * voiding a coupon follows the same sequence itself, because its path names a coupon instead.
 * Discounts sit on an order as negative price lines whose metadata says where they came from, and
 * a recount must follow each edit of those lines. The remembered answers and the adjustment
 * counter are saved and restored with the restaurant.
 */
#include "demo/demo_benefits.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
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
    // Unit price by menu_item_id. An id missing here makes unitMinor report the dish as not on the
    // menu, so a price of 0 and an absent dish stay different things.
    QHash<qint64, qint64> dishes;
    // Holds the options of plain dishes and of set components together, keyed by spec_option_id;
    // an id found twice keeps the amount read last.
    QHash<qint64, qint64> options;
    QHash<qint64, qint64> comboOptions;

    // Reads a restaurant's menu once and serves it from the cache afterwards, so price changes
    // made later do not show here; orderPreview lays them over its own copy. The reference points
    // into the hash, and a call for another restaurant may move the entries, so copy the result
    // rather than hold on to it.
    static const MenuPrices &of(qint64 restaurantId)
    {
        static QHash<qint64, MenuPrices> cache;
        auto it = cache.find(restaurantId);
        if (it == cache.end()) {
            MenuPrices prices;
            // The dine-in menu supplies the prices whatever kind of order is being previewed.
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
                                // A set component can have options of its own; without this step
                                // optionsMinor would count them as 0 in a set choice.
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

    // An option id the menu does not have adds 0 instead of failing, and an option without a
    // quantity counts once. The parameter hides the member of the same name, which is why the
    // lookup goes through this.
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
        // For example, a dish at 900 with an option of 50 taken twice and one set choice of 100
        // comes to 900 + 100 + 100 = 1100.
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
    // Any tag that begins with zh gets Chinese, so regional forms match too; Spanish needs exactly
    // es, and everything else, an empty language included, falls back to English.
    if (lang.startsWith(QLatin1String("zh")))
        return QString::fromUtf8(zh);
    return QString::fromUtf8(lang == u"es" ? es : en);
}

// Whole percent, already contained in the menu prices; orderPreview works the tax out of the total
// with it.
int vatPercent(qint64 restaurantId)
{
    return restaurantId == DemoRestaurant::hilltopRestaurantId ? 10 : 13;
}

// One entry of promotion_results. The discount is positive here, while price lines carry it as a
// negative amount, so callers turn the sign.
QJsonObject promotion(const QString &name, const char *type, qint64 discount)
{
    return { { "default_name", name }, { "promotion_type", type }, { "discount_minor", discount } };
}

// The members an order can be moved to.
QJsonObject memberJson(qint64 membershipId)
{
    // An id that matches neither member gives an empty object, which updateMembership takes as the
    // sign of an unknown member.
    if (membershipId == DemoBenefits::regularMemberId)
        return { { "membership_id", membershipId }, { "membership_no", "M-000501" },
            { "display_name", "Lena Fischer" }, { "tier_code", "gold" },
            { "points_balance", 320 } };
    if (membershipId == DemoBenefits::otherMemberId)
        return { { "membership_id", membershipId }, { "membership_no", "M-000502" },
            { "display_name", "Omar Haddad" }, { "tier_code", "silver" },
            { "points_balance", 85 } };
    return {};
}

// The coupons still taking money off the order, in order of their first line.
QList<qint64> redeemedCoupons(const QJsonObject &order)
{
    // The hash keeps no order, so this list remembers in which order the coupons first appeared.
    QList<qint64> ids;
    QHash<qint64, qint64> totals;
    for (const QJsonValue &line : order["price_lines"].toArray()) {
        // A line without a coupon in its metadata reads as 0 and is passed over.
        const qint64 coupon = line["metadata"]["member_coupon_id"].toInteger();
        if (coupon < 1)
            continue;
        if (!totals.contains(coupon))
            ids.append(coupon);
        // Discount lines are negative, so subtracting builds a positive total. A coupon line of
        // -500 gives 500; the +500 correction line that a void appends brings it back to 0, and
        // the coupon no longer counts as redeemed. The check for a first sighting has to come
        // before this, because the access creates the entry.
        totals[coupon] -= line["amount_minor"].toInteger();
    }
    QList<qint64> live;
    for (const qint64 id : ids) {
        if (totals.value(id) > 0)
            live.append(id);
    }
    return live;
}

// Gives 0 for an order without a member, the same value a request without membership_id reads as,
// so the two compare equal.
qint64 currentMember(const QJsonObject &order)
{
    return order["member"]["membership_id"].toInteger();
}

// The promotion lines of a code, none for an empty code; false for a code the demo does not
// know.
bool codeLines(const QJsonObject &order, const QString &code, QJsonArray &lines)
{
    if (code.isEmpty())
        return true;
    if (code != QLatin1String(DemoBenefits::welcomeCode))
        return false;
    // Ten percent of the charged items, rounded half up in whole minor units: 1255 gives (12550 +
    // 50) / 100 = 126, and 1254 gives 125.
    const qint64 off = (DemoBackoffice::chargedItemsOf(order) * 10 + 50) / 100;
    lines.append(QJsonObject { { "line_type", "promotion" }, { "amount_minor", -off },
        { "label", "Welcome 10% off" },
        { "metadata", QJsonObject { { "promotion_id", 9101 }, { "promotion_type", "code" } } } });
    return true;
}

// The refusal itself; whether an order is locked is decided by DemoBackoffice::priceLocked.
FakeReply priceLocked()
{
    return FakeReply::error(409, QStringLiteral("ORDER_PRICE_LOCKED"),
        QStringLiteral("This order has payments; its price is locked."));
}

} // namespace

// The restaurant becomes the QObject parent and so owns this object. The back office is held by
// reference and must outlive every request served here.
DemoBenefits::DemoBenefits(DemoRestaurant &restaurant, DemoBackoffice &backoffice)
    : QObject(&restaurant)
    , m_restaurant(restaurant)
    , m_backoffice(backoffice)
{
    using Self = DemoBenefits;
    // Turns a member function into a signed-in route. The handlers pick the ids out of the path by
    // position, so changing the number of segments in a pattern means changing the section index
    // in its handler.
    const auto serve = [this](const char *method, const char *pattern,
                           FakeReply (Self::*handler)(const RecordedRequest &, qint64, QString &)) {
        signedInRoute(m_restaurant, method, QLatin1String(pattern), signedInHandler(this, handler));
    };
    serve("POST", "/v2/pos/order-previews", &Self::orderPreview);
    serve("GET", "/v2/pos/terminals/discount-policy", &Self::discountPolicyRequest);
    serve("POST", "/v2/pos/orders/*/benefit-previews", &Self::orderBenefitPreview);
    serve("PUT", "/v2/pos/orders/*/membership", &Self::updateMembership);
    serve("PUT", "/v2/pos/orders/*/promotion-code", &Self::updatePromotionCode);
    serve("POST", "/v2/pos/orders/*/adjustments/*/void", &Self::voidAdjustment);
    serve("POST", "/v2/pos/member-coupons/*/redemption/void", &Self::voidCouponRedemption);
    m_restaurant.keep(
        QStringLiteral("benefits"),
        [this] {
            return QJsonObject { { "answers", m_answers.toJson() },
                { "next_adjustment_id", m_nextAdjustmentId } };
        },
        [this](const QJsonObject &saved) {
            m_answers.restore(saved.value("answers").toArray());
            // A saved state without the counter leaves the current number in place, so ids do not
            // start over from 0.
            m_nextAdjustmentId = saved.value("next_adjustment_id").toInteger(m_nextAdjustmentId);
        });
}

// Runs one change of an order's price or member. The change works on the stored record directly
// and nothing is rolled back, so it must make all its refusals before its first edit.
FakeReply DemoBenefits::orderWrite(const RecordedRequest &request, qint64 restaurantId,
    QString &note, const std::function<std::optional<FakeReply>(QJsonObject &)> &change)
{
    // Comes before all checks: a repeat of a request that already succeeded gets its first answer,
    // even if the order has since been paid or the adjustment is already voided.
    if (const std::optional<FakeReply> again = m_answers.replay(request, note))
        return *again;
    FakeReply refusal;
    QJsonObject *order = orderOf(request, restaurantId, refusal);
    if (!order)
        return refusal;
    if (DemoBackoffice::priceLocked(*order))
        return priceLocked();
    if (const std::optional<FakeReply> refused = change(*order))
        return *refused;
    // Announced before the answer is built, so the reply shows the record as directly connected
    // listeners left it.
    m_backoffice.orderRepriced(order->value("id").toInteger());
    const FakeReply reply = FakeReply::json(*order);
    // Refusals return earlier and are not remembered, so the same request can succeed later, for
    // instance once the coupon in the way is voided.
    m_answers.remember(request, reply);
    return reply;
}

// Looks only among the restaurant's own orders, so another restaurant's order id is answered as
// not found. Null means that refusal has been filled in.
QJsonObject *DemoBenefits::orderOf(
    const RecordedRequest &request, qint64 restaurantId, FakeReply &refusal)
{
    // The path starts with a slash, so section 0 is empty and the order id is section 4.
    const qint64 id = request.path.section(u'/', 4, 4).toLongLong();
    for (const QJsonObject &order : m_backoffice.orders(restaurantId)) {
        // The list holds copies; a write needs the pointer to the stored record.
        if (order["id"].toInteger() == id)
            return m_backoffice.orderRecord(id);
    }
    refusal = FakeReply::error(
        404, QStringLiteral("ORDER_NOT_FOUND"), QStringLiteral("No such order."));
    return nullptr;
}

FakeReply DemoBenefits::orderBenefitPreview(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    FakeReply refusal;
    const QJsonObject *order = orderOf(request, restaurantId, refusal);
    if (!order)
        return refusal;
    const QJsonObject body = request.json();
    // Normalised as in updatePromotionCode, so a code typed in lower case or with spaces around it
    // previews the way it will be applied.
    const QString code = body["promotion_code"].toString().trimmed().toUpper();
    QJsonArray lines;
    QJsonArray promotions;
    qint64 discount = 0;
    // An unknown code is no error in a preview: the answer has no promotions and an empty
    // promotion_code, whereas updatePromotionCode refuses it with 422.
    if (codeLines(*order, code, lines)) {
        for (const QJsonValue &line : lines) {
            promotions.append(
                promotion(line["label"].toString(), "code", -line["amount_minor"].toInteger()));
            discount -= line["amount_minor"].toInteger();
        }
    }
    // A body without membership_id reads as 0, which on an order with a member means taking that
    // member away.
    const bool memberChanges = body["membership_id"].toInteger() != currentMember(*order);
    // Tells the terminal beforehand that updateMembership would refuse this change with
    // MEMBER_COUPON_VOID_REQUIRED.
    const bool couponVoid = memberChanges && !redeemedCoupons(*order).isEmpty();
    note = QStringLiteral("preview of order %1%2")
               .arg(order->value("id").toInteger())
               .arg(couponVoid ? QStringLiteral(", coupon to void") : QString());
    // Starts from the charged items and not from the order's total, so discounts already on the
    // order do not enter. Items of 2000 with the welcome code give a discount of 200 and a total
    // of 1800.
    const qint64 subtotal = DemoBackoffice::chargedItemsOf(*order);
    return FakeReply::json(
        { { "currency", "EUR" }, { "promotion_code", promotions.isEmpty() ? QString() : code },
            { "subtotal_minor", subtotal }, { "discount_minor", discount },
            { "total_minor", subtotal - discount }, { "tax_price_mode", "inclusive" },
            { "tax_minor", 0 }, { "promotion_results", promotions },
            { "requires_coupon_void", couponVoid } });
}

FakeReply DemoBenefits::updateMembership(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return orderWrite(
        request, restaurantId, note, [&](QJsonObject &order) -> std::optional<FakeReply> {
            const QJsonObject body = request.json();
            const qint64 membershipId = body["membership_id"].toInteger();
            const qint64 previous = currentMember(order);
            const QJsonObject member = memberJson(membershipId);
            // An id of 0 is valid and means removing the member, so only a positive id has to be
            // known.
            if (membershipId > 0 && member.isEmpty())
                return FakeReply::error(
                    404, QStringLiteral("MEMBERSHIP_NOT_FOUND"), QStringLiteral("No such member."));
            // Another member's coupon cannot stay on the order; taking a member away or replacing
            // one is the manager's decision.
            if (membershipId != previous) {
                // Checked ahead of the approval, so the manager is asked only once no coupon
                // stands in the way. The coupon ids go back with the refusal, for the terminal to
                // void each one.
                const QList<qint64> coupons = redeemedCoupons(order);
                if (!coupons.isEmpty()) {
                    QJsonArray ids;
                    for (const qint64 id : coupons)
                        ids.append(id);
                    note = QStringLiteral("coupon to void first");
                    return FakeReply::error(409, QStringLiteral("MEMBER_COUPON_VOID_REQUIRED"),
                        QStringLiteral("Void the member coupon first."),
                        QJsonObject { { "coupon_ids", ids } });
                }
                // Binding a first member needs no approval; only replacing or removing one does.
                // Sending the current member again skips both checks.
                if (previous > 0 && body["approval_token"].toString().trimmed().isEmpty()) {
                    note = QStringLiteral("member change needs approval");
                    return FakeReply::error(403, QStringLiteral("APPROVAL_TOKEN_REQUIRED"),
                        QStringLiteral("A manager must approve the member change."),
                        QJsonObject { { "approval_type", "membership_change" },
                            { "target_type", "order" }, { "target_id", order.value("id") } });
                }
            }
            if (membershipId > 0) {
                order.insert("member", member);
                order.insert("membership_binding_source", "pos_staff");
            } else {
                order.remove("member");
                order.remove("membership_binding_source");
            }
            note = QStringLiteral("order %1 member %2")
                       .arg(order.value("id").toInteger())
                       .arg(membershipId);
            return std::nullopt;
        });
}

FakeReply DemoBenefits::updatePromotionCode(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return orderWrite(
        request, restaurantId, note, [&](QJsonObject &order) -> std::optional<FakeReply> {
            const QString code = request.json()["promotion_code"].toString().trimmed().toUpper();
            // Filled before the order is touched, so a refused code leaves the earlier code's
            // lines standing. An empty code passes with no lines and thereby just removes the
            // earlier code.
            QJsonArray codeLinesOfOrder;
            if (!codeLines(order, code, codeLinesOfOrder))
                return FakeReply::error(422, QStringLiteral("PROMOTION_NOT_APPLICABLE"),
                    QStringLiteral("This code does not apply to the order."));
            // The lines of an earlier code give way to the new code's.
            QJsonArray lines;
            for (const QJsonValue &line : order.value("price_lines").toArray()) {
                // Automatic promotions, coupons and manual discounts carry another promotion_type
                // or none, and are kept in their order.
                if (line["metadata"]["promotion_type"].toString() != u"code")
                    lines.append(line);
            }
            for (const QJsonValue &line : std::as_const(codeLinesOfOrder))
                lines.append(line);
            order.insert("price_lines", lines);
            QJsonArray adjustments = order.value("adjustments").toArray();
            // A trace of the change only. Its amount is 0, so voidAdjustment, which needs a
            // negative amount, never finds it active; the discount itself is in the price lines.
            adjustments.append(QJsonObject { { "id", nextAdjustmentId() },
                { "adjustment_type", "promotion_code_update" }, { "amount_minor", 0 },
                { "reason", "promotion code" },
                { "metadata", QJsonObject { { "promotion_code", code } } } });
            order.insert("adjustments", adjustments);
            // Must come after the new price lines are stored, since the total is worked out from
            // them.
            DemoBackoffice::recount(order);
            note = QStringLiteral("order %1 code \"%2\"")
                       .arg(order.value("id").toInteger())
                       .arg(code);
            return std::nullopt;
        });
}

FakeReply DemoBenefits::voidAdjustment(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    // The adjustment stays in the order's history: voiding appends an entry that points to it and
    // removes the price lines it produced.
    return orderWrite(
        request, restaurantId, note, [&](QJsonObject &order) -> std::optional<FakeReply> {
            const qint64 adjustmentId = request.path.section(u'/', 6, 6).toLongLong();
            QJsonArray adjustments = order.value("adjustments").toArray();
            bool live = false;
            // Walks the entries in the order they were appended. The negative entry switches the
            // flag on and a later void naming it switches it off, so a second void of the same
            // adjustment under a new request gets the 409.
            for (const QJsonValue &entry : std::as_const(adjustments)) {
                if (entry["id"].toInteger() == adjustmentId
                    && entry["amount_minor"].toInteger() < 0)
                    live = true;
                if (entry["adjustment_type"].toString() == u"adjustment_void"
                    && entry["metadata"]["voids_adjustment_id"].toInteger() == adjustmentId)
                    live = false;
            }
            if (!live)
                return FakeReply::error(409, QStringLiteral("ADJUSTMENT_NOT_ACTIVE"),
                    QStringLiteral("This adjustment is not on the order."));
            adjustments.append(QJsonObject { { "id", nextAdjustmentId() },
                { "adjustment_type", "adjustment_void" }, { "amount_minor", 0 },
                { "reason", request.json()["reason"].toString() },
                { "metadata", QJsonObject { { "voids_adjustment_id", adjustmentId } } } });
            order.insert("adjustments", adjustments);
            QJsonArray lines;
            for (const QJsonValue &line : order.value("price_lines").toArray()) {
                // A line that names no adjustment reads as 0 and so survives the void of any
                // positive id.
                if (line["metadata"]["order_adjustment_id"].toInteger() != adjustmentId)
                    lines.append(line);
            }
            order.insert("price_lines", lines);
            DemoBackoffice::recount(order);
            note = QStringLiteral("adjustment %1 voided").arg(adjustmentId);
            return std::nullopt;
        });
}

FakeReply DemoBenefits::voidCouponRedemption(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    // Needed before the search: once the coupon is voided no order counts it as redeemed, and a
    // repeated request would get a 404 instead of its first answer.
    if (const std::optional<FakeReply> again = m_answers.replay(request, note))
        return *again;
    const qint64 couponId = request.path.section(u'/', 4, 4).toLongLong();
    for (const QJsonObject &listed : m_backoffice.orders(restaurantId)) {
        // Skips orders where the coupon was already voided, as its lines there add up to 0.
        if (!redeemedCoupons(listed).contains(couponId))
            continue;
        // The loop runs over copies, so the stored record is fetched for the edit.
        QJsonObject *order = m_backoffice.orderRecord(listed["id"].toInteger());
        if (DemoBackoffice::priceLocked(*order)) {
            note = QStringLiteral("order %1 has payments").arg(listed["id"].toInteger());
            return priceLocked();
        }
        // A correction line takes the coupon's discount back.
        QJsonArray lines = order->value("price_lines").toArray();
        // Sums what the coupon still takes off, earlier corrections included: a single line of
        // -500 gives 500, and the appended +500 brings the coupon to 0.
        qint64 taken = 0;
        QJsonObject metadata;
        for (const QJsonValue &line : std::as_const(lines)) {
            if (line["metadata"]["member_coupon_id"].toInteger() == couponId) {
                taken -= line["amount_minor"].toInteger();
                // The correction must carry the same member_coupon_id, or redeemedCoupons would go
                // on counting the coupon as live.
                metadata = line["metadata"].toObject();
            }
        }
        lines.append(QJsonObject { { "line_type", "member_coupon" }, { "amount_minor", taken },
            { "label", "Coupon voided" }, { "metadata", metadata } });
        order->insert("price_lines", lines);
        DemoBackoffice::recount(*order);
        m_backoffice.orderRepriced(listed["id"].toInteger());
        note = QStringLiteral("coupon %1 voided on order %2")
                   .arg(couponId)
                   .arg(listed["id"].toInteger());
        const FakeReply reply
            = FakeReply::json({ { "member_coupon_id", couponId }, { "status", "voided" } });
        m_answers.remember(request, reply);
        return reply;
    }
    return FakeReply::error(404, QStringLiteral("COUPON_NOT_REDEEMED"),
        QStringLiteral("This coupon is not redeemed on an open order."));
}

// Prices a ticket that is not an order yet, from the items in the request alone; nothing is
// stored, so there is no replay or lock to check.
FakeReply DemoBenefits::orderPreview(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    const QJsonObject body = request.json();
    const QString lang = body["lang_code"].toString();
    // At the prices the back office set since, as the menus answer and new orders have them.
    MenuPrices prices = MenuPrices::of(restaurantId);
    // Without a cashier among the restaurant's children the plain menu prices apply.
    if (const DemoCashier *dining = m_restaurant.findChild<DemoCashier *>()) {
        const QJsonObject changes = dining->dishChanges(restaurantId);
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
            const QJsonValue price = it.value().toObject().value("unit_price_minor");
            // A change that sets no price, being about something else, leaves the menu's price
            // alone.
            if (price.isDouble())
                prices.dishes.insert(it.key().toLongLong(), price.toInteger());
        }
    }
    qint64 subtotal = 0;
    for (const QJsonValue &line : body["items"].toArray()) {
        // One dish off the menu refuses the whole ticket, so a subtotal never leaves out a line
        // silently.
        const qint64 unit = prices.unitMinor(line.toObject());
        if (unit < 0)
            return FakeReply::error(422, QStringLiteral("MENU_ITEM_NOT_FOUND"),
                QStringLiteral("A dish of the ticket is not on the menu."));
        subtotal += unit * line["quantity"].toInteger(1);
    }

    QJsonArray promotions;
    qint64 discount = 0;
    QString appliedCode;
    const QString code = body["promotion_code"].toString();
    // The automatic discount and the code both work on the full subtotal; neither reduces the base
    // of the other.
    for (const QJsonValue &line : promotionLines(subtotal, code, lang)) {
        const QString type = line["metadata"]["promotion_type"].toString();
        promotions.append(promotion(line["label"].toString(), type.toLatin1().constData(),
            -line["amount_minor"].toInteger()));
        discount -= line["amount_minor"].toInteger();
        // Echoed only when the code produced a line. An unknown code is not refused here; the
        // answer just comes back with an empty promotion_code.
        if (type == u"code")
            appliedCode = code;
    }
    qint64 couponDiscount = 0;
    // A missing coupon id reads as 0 and passes all the branches below without effect.
    const qint64 couponId = body["member_coupon_id"].toInteger();
    if (couponId == usedUpCouponId) {
        note = QStringLiteral("coupon %1 used up").arg(couponId);
        return FakeReply::error(422, QStringLiteral("PROMOTION_NOT_APPLICABLE"),
            QStringLiteral("This coupon has been used up."),
            QJsonArray { QJsonObject { { "reason", "promotion_redemption_limit_reached" } } });
    }
    if (couponId == fiveOffCouponId) {
        // The minimum is measured before other discounts and includes its limit: 2000 passes, 1999
        // is refused.
        if (subtotal < 2000) {
            note = QStringLiteral("coupon %1 below its minimum").arg(couponId);
            return FakeReply::error(422, QStringLiteral("PROMOTION_NOT_APPLICABLE"),
                QStringLiteral("The ticket is below the coupon's minimum spend."));
        }
        couponDiscount = 500;
        promotions.append(promotion(
            say(lang, "€5.00 off over €20.00", "5,00 € menos desde 20,00 €", "满€20减€5"), "code",
            500));
        // Part of the overall discount as well as reported on its own, so the two figures in the
        // answer must not be added together.
        discount += couponDiscount;
    } else if (couponId > 0) {
        return FakeReply::error(
            422, QStringLiteral("PROMOTION_NOT_APPLICABLE"), QStringLiteral("Unknown coupon."));
    }
    // Caps the discount so that the total cannot fall below zero.
    discount = std::min(discount, subtotal);
    const qint64 total = subtotal - discount;
    // Doubling both sides lets half the divisor be added in whole numbers. At 10 percent a total
    // of 2000 gives (2000 * 20 + 110) / 220 = 182, where the exact share is 181.8.
    const int vat = vatPercent(restaurantId);
    // VAT is included in the prices: its share of the total, rounded half up.
    const qint64 tax = (total * vat * 2 + (100 + vat)) / (2 * (100 + vat));
    note = QStringLiteral("subtotal %1, discount %2").arg(subtotal).arg(discount);
    return FakeReply::json(
        { { "currency", "EUR" }, { "promotion_code", appliedCode }, { "subtotal_minor", subtotal },
            { "discount_minor", discount }, { "member_coupon_discount_minor", couponDiscount },
            { "total_minor", total }, { "tax_price_mode", "inclusive" }, { "tax_minor", tax },
            { "tax_disclaimer",
                say(lang, "Prices include VAT", "Precios con IVA incluido", "价格已含增值税") },
            { "promotion_results", promotions } });
}

// Both promotions can apply at once, the automatic one first. Amounts are negative, in the form of
// an order's price lines.
QJsonArray DemoBenefits::promotionLines(
    qint64 subtotalMinor, const QString &promotionCode, const QString &langCode)
{
    QJsonArray lines;
    if (subtotalMinor >= automaticThresholdMinor) {
        lines.append(QJsonObject { { "line_type", "promotion" },
            { "amount_minor", -automaticDiscountMinor },
            { "label", say(langCode, "Spend 30, save 3", "Gasta 30, ahorra 3", "满30减3") },
            { "metadata",
                QJsonObject { { "promotion_id", 9100 }, { "promotion_type", "auto" } } } });
    }
    // A subtotal of 0 gets no line, so the code then counts as not applied.
    if (promotionCode == QLatin1String(welcomeCode) && subtotalMinor > 0) {
        // Rounded half up like codeLines: 3335 gives (33350 + 50) / 100 = 334. The promotion_type
        // of code is the mark by which updatePromotionCode recognises lines to replace.
        lines.append(QJsonObject { { "line_type", "promotion" },
            { "amount_minor", -((subtotalMinor * 10 + 50) / 100) },
            { "label",
                say(langCode, "Welcome 10% off", "Bienvenida: 10 % de descuento", "新客九折") },
            { "metadata",
                QJsonObject { { "promotion_id", 9101 }, { "promotion_type", "code" } } } });
    }
    return lines;
}

// Gives an empty object when no policy applies, which the request handler turns into a 404. Both
// policies belong to the harbour restaurant, so the same staff numbers get none elsewhere.
QJsonObject DemoBenefits::discountPolicy(qint64 restaurantId, const QString &staffNo)
{
    // Rates are in basis points and amounts in cents: the cashier's 1000, 500 and 50 mean at most
    // 10 percent, €5.00 off and €0.50 of rounding.
    const auto policy = [restaurantId](
                            qint64 staffId, qint64 rate, qint64 amount, qint64 rounding) {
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
    // The caller must have a staff member, whose number selects the policy, so this handler
    // belongs behind a signed-in route.
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    const QJsonObject policy = discountPolicy(restaurantId, who.staff->staffNo);
    note = QStringLiteral("policy of %1").arg(who.staff->staffNo);
    if (policy.isEmpty())
        return FakeReply::error(
            404, QStringLiteral("NOT_FOUND"), QStringLiteral("No discount policy applies."));
    return FakeReply::json(policy);
}

} // namespace quorvale::test
