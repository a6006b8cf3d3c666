// The terminal's orders in the demo dining room: creates and additions priced from the demo
// menu, member coupons, gifts and discounts with the staff member's discount policy.
#include "demo/demo_backoffice.h"
#include "demo/demo_benefits.h"
#include "demo/demo_cashier.h"
#include "demo/demo_catalog.h"
#include "demo/demo_checkout.h"
#include "demo/demo_kitchen.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"

#include "core/json_readers.h"
#include "support/fake_cloud.h"

#include <QHash>

namespace quorvale::test {

// Turns a JSON value into an integer, with 0 standing for anything json::intValue cannot read.
// Callers rely on that: ids are tested with "> 0" and quantities are raised to at least 1, so an
// absent field needs no separate check.
qint64 demoNumberOf(const QJsonValue &value)
{
    return json::intValue(value).value_or(0);
}

// Reads the id at a position between slashes. A leading slash makes segment 0 the empty piece
// before it, so in "/a/b/c/17/d/5" segment 4 is 17 and segment 6 is 5. Order ids are read from 4
// and item ids from 6.
qint64 demoPathId(const RecordedRequest &request, int segment)
{
    return json::intValue(request.path.section(QLatin1Char('/'), segment, segment)).value_or(0);
}

namespace {

// UTC in ISO form, so the stored times do not depend on the zone of the machine running the demo.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// A payment of the order is pending or taken: its price stays as it is.
std::optional<FakeReply> priceLockRefusal(const QJsonObject &order, QString &note)
{
    // An empty result means the price may still change. The note is written only on refusal, and
    // callers ask before they touch the order, so a refused change leaves no trace on it.
    if (!DemoBackoffice::priceLocked(order))
        return std::nullopt;
    note = QStringLiteral("order %1 has payments")
               .arg(order.value("display_number_text").toString());
    return demoRefusal(409, "ORDER_PRICE_LOCKED", "This order has payments; its price is locked.");
}

// The demo menu in English, by the ids an order line names.
struct MenuIndex {
    // One dish by menu_item_id. The order is priced from this entry, not from any price the
    // terminal sends.
    struct Dish {
        QString name;
        // Prices here are in minor units: 500 is €5.00.
        qint64 priceMinor = 0;
        bool soldOut = false;
    };
    // One choice of a spec group. The group id is kept beside it because an order line names just
    // the option, while the recorded order states both.
    struct Option {
        qint64 groupId = 0;
        QString name;
        // Added to the price for each pick of the option, so two picks of a 50 option add 100.
        qint64 deltaMinor = 0;
    };
    // One choice inside a combo. It is keyed by combo_option_id rather than by the dish it brings,
    // since the extra charge belongs to the choice and not to the dish.
    struct Component {
        QString groupName;
        qint64 menuItemId = 0;
        QString name;
        qint64 deltaMinor = 0;
    };
    QHash<qint64, Dish> dishes;
    QHash<qint64, Option> options;
    QHash<qint64, Component> components;

    // Flattens the nested menus into three hashes for lookup by id. An id that appears again, such
    // as a dish listed in two categories, replaces the earlier entry.
    MenuIndex(qint64 restaurantId, const QJsonObject &availability, const QJsonObject &changes)
    {
        // The inner call applies the dish changes to the base menu and the outer one applies
        // availability to that result, so the names, prices and sold-out flags read below already
        // carry both.
        const QJsonObject menus = DemoCatalog::withAvailability(
            DemoCatalog::withDishChanges(DemoCatalog::menus(restaurantId, QStringLiteral("en"),
                                             QStringLiteral("dine_in"), 0, QString()),
                changes),
            availability);
        for (const QJsonValue &menu : menus.value("items").toArray()) {
            for (const QJsonValue &category : menu["categories"].toArray()) {
                for (const QJsonValue &dish : category["items"].toArray()) {
                    dishes.insert(dish["menu_item_id"].toInteger(),
                        { dish["name"].toString(), dish["unit_price_minor"].toInteger(),
                            dish["is_sold_out"].toBool() });
                    // Spec options of plain dishes and of combo components go into the same hash,
                    // which lets chosen() serve both kinds of line.
                    addOptions(dish["spec_groups"].toArray());
                    for (const QJsonValue &group : dish["combo_groups"].toArray()) {
                        for (const QJsonValue &choice : group["options"].toArray()) {
                            components.insert(choice["combo_option_id"].toInteger(),
                                { group["name"].toString(),
                                    choice["component_menu_item_id"].toInteger(),
                                    choice["name"].toString(),
                                    choice["price_delta_minor"].toInteger() });
                            // A component can have spec groups of its own. Without this call its
                            // picked options would be found neither by name nor by price.
                            addOptions(choice["spec_groups"].toArray());
                        }
                    }
                }
            }
        }
    }

    // Drops the group level and keeps the group's id in each option.
    void addOptions(const QJsonArray &groups)
    {
        for (const QJsonValue &group : groups) {
            for (const QJsonValue &option : group["options"].toArray())
                options.insert(option["spec_option_id"].toInteger(),
                    { group["spec_group_id"].toInteger(), option["name"].toString(),
                        option["price_delta_minor"].toInteger() });
        }
    }

    // The chosen options as the order records them, and what they add to one unit.
    QJsonArray chosen(const QJsonArray &picked, qint64 &deltaMinor) const
    {
        // deltaMinor is added to, not reset: the caller passes its running price and gets it back
        // raised. Starting at 900, an option of 50 picked twice makes it 1000.
        QJsonArray out;
        for (const QJsonValue &value : picked) {
            const qint64 id = demoNumberOf(value["spec_option_id"]);
            // A missing, zero or negative quantity counts as one, so a pick cannot lower the price
            // through its count.
            const qint64 quantity = std::max<qint64>(1, demoNumberOf(value["quantity"]));
            // For an id that is not in the hash, value() gives a default Option: the pick is still
            // recorded, with group 0, an empty name and no charge.
            const Option option = options.value(id);
            deltaMinor += option.deltaMinor * quantity;
            out.append(QJsonObject { { "spec_group_id", option.groupId }, { "spec_option_id", id },
                { "option_name", option.name }, { "price_delta_minor", option.deltaMinor },
                { "quantity", quantity } });
        }
        return out;
    }
};

// Lists the final states, so any other status, including an absent one, counts as open. A new
// final status has to be added here or orders in it would keep taking items.
bool isOpenOrder(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    return status != u"completed" && status != u"cancelled" && status != u"rejected"
        && status != u"voided";
}

// QJsonObject hands out its arrays by value, so the extended list has to be inserted again to take
// effect. A missing key starts as an empty list.
void append(QJsonObject &order, const char *key, const QJsonObject &entry)
{
    QJsonArray list = order.value(QLatin1String(key)).toArray();
    list.append(entry);
    order.insert(QLatin1String(key), list);
}

} // namespace

// Prices a batch of ticket lines and gives them ids. The result is a flat list in which each combo
// is followed by its components, tied to it by parent_order_item_id. One unknown or sold-out dish
// rejects the whole batch with nullopt; an empty batch gives an empty list, which callers must
// handle themselves.
std::optional<QJsonArray> DemoCashier::orderItems(qint64 restaurantId, const QJsonArray &lines)
{
    // Built anew for each batch, so a dish marked sold out or changed since the last ticket is
    // seen here.
    const MenuIndex menu(restaurantId, availability(restaurantId), dishChanges(restaurantId));
    QJsonArray items;
    for (const QJsonValue &value : lines) {
        const QJsonObject line = value.toObject();
        const qint64 dishId = demoNumberOf(line["menu_item_id"]);
        if (!menu.dishes.contains(dishId) || menu.dishes.value(dishId).soldOut)
            return std::nullopt;
        const MenuIndex::Dish dish = menu.dishes.value(dishId);
        const qint64 quantity = std::max<qint64>(1, demoNumberOf(line["quantity"]));
        // The price of one unit with everything on it. A dish of 1200 with an option of 50 and one
        // combo choice of 100 ends at 1350, and two of them total 2700.
        qint64 unit = dish.priceMinor;
        const QJsonArray options = menu.chosen(line["options"].toArray(), unit);
        // Taken before the components are built, because each of them stores this id as its
        // parent. Ids given out before a later line is rejected are not reused.
        const qint64 itemId = m_nextItemId++;
        QJsonArray components;
        for (const QJsonValue &choiceValue : line["combo_selections"].toArray()) {
            const QJsonObject choice = choiceValue.toObject();
            const qint64 optionId = demoNumberOf(choice["combo_option_id"]);
            const MenuIndex::Component component = menu.components.value(optionId);
            const qint64 choiceQuantity = std::max<qint64>(1, demoNumberOf(choice["quantity"]));
            // Starts with the choice's own surcharge; chosen() then adds the component's options,
            // and the sum goes onto the unit price of the parent dish.
            qint64 extra = component.deltaMinor * choiceQuantity;
            const QJsonArray componentOptions = menu.chosen(choice["options"].toArray(), extra);
            unit += extra;
            // Component rows carry zero prices because their extras are already in the parent's
            // total. Giving them a price as well would charge the guest twice wherever the rows
            // are summed.
            components.append(
                QJsonObject { { "id", m_nextItemId++ }, { "parent_order_item_id", itemId },
                    { "combo_group_id", demoNumberOf(choice["combo_group_id"]) },
                    { "combo_option_id", optionId }, { "combo_group_name", component.groupName },
                    { "menu_item_id", component.menuItemId }, { "name", component.name },
                    { "quantity", choiceQuantity },
                    { "unit_price_minor", 0 }, { "total_minor", 0 },
                    { "options", componentOptions },
                    { "options_text", demoOptionsText(componentOptions) }, { "status", "active" } });
        }
        items.append(QJsonObject { { "id", itemId }, { "menu_id", demoNumberOf(line["menu_id"]) },
            { "category_id", demoNumberOf(line["category_id"]) }, { "menu_item_id", dishId },
            { "name", dish.name }, { "quantity", quantity },
            { "unit_price_minor", dish.priceMinor }, { "total_minor", unit * quantity },
            { "options", options }, { "options_text", demoOptionsText(options) },
            { "status", "active" } });
        for (const QJsonValue &component : components)
            items.append(component);
    }
    return items;
}

// Finds an order only among those of the given restaurant, so an id belonging to another one gives
// nullptr. The pointer leads to the back office's own record: what callers write through it
// changes the stored order.
QJsonObject *DemoCashier::orderOf(qint64 restaurantId, qint64 id)
{
    for (const QJsonObject &order : m_backoffice.orders(restaurantId)) {
        if (order.value("id").toInteger() == id)
            return m_backoffice.orderRecord(id);
    }
    return nullptr;
}

// Builds the order locally and hands it to the back office only after the type, dishes, promotion
// code, table and party have been accepted. A refusal on the way returns early and stores no
// order.
FakeReply DemoCashier::createOrder(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        const QJsonObject body = request.json();
        const QString type = body.value("order_type").toString();
        if (type != u"dine_in" && type != u"takeaway") {
            note = QStringLiteral("order type %1").arg(type.left(20));
            return demoRefusal(422, "VALIDATION_ERROR", "Unknown order type.");
        }
        const QJsonArray lines = body.value("items").toArray();
        // An empty ticket is turned into nullopt here, so it gets the same refusal as an
        // unavailable dish and no order without lines is created.
        const std::optional<QJsonArray> items
            = lines.isEmpty() ? std::nullopt : orderItems(restaurantId, lines);
        if (!items) {
            note = QStringLiteral("a dish is not on the menu or sold out");
            return demoRefusal(
                422, "MENU_ITEM_UNAVAILABLE", "A dish of the ticket cannot be ordered now.");
        }

        // The id is read several times but advanced only once the order is stored, so a refused
        // create does not use up a number. The display number is padded to two digits: an id equal
        // to firstCreatedOrderId shows as D06, and one four higher as D10.
        QJsonObject order { { "id", m_nextOrderId },
            { "order_no",
                QStringLiteral("%1-%2")
                    .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
                    .arg(m_nextOrderId) },
            { "display_number_text",
                QStringLiteral("D%1").arg(
                    m_nextOrderId - firstCreatedOrderId + 6, 2, 10, QLatin1Char('0')) },
            { "order_type", type }, { "order_source", "pos" }, { "status", "accepted" },
            { "payment_status", "unpaid" }, { "currency", "EUR" }, { "created_at", nowText() },
            { "submitted_at", nowText() }, { "items", *items }, { "item_batches", QJsonArray() },
            { "adjustments", QJsonArray() }, { "price_lines", QJsonArray() },
            { "bill_facts", QJsonArray() }, { "kds_status", "queued" },
            { "effective_kds_pending", true },
            // Guests at a table pay after eating; a takeaway pays first.
            { "checkout_mode", type == u"dine_in" ? "postpaid" : "prepaid" } };
        // Without a positive membership id the key is left out altogether, rather than stored as
        // member 0.
        if (const qint64 member = demoNumberOf(body.value("membership_id")); member > 0)
            order.insert("member", QJsonObject { { "membership_id", member } });
        // What the preview offered this ticket: the automatic promotion, the promotion code.
        qint64 subtotal = 0;
        // Only top-level rows count. They have no parent_order_item_id, which reads as 0;
        // component rows carry their parent's id and are passed over.
        for (const QJsonValue &item : *items) {
            if (item["parent_order_item_id"].toInteger() == 0)
                subtotal += item["total_minor"].toInteger();
        }
        // Trimmed and upper-cased before use, so " five " and "FIVE" are the same code to the
        // lookup and on the stored order.
        const QString code = body.value("promotion_code").toString().trimmed().toUpper();
        const QJsonArray promotions
            = DemoBenefits::promotionLines(subtotal, code, body.value("lang_code").toString());
        // The automatic promotion can give a line even when the code gives none, so a non-empty
        // list proves nothing. Only a line whose metadata says "code" shows that the typed code
        // took effect.
        const bool codeApplies = std::any_of(promotions.begin(), promotions.end(),
            [](const QJsonValue &line) {
                return line["metadata"]["promotion_type"].toString() == u"code";
            });
        // A typed code without effect refuses the whole order instead of silently charging the
        // guest without it. An order with no code passes.
        if (!code.isEmpty() && !codeApplies) {
            note = QStringLiteral("code %1 does not apply").arg(code.left(20));
            return demoRefusal(
                422, "PROMOTION_NOT_APPLICABLE", "This code does not apply to the order.");
        }
        order.insert("price_lines", promotions);
        if (codeApplies) {
            order.insert("promotion_code", code);
            // The amount is 0 because this entry only records that a code was entered; the
            // promotion lines themselves are in price_lines.
            order.insert("adjustments",
                QJsonArray { QJsonObject { { "id", m_nextAdjustmentId++ },
                    { "adjustment_type", "promotion_code_update" }, { "amount_minor", 0 },
                    { "reason", "promotion code" },
                    { "metadata", QJsonObject { { "promotion_code", code } } } } });
        }

        if (type == u"dine_in") {
            const qint64 tableId = demoNumberOf(body.value("table_id"));
            const qint64 askedSession = demoNumberOf(body.value("table_session_id"));
            const qint64 askedParty = demoNumberOf(body.value("table_session_party_id"));
            const int guests = int(std::max<qint64>(1, demoNumberOf(body.value("guest_count"))));
            // Searches the restaurant's tables and yields an empty object when the id is not among
            // them. An unknown table and a reserved one then share the same refusal.
            const QJsonObject layout = [&] {
                for (const QJsonValue &table : tables(restaurantId).value("items").toArray()) {
                    if (table["id"].toInteger() == tableId)
                        return table.toObject();
                }
                return QJsonObject();
            }();
            if (layout.isEmpty() || layout.value("occupancy").toString() == u"reserved") {
                note = QStringLiteral("table %1 cannot take orders").arg(tableId);
                return demoRefusal(422, "TABLE_NOT_AVAILABLE", "This table cannot take orders.");
            }
            const Session *at = sessionAtTable(restaurantId, tableId);
            // Guards against a terminal with an outdated view of the table. Asking for session 7
            // is refused when the table now holds session 9 or none, and so is naming a party
            // without its session. With neither named, the order joins whatever session is at the
            // table.
            if ((askedSession > 0 && (!at || at->id != askedSession))
                || (askedSession == 0 && askedParty > 0)) {
                note = QStringLiteral("table %1's session changed").arg(tableId);
                return demoRefusal(409, "TABLE_SESSION_CHANGED", "The table's session changed.");
            }
            // The table lookup gives a read-only session, so the one to be changed is fetched
            // again by id. When there is none, a new session is opened with this order's guest
            // count.
            Session *session = at ? openSession(restaurantId, at->id) : nullptr;
            if (!session) {
                m_sessions.append({ m_nextSessionId++, restaurantId, tableId, guests,
                    QDateTime::currentDateTimeUtc(), true, {} });
                // The pointer is taken after the append, since growing the list may move its
                // elements. For the same reason the earlier lookup result must not be used from
                // here on.
                session = &m_sessions.last();
            }
            // A named party must belong to this session and still be open. Without one the order
            // starts a new party, so two such orders at one table share the session but not the
            // party.
            qint64 partyId = askedParty;
            if (partyId > 0) {
                const bool open = std::any_of(session->parties.cbegin(), session->parties.cend(),
                    [&](const Party &party) { return party.id == partyId && party.open; });
                if (!open) {
                    note = QStringLiteral("party %1 has left").arg(partyId);
                    return demoRefusal(409, "TABLE_PARTY_CLOSED", "The dining party has left.");
                }
            } else {
                partyId = m_nextPartyId++;
                session->parties.append({ partyId, true });
            }
            order.insert("table_id", tableId);
            order.insert("table_code", layout.value("name"));
            order.insert("table_name", layout.value("name"));
            order.insert("table_session_id", session->id);
            order.insert("table_session_party_id", partyId);
            order.insert("guest_count", guests);
        } else {
            // A takeaway has no table to be found by, so its display number doubles as the pickup
            // code.
            order.insert("pickup_code", order.value("display_number_text"));
        }
        // Runs once the items and price lines are in place and before the order is stored, queued
        // for the kitchen and returned, so that all three work from the recounted order. The total
        // in the note below is read from it too.
        DemoBackoffice::recount(order);
        m_backoffice.addOrder(restaurantId, order);
        // The id moves on only here, after its last use for this order.
        m_createdOrderIds.append(m_nextOrderId++);
        const QString display = order.value("display_number_text").toString();
        realtime().queueKitchenOrder(restaurantId, order, *items);
        note = QStringLiteral("order %1 created (%2 lines, %3), kitchen ticket queued")
                   .arg(display)
                   .arg(lines.size())
                   .arg(order.value("total_minor").toInteger());
        return FakeReply::json(order, 201);
    });
}

// Appends a further round to an existing order. Every check, including the one on the dishes,
// comes before the first write, so either the whole batch is added or the order stays as it was.
FakeReply DemoCashier::addItems(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        QJsonObject *order = orderOf(restaurantId, demoPathId(request, 4));
        if (!order) {
            note = QStringLiteral("no such order");
            return demoRefusal(404, "ORDER_NOT_FOUND", "No such order.");
        }
        const QString display = order->value("display_number_text").toString();
        const QStringList rights
            = m_restaurant.auth().staffPermissions(m_restaurant.caller(request).staff->staffNo);
        // Either right is enough: a role that may update orders in general needs no separate right
        // to add items.
        if (!rights.contains(QStringLiteral("order.add_items"))
            && !rights.contains(QStringLiteral("order.update"))) {
            note = QStringLiteral("the staff member may not add items");
            return demoRefusal(403, "PERMISSION_DENIED", "Your role cannot add items to orders.");
        }
        // Both conditions matter, as an order may still be open in the kitchen while a payment has
        // begun. The payment status must read exactly "unpaid"; an absent one is refused as well.
        if (!isOpenOrder(*order) || order->value("payment_status").toString() != u"unpaid") {
            note = QStringLiteral("order %1 takes no more items").arg(display);
            return demoRefusal(
                409, "ORDER_APPEND_NOT_ALLOWED", "This order can no longer take items.");
        }
        const std::optional<QJsonArray> items
            = orderItems(restaurantId, request.json().value("items").toArray());
        // orderItems() returns an empty list for an empty request, not nullopt, so both cases are
        // tested.
        if (!items || items->isEmpty()) {
            note = QStringLiteral("a dish is not on the menu or sold out");
            return demoRefusal(
                422, "MENU_ITEM_UNAVAILABLE", "A dish of the ticket cannot be ordered now.");
        }
        QJsonArray all = order->value("items").toArray();
        for (const QJsonValue &item : *items)
            all.append(item);
        order->insert("items", all);
        DemoBackoffice::recount(*order);
        // The order is already stored, so the back office is told of the new price by id. The same
        // pair, recount and then orderRepriced, closes every change to an existing order here; a
        // new order goes through addOrder instead.
        m_backoffice.orderRepriced(order->value("id").toInteger());
        // Only the new rows go with the ticket. Passing the full item list would queue the earlier
        // rounds for the kitchen a second time.
        realtime().queueKitchenOrder(restaurantId, *order, *items);
        // Counts rows, not ticket lines: a combo with two components counts as three. The note of
        // createOrder counts ticket lines instead.
        note = QStringLiteral("%1 items added to order %2, kitchen ticket queued")
                   .arg(items->size())
                   .arg(display);
        return FakeReply::json(*order);
    });
}

// Takes the coupon from the path but the order from the body, and answers with the two ids rather
// than the order, so a caller wanting the new total has to read the order separately.
FakeReply DemoCashier::redeemCoupon(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        const qint64 couponId = demoPathId(request, 4);
        const qint64 orderId = demoNumberOf(request.json().value("order_id"));
        QJsonObject *order = orderOf(restaurantId, orderId);
        if (!order) {
            note = QStringLiteral("no order %1").arg(orderId);
            return demoRefusal(404, "ORDER_NOT_FOUND", "No such order.");
        }
        if (const std::optional<FakeReply> locked = priceLockRefusal(*order, note))
            return *locked;
        // The demo has a single redeemable coupon; any other id gets the used-up answer.
        if (couponId != DemoBenefits::fiveOffCouponId) {
            note = QStringLiteral("coupon %1 cannot be used").arg(couponId);
            return demoRefusal(
                422, "PROMOTION_REDEMPTION_LIMIT_REACHED", "This coupon has been used up.");
        }
        // Reductions are stored as negative amounts: -500 is the €5.00 of the label.
        append(*order, "price_lines",
            { { "line_type", "coupon" }, { "amount_minor", -500 }, { "label", "€5.00 off" },
                { "metadata",
                    QJsonObject {
                        { "member_coupon_id", couponId }, { "coupon_code", "FIVE" } } } });
        DemoBackoffice::recount(*order);
        m_backoffice.orderRepriced(order->value("id").toInteger());
        note = QStringLiteral("coupon %1 on order %2").arg(couponId).arg(orderId);
        return FakeReply::json({ { "member_coupon_id", couponId }, { "order_id", orderId } });
    });
}

// Decides whether a gift or discount may go ahead; an empty result means yes. A token, when sent,
// decides alone: a bad one is refused even if the staff member's own limit would have covered the
// amount. Callers finish their other checks first, so a request refused there never reaches the
// token.
std::optional<FakeReply> DemoCashier::approvalRefusal(const RecordedRequest &request,
    qint64 restaurantId, const QJsonObject &target, const QString &limitKind, qint64 amountMinor,
    QString &note)
{
    const QString token = request.json().value("approval_token").toString().trimmed();
    if (!token.isEmpty()) {
        // One approval, one change of the kind and target it was asked for.
        if (!takeApproval(token, target.value("approval_type").toString(),
                target.value("target_id").toInteger())) {
            note = QStringLiteral("approval token not valid for this change");
            return demoRefusal(403, "APPROVAL_TOKEN_INVALID", "This approval is not valid here.");
        }
        return std::nullopt;
    }
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    const QJsonObject policy = DemoBenefits::discountPolicy(restaurantId, who.staff->staffNo);
    // Rates are compared with the rate limit and everything else with the amount limit. With a
    // limit of 1000 basis points, which is 10 %, a rate of 1000 passes and 1500 needs a manager,
    // whatever the money involved.
    const bool byRate = limitKind == u"discount_percentage";
    const qint64 limit = byRate ? policy.value("max_discount_rate_basis_points").toInteger()
                                : policy.value("max_discount_amount_minor").toInteger();
    const qint64 asked = byRate ? target.value("rate_basis_points").toInteger() : amountMinor;
    // Reaching the limit exactly is allowed. Without a policy there is no limit to stay under, so
    // each such change needs approval.
    if (!policy.isEmpty() && asked <= limit)
        return std::nullopt;
    // The refusal repeats the type and target that a later token is checked against, and gives the
    // amount in money. The rate served only the comparison above and is taken out.
    QJsonObject details = target;
    details.remove("rate_basis_points");
    details.insert("amount_minor", amountMinor);
    details.insert("currency", "EUR");
    if (!policy.isEmpty()) {
        details.insert("limit_kind", limitKind);
        details.insert("policy", policy);
    }
    note = QStringLiteral("%1 of %2 needs a manager")
               .arg(target.value("approval_type").toString())
               .arg(amountMinor);
    return FakeReply::error(403, QStringLiteral("APPROVAL_TOKEN_REQUIRED"),
        QStringLiteral("A manager must approve this change."), details);
}

// Makes one item free by adding a negative price line for what it is charged, leaving the item row
// itself as it was.
FakeReply DemoCashier::giftItem(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        QJsonObject *order = orderOf(restaurantId, demoPathId(request, 4));
        const qint64 itemId = demoPathId(request, 6);
        QJsonObject item;
        // A missing order is looped over as an empty list, so it ends in the item refusal below.
        // Past that point a found item also proves that the order pointer is set. Components are
        // skipped, as a combo can only be gifted as a whole.
        for (const QJsonValue &value : order ? order->value("items").toArray() : QJsonArray()) {
            if (value["id"].toInteger() == itemId && value["parent_order_item_id"].toInteger() == 0)
                item = value.toObject();
        }
        if (item.isEmpty()) {
            note = QStringLiteral("no item %1").arg(itemId);
            return demoRefusal(404, "ORDER_ITEM_NOT_FOUND", "No such order item.");
        }
        if (const std::optional<FakeReply> locked = priceLockRefusal(*order, note))
            return *locked;
        // The gift line in price_lines is the only mark of an earlier gift, so it is what a repeat
        // is detected by. A second line would take the item's price off twice.
        for (const QJsonValue &line : order->value("price_lines").toArray()) {
            if (line["line_type"].toString() == u"gift"
                && line["order_item_id"].toInteger() == itemId) {
                note = QStringLiteral("item %1 was a gift already").arg(itemId);
                return demoRefusal(
                    409, "ORDER_ITEM_ALREADY_GIFTED", "This item is a gift already.");
            }
        }
        const qint64 amount = DemoBackoffice::chargedItemsOf(*order, itemId);
        const QJsonObject target { { "approval_type", "gift_override" },
            { "target_type", "order_item" }, { "target_id", itemId } };
        if (std::optional<FakeReply> refusal = approvalRefusal(
                request, restaurantId, target, QStringLiteral("discount_amount"), amount, note))
            return *refusal;
        const QJsonObject body = request.json();
        // Taken only after approval, and written to both the adjustment and the price line, so
        // each price line can be traced to the adjustment behind it.
        const qint64 adjustmentId = m_nextAdjustmentId++;
        append(*order, "adjustments",
            { { "id", adjustmentId }, { "adjustment_type", "gift" }, { "amount_minor", -amount },
                { "reason", body.value("reason") }, { "reason_code", body.value("reason_code") },
                { "approved", body.contains("approval_token") } });
        append(*order, "price_lines",
            { { "line_type", "gift" }, { "amount_minor", -amount }, { "order_item_id", itemId },
                { "label", body.value("reason") },
                { "metadata", QJsonObject { { "order_adjustment_id", adjustmentId } } } });
        DemoBackoffice::recount(*order);
        m_backoffice.orderRepriced(order->value("id").toInteger());
        note = QStringLiteral("item %1 of order %2 gifted (%3)%4")
                   .arg(itemId)
                   .arg(order->value("display_number_text").toString())
                   .arg(amount)
                   .arg(body.contains("approval_token") ? QStringLiteral(", approved") : QString());
        return FakeReply::json(*order);
    });
}

// Takes a rate or a fixed amount off the whole order or one item. The amount is worked out first,
// since the validation and the approval limit both depend on it.
FakeReply DemoCashier::discount(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        QJsonObject *order = orderOf(restaurantId, demoPathId(request, 4));
        if (!order) {
            note = QStringLiteral("no such order");
            return demoRefusal(404, "ORDER_NOT_FOUND", "No such order.");
        }
        if (const std::optional<FakeReply> locked = priceLockRefusal(*order, note))
            return *locked;
        const QJsonObject body = request.json();
        // An absent type means a fixed amount, and any type other than "percentage" is handled as
        // one.
        const QString type = body.value("discount_type").toString(QStringLiteral("fixed"));
        const qint64 itemId = demoNumberOf(body.value("order_item_id"));
        const qint64 rate = demoNumberOf(body.value("rate_basis_points"));
        // A rate is taken off what the order charges now; a round still waiting for the
        // restaurant is not charged yet.
        qint64 base = DemoCheckout::billableOf(*order);
        for (const QJsonValue &value : order->value("items").toArray()) {
            // For an item discount the base narrows to what that item is charged, so the rate
            // applies to it alone and the discount cannot exceed it.
            if (itemId > 0 && value["id"].toInteger() == itemId)
                base = DemoBackoffice::chargedItemsOf(*order, itemId);
        }
        const bool percentage = type == u"percentage";
        // Adding 5000 before the division rounds halves up. At 1000 basis points a base of 1995
        // gives 199.5, taken as 200, while 1994 gives 199.
        const qint64 amount
            = percentage ? (base * rate + 5000) / 10000 : demoNumberOf(body.value("amount_minor"));
        // A rate must lie between 1 and 10000, the latter being the full price, and a fixed amount
        // must be at least 1. Neither may exceed the base, and a blank reason is refused too.
        if ((percentage && (rate < 1 || rate > 10000)) || (!percentage && amount < 1)
            || amount > base || body.value("reason").toString().trimmed().isEmpty()) {
            note = QStringLiteral("discount %1 %2 refused").arg(type).arg(amount);
            return demoRefusal(422, "VALIDATION_ERROR", "This discount cannot be applied.");
        }
        // The target is the order even when a single item is discounted, so an approval has to be
        // asked for with the order's id. The rate is included for the limit check.
        const QJsonObject target { { "approval_type", "discount_override" },
            { "target_type", "order" }, { "target_id", order->value("id") },
            { "rate_basis_points", rate } };
        if (std::optional<FakeReply> refusal = approvalRefusal(request, restaurantId, target,
                percentage ? QStringLiteral("discount_percentage")
                           : QStringLiteral("discount_amount"),
                amount, note))
            return *refusal;
        const qint64 adjustmentId = m_nextAdjustmentId++;
        // A discount on an item is always recorded as "item_discount", whether it came as a rate
        // or an amount; one on the order keeps the type that was sent.
        const QString kind = itemId > 0 ? QStringLiteral("item_discount") : type;
        QJsonObject line { { "line_type", kind }, { "amount_minor", -amount },
            { "label", body.value("reason") },
            { "metadata", QJsonObject { { "order_adjustment_id", adjustmentId } } } };
        if (itemId > 0)
            line.insert("order_item_id", itemId);
        // Kept only for percentages, so a line without this key is known to be a plain amount.
        if (percentage)
            line.insert("rate_basis_points", rate);
        append(*order, "adjustments",
            { { "id", adjustmentId }, { "adjustment_type", kind }, { "amount_minor", -amount },
                { "reason", body.value("reason") } });
        append(*order, "price_lines", line);
        DemoBackoffice::recount(*order);
        m_backoffice.orderRepriced(order->value("id").toInteger());
        note = QStringLiteral("%1 of %2 on order %3")
                   .arg(kind)
                   .arg(amount)
                   .arg(order->value("display_number_text").toString());
        return FakeReply::json(*order);
    });
}

} // namespace quorvale::test
