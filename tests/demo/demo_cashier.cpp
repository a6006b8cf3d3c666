/*
 * Plays the dining room of a fake restaurant server: fixed tables, the sessions and parties seated
 * at them, and the till's requests that change them. The constructor seeds the scene and registers
 * the routes. Sessions live in m_sessions and orders live in the back office, joined by the ids of
 * session and party that each order carries. A table's state is not stored but worked out from its
 * open session and that session's open orders whenever tables() is asked. Moving a session,
 * closing an empty one and completing a party run through once(), so a repeated request gets its
 * first answer. state() and restore() must agree on their keys.
 */
#include "demo/demo_cashier.h"

#include "core/json_readers.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_kitchen.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_signed_in_route.h"
#include "demo/demo_state.h"

#include <QJsonArray>

#include <algorithm>

namespace quorvale::test {

namespace {

// The id in a path such as /v2/pos/table-sessions/{id}/close-empty.
qint64 idInPath(const RecordedRequest &request)
{
    // The leading slash makes section 0 empty, so in /v2/pos/table-sessions/9203/close-empty
    // section 3 is table-sessions and section 4 is 9203. Text that is no number becomes 0, an id
    // no seeded session has, and the caller's lookup then refuses it.
    return json::intValue(request.path.section(QLatin1Char('/'), 4, 4)).value_or(0);
}

// Gives a UTC time in whole seconds, counted back from the moment of the call. The demo orders
// therefore look equally old on whatever day the tests run.
QString ago(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate);
}

// The fixed part of a table. Whether somebody sits there is not kept here but follows from an open
// session with this table's id.
struct TableLayout {
    qint64 id;
    const char *name;
    qint64 areaId;
    const char *area;
    int capacity;
    bool reserved = false;
};

// The order of the rows is the order in which tables() lists them, and the same rows serve
// whichever restaurant is asked for. Only the session lookup tells restaurants apart.
const TableLayout kTables[] = {
    { DemoCashier::freeTableId, "H1", 1, "Hall", 4 },
    { DemoCashier::busyTableId, "H2", 1, "Hall", 4 },
    { DemoCashier::splitTableId, "H3", 1, "Hall", 4 },
    { DemoCashier::paidTableId, "T1", 2, "Terrace", 4 },
    { DemoCashier::reservedTableId, "T2", 2, "Terrace", 4, true },
    { DemoCashier::emptySessionTableId, "T3", 2, "Terrace", 2 },
    { DemoCashier::freeTerraceTableId, "T4", 2, "Terrace", 4 },
    { DemoCashier::payFirstTableId, "T5", 2, "Terrace", 2 },
};

// The pointer leads into the constant table list, so it stays valid for the whole run. An unknown
// id gives null, which callers must rule out before they read a name from it.
const TableLayout *layoutOf(qint64 tableId)
{
    for (const TableLayout &table : kTables) {
        if (table.id == tableId)
            return &table;
    }
    return nullptr;
}

// Only these four statuses end an order; any other text, even an empty one, counts as open. A paid
// order that is "served" is thus still open and holds its table until completeAndClose sets it to
// "completed".
bool isOpenStatus(const QString &status)
{
    return status != u"completed" && status != u"cancelled" && status != u"rejected"
        && status != u"voided";
}

// The restaurant has neither taken nor refused the order yet. This is the common ground of
// awaitsPayment and awaitsAcceptance, which split such orders between them without overlap.
bool awaitsDecision(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    return status == u"pending" || status == u"submitted";
}

// An order that must be paid before the restaurant takes it, and is not paid yet.
bool awaitsPayment(const QJsonObject &order)
{
    const QString payment = order.value("payment_status").toString();
    // All three conditions must hold. D05 is pending, auto_paid and unpaid, so it waits for
    // payment; once its payment status is "paid" it falls through to awaitsAcceptance for as long
    // as it stays pending.
    return awaitsDecision(order) && order.value("acceptance_mode").toString() == u"auto_paid"
        && (payment == u"unpaid" || payment == u"partial" || payment == u"partially_paid");
}

// An order that must be paid first is held back here, because staff have nothing to decide before
// the money is in. D04, pending with manual acceptance, counts at once; D05 does not while it is
// unpaid.
bool awaitsAcceptance(const QJsonObject &order)
{
    return awaitsDecision(order) && !awaitsPayment(order);
}

// Refunded orders count as paid, since nothing is left to collect. Otherwise a refund would block
// completeAndClose and put the full amount back among what the table owes.
bool isPaid(const QJsonObject &order)
{
    const QString payment = order.value("payment_status").toString();
    return payment == u"paid" || payment == u"partially_refunded" || payment == u"refunded";
}

// Adds up what has been paid on each bill whatever the bill's status, and gives 0 for an order
// without bills. For D02 the single bill gives 1500.
qint64 paidOf(const QJsonObject &order)
{
    qint64 paid = 0;
    for (const QJsonValue &bill : order.value("bill_facts").toArray())
        paid += bill.toObject().value("paid_minor").toInteger();
    return paid;
}

// A locked bill still counts as open because it is not settled; a bill with status "paid" does not
// count.
qint64 openBillsOf(const QJsonObject &order)
{
    qint64 open = 0;
    for (const QJsonValue &bill : order.value("bill_facts").toArray()) {
        const QString status = bill.toObject().value("status").toString();
        if (status == u"open" || status == u"locked")
            ++open;
    }
    return open;
}

// The price difference is in minor units and belongs to one portion: item() adds it to the unit
// price before multiplying by the quantity.
QJsonObject option(qint64 group, qint64 id, const char *name, qint64 delta = 0)
{
    return { { "spec_group_id", group }, { "spec_option_id", id }, { "option_name", name },
        { "price_delta_minor", delta }, { "quantity", 1 } };
}

// A dish of the demo menu (see DemoCatalog) as an order item.
QJsonObject item(qint64 id, qint64 menuItemId, qint64 categoryId, const char *name, int quantity,
    qint64 unitPrice, const QJsonArray &options = {})
{
    // Options raise the line total but not the unit price shown. The noodles at 1380 with a large
    // portion at +200 give (1380 + 200) * 1 = 1580, while unit_price_minor stays 1380.
    qint64 total = unitPrice;
    for (const QJsonValue &chosen : options)
        total += chosen.toObject().value("price_delta_minor").toInteger();
    return { { "id", id }, { "menu_id", 1 }, { "category_id", categoryId },
        { "menu_item_id", menuItemId }, { "name", name }, { "quantity", quantity },
        { "unit_price_minor", unitPrice }, { "total_minor", total * quantity },
        { "options", options }, { "options_text", demoOptionsText(options) },
        { "status", "active" } };
}

// One component of a set, folded into its parent line by the terminal.
QJsonObject component(qint64 id, qint64 parentId, qint64 groupId, qint64 optionId,
    const char *groupName, qint64 menuItemId, const char *name, int quantity,
    const QJsonArray &options = {})
{
    // The price sits on the parent line, so a component carries zeros and adding it up cannot
    // charge the set twice. parent_order_item_id must be the id of the set's own line in the same
    // order.
    return { { "id", id }, { "parent_order_item_id", parentId }, { "combo_group_id", groupId },
        { "combo_option_id", optionId }, { "combo_group_name", groupName },
        { "menu_item_id", menuItemId }, { "name", name }, { "quantity", quantity },
        { "unit_price_minor", 0 }, { "total_minor", 0 }, { "options", options },
        { "options_text", demoOptionsText(options) }, { "status", "active" } };
}

// Where an order belongs. These ids have to match an entry of m_sessions, since openOrders finds
// orders by session id and completeAndClose sorts them by party id.
struct Seat {
    qint64 tableId;
    qint64 sessionId;
    qint64 partyId;
    int guests;
};

// Builds a whole order with empty lists for adjustments, price lines, bills and rounds, which
// seed() then fills where a scene needs them. seat.tableId must be one of kTables, because the
// layout found for it is read without a check.
QJsonObject dineInOrder(qint64 id, const char *display, const char *source, const char *status,
    const char *payment, const Seat &seat, int minutesAgo, const QJsonArray &items)
{
    const TableLayout *table = layoutOf(seat.tableId);
    qint64 total = 0;
    for (const QJsonValue &line : items) {
        // Lines from item() have no parent id, which reads as 0, so only top-level lines are
        // added. For D01 that is 1580 + 2980 = 4560, while item_count counts the components too
        // and gives 5.
        if (line.toObject().value("parent_order_item_id").toInteger() == 0)
            total += line.toObject().value("total_minor").toInteger();
    }
    return { { "id", id },
        { "order_no",
            QStringLiteral("%1-%2")
                .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
                .arg(id) },
        { "display_number_text", display }, { "order_type", "dine_in" }, { "order_source", source },
        { "status", status }, { "payment_status", payment }, { "currency", "EUR" },
        { "created_at", ago(minutesAgo) }, { "submitted_at", ago(minutesAgo) },
        { "table_id", seat.tableId }, { "table_code", table->name }, { "table_name", table->name },
        { "table_session_id", seat.sessionId }, { "table_session_party_id", seat.partyId },
        { "checkout_mode", "postpaid" },
        { "guest_count", seat.guests }, { "items", items }, { "item_batches", QJsonArray() },
        { "adjustments", QJsonArray() }, { "price_lines", QJsonArray() },
        { "bill_facts", QJsonArray() }, { "total_minor", total }, { "item_count", items.size() } };
}

} // namespace

// The restaurant becomes the QObject parent and deletes this object with itself, so the references
// and the callbacks registered below rely on both demo objects staying alive. otherParties answers
// for parties that no session here knows.
DemoCashier::DemoCashier(
    DemoRestaurant &restaurant, DemoBackoffice &backoffice, PartyCloser otherParties)
    : QObject(&restaurant)
    , m_restaurant(restaurant)
    , m_backoffice(backoffice)
    , m_otherParties(std::move(otherParties))
{
    // The scene is put up before any route or saved state is registered, so neither can meet an
    // empty dining room. A later restore() replaces the seeded sessions rather than adding to
    // them.
    seed();
    using Self = DemoCashier;
    // Ties a path pattern to a member function for signed-in callers, who bring the restaurant id
    // the handler receives. The method is fixed to POST here.
    auto serve = [this](const char *pattern,
                     FakeReply (Self::*handler)(const RecordedRequest &, qint64, QString &)) {
        signedInRoute(m_restaurant, "POST", QLatin1String(pattern), signedInHandler(this, handler));
    };
    serve("/v2/pos/table-sessions/*/move-table", &Self::moveTable);
    serve("/v2/pos/table-sessions/*/close-empty", &Self::closeEmpty);
    serve("/v2/pos/table-parties/*/complete-and-close", &Self::completeAndClose);
    serve("/v2/pos/orders", &Self::createOrder);
    serve("/v2/pos/orders/*/items", &Self::addItems);
    serve("/v2/pos/orders/*/items/*/gift", &Self::giftItem);
    serve("/v2/pos/orders/*/discounts", &Self::discount);
    serve("/v2/pos/member-coupons/*/redeem", &Self::redeemCoupon);
    serve("/v2/pos/approval-tokens", &Self::createApproval);
    serve("/v2/pos/approval-tokens/*/approve", &Self::approveApproval);
    serve("/v2/pos/orders/*/item-adjustments", &Self::adjustItems);
    // Registered apart from the others because it is a PUT and serve() only makes POST routes.
    signedInRoute(m_restaurant, "PUT", QStringLiteral("/v2/pos/menu-items/*/availability"),
        signedInHandler(this, &Self::restoreAvailability));
    // Hands over both directions under one name. The name and the keys inside state() form the
    // saved format, so renaming either would leave earlier saved data unread.
    m_restaurant.keep(QStringLiteral("dining_room"), [this] { return state(); },
        [this](const QJsonObject &saved) { restore(saved); });
}

// Looks the child up on each call instead of keeping a pointer, so it need not exist when this
// object is built. It must be a child of the restaurant by the first call, as the result is
// dereferenced straight away.
DemoRealtime &DemoCashier::realtime() const
{
    return *m_restaurant.findChild<DemoRealtime *>();
}

// Writes down what the dining room itself holds. The orders are not in it, only the ids of those
// created here, so the back office has to bring its orders back for the sessions to find them.
QJsonObject DemoCashier::state() const
{
    QJsonArray sessions;
    for (const Session &session : m_sessions) {
        QJsonArray parties;
        for (const Party &party : session.parties)
            parties.append(QJsonObject { { "id", party.id }, { "open", party.open } });
        sessions.append(QJsonObject { { "id", session.id },
            { "restaurant_id", session.restaurantId }, { "table_id", session.tableId },
            { "guests", session.guests }, { "opened_at", session.openedAt.toString(Qt::ISODate) },
            { "open", session.open }, { "parties", parties } });
    }
    QJsonArray closes;
    for (const PartyClose &close : m_partyCloses)
        closes.append(QJsonObject { { "party_id", close.partyId }, { "trigger", close.trigger },
            { "reason", close.reason }, { "closed", close.closed } });
    QJsonArray approvals;
    for (const Approval &approval : m_approvals)
        approvals.append(QJsonObject { { "id", approval.id }, { "no", approval.approvalNo },
            { "type", approval.approvalType }, { "target_type", approval.targetType },
            { "target_id", approval.targetId }, { "requested_by", approval.requestedBy },
            { "approved_by", approval.approvedBy }, { "token", approval.token },
            { "used", approval.used } });
    // Maps keyed by an id become objects with text keys, which restore() turns back into numbers.
    // The next ids are saved as well, so that ids given out after a restore do not repeat earlier
    // ones.
    return { { "sessions", sessions }, { "party_closes", closes },
        { "answers", m_answers.toJson() }, { "created_order_ids", demoIdsJson(m_createdOrderIds) },
        { "approval_tokens_used", QJsonArray::fromStringList(m_approvalTokensUsed) },
        { "approvals", approvals }, { "availability", demoById(m_availability) },
        { "availability_revisions", demoById(m_availabilityRevision) },
        { "dish_changes", demoById(m_dishChanges) },
        { "next_ids",
            QJsonObject { { "order", m_nextOrderId }, { "session", m_nextSessionId },
                { "party", m_nextPartyId }, { "item", m_nextItemId },
                { "adjustment", m_nextAdjustmentId }, { "approval", m_nextApprovalId } } } };
}

// Each container is emptied before it is filled, since seed() has already put a scene in place and
// appending would give the same session twice. Pointers into m_sessions taken earlier are invalid
// afterwards.
void DemoCashier::restore(const QJsonObject &state)
{
    m_sessions.clear();
    for (const QJsonValue &value : state.value("sessions").toArray()) {
        // The values are given by position and must follow the order of Session's fields. A field
        // absent from the saved data reads as 0, empty or false, so a session without "open" comes
        // back closed.
        Session session { value["id"].toInteger(), value["restaurant_id"].toInteger(),
            value["table_id"].toInteger(), value["guests"].toInt(),
            QDateTime::fromString(value["opened_at"].toString(), Qt::ISODate),
            value["open"].toBool(), {} };
        for (const QJsonValue &party : value["parties"].toArray())
            session.parties.append({ party["id"].toInteger(), party["open"].toBool() });
        m_sessions.append(session);
    }
    m_partyCloses.clear();
    for (const QJsonValue &value : state.value("party_closes").toArray())
        m_partyCloses.append({ value["party_id"].toInteger(), value["trigger"].toString(),
            value["reason"].toString(), value["closed"].toBool() });
    m_answers.restore(state.value("answers").toArray());
    m_createdOrderIds = demoIdsOf(state.value("created_order_ids"));
    m_approvalTokensUsed.clear();
    for (const QJsonValue &token : state.value("approval_tokens_used").toArray())
        m_approvalTokensUsed.append(token.toString());
    m_approvals.clear();
    for (const QJsonValue &value : state.value("approvals").toArray())
        m_approvals.append({ value["id"].toInteger(), value["no"].toString(),
            value["type"].toString(), value["target_type"].toString(),
            value["target_id"].toInteger(), value["requested_by"].toString(),
            value["approved_by"].toString(), value["token"].toString(), value["used"].toBool() });
    m_availability.clear();
    const QJsonObject availability = state.value("availability").toObject();
    // JSON object keys are text, so the dish id is parsed back into a number here and in the two
    // loops after it.
    for (auto it = availability.constBegin(); it != availability.constEnd(); ++it)
        m_availability.insert(it.key().toLongLong(), it.value().toObject());
    m_availabilityRevision.clear();
    const QJsonObject revisions = state.value("availability_revisions").toObject();
    for (auto it = revisions.constBegin(); it != revisions.constEnd(); ++it)
        m_availabilityRevision.insert(it.key().toLongLong(), it.value().toInteger());
    m_dishChanges.clear();
    const QJsonObject changes = state.value("dish_changes").toObject();
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        m_dishChanges.insert(it.key().toLongLong(), it.value().toObject());
    const QJsonObject next = state.value("next_ids").toObject();
    // Each counter falls back to its present value, so saved data that lacks one, or lacks
    // next_ids altogether, leaves the counter where it stands instead of setting it to 0.
    m_nextOrderId = next.value("order").toInteger(m_nextOrderId);
    m_nextSessionId = next.value("session").toInteger(m_nextSessionId);
    m_nextPartyId = next.value("party").toInteger(m_nextPartyId);
    m_nextItemId = next.value("item").toInteger(m_nextItemId);
    m_nextAdjustmentId = next.value("adjustment").toInteger(m_nextAdjustmentId);
    m_nextApprovalId = next.value("approval").toInteger(m_nextApprovalId);
}

// Sets one table for each situation the till must show: waiting for acceptance, partly paid, ready
// to close, occupied without orders, and waiting for payment. H1, T2 and T4 get no session and so
// stay vacant or reserved.
void DemoCashier::seed()
{
    const qint64 harbour = DemoRestaurant::harbourRestaurantId;
    const Seat busy { busyTableId, 9201, unpaidPartyId, 3 };
    // The second party at H2 shares session 9201 with the first. One of them can therefore be
    // completed while the table stays occupied by the other.
    const Seat guestsByCode { busyTableId, 9201, 9302, 3 };
    const Seat split { splitTableId, 9203, 9303, 4 };
    const Seat paid { paidTableId, 9204, paidPartyId, 2 };
    const Seat payFirst { payFirstTableId, 9206, 9306, 2 };
    // The ids here must match the seats above. The session at T3 has no parties and no orders,
    // which is what closeEmpty needs in order to succeed.
    m_sessions = {
        { 9201, harbour, busyTableId, 3, QDateTime::currentDateTimeUtc().addSecs(-1800), true,
            { { unpaidPartyId, true }, { 9302, true } } },
        { 9203, harbour, splitTableId, 4, QDateTime::currentDateTimeUtc().addSecs(-3600), true,
            { { 9303, true } } },
        { 9204, harbour, paidTableId, 2, QDateTime::currentDateTimeUtc().addSecs(-4200), true,
            { { paidPartyId, true } } },
        { emptySessionId, harbour, emptySessionTableId, 2,
            QDateTime::currentDateTimeUtc().addSecs(-300), true, {} },
        { 9206, harbour, payFirstTableId, 2, QDateTime::currentDateTimeUtc().addSecs(-600), true,
            { { 9306, true } } },
    };

    // H2: noodles with a large portion, discounted for a regular, and a set for two whose
    // components carry their own options; the guest is a member.
    QJsonObject unpaid = dineInOrder(unpaidOrderId, "D01", "pos", "accepted", "unpaid", busy, 25,
        { item(70011, 1001, 10, "Tomato beef noodles", 1, 1380, { option(11, 112, "Large", 200) }),
            item(70012, 4001, 40, "Lunch set for two", 1, 2980),
            component(70013, 70012, 41, 411, "Main", 2001, "Signature beef rice", 1,
                { option(21, 211, "Regular") }),
            component(70014, 70012, 41, 412, "Main", 2002, "Chicken cutlet rice", 1),
            component(70015, 70012, 42, 421, "Drink", 3001, "Lemon tea", 2,
                { option(31, 311, "No sugar") }) });
    // The kitchen fields are added only to orders that need them; the summary in
    // describeSeatedOrders leaves out keys an order does not have.
    unpaid.insert("kds_status", "preparing");
    unpaid.insert("effective_kds_pending", true);
    unpaid.insert("order_confirmation_print",
        QJsonObject { { "state", "printed" }, { "printed_at", ago(24) } });
    unpaid.insert("member",
        QJsonObject { { "membership_id", 501 }, { "membership_no", "M-000501" },
            { "display_name", "Lena Fischer" }, { "tier_code", "gold" },
            { "points_balance", 320 } });
    unpaid.insert("membership_binding_source", "pos_staff");
    // One discount of 2.00 is told in three places: this adjustment, the price line that names it
    // by id 80011, and the order's total. A change to the amount has to be made in all three.
    unpaid.insert("adjustments",
        QJsonArray { QJsonObject { { "id", 80011 }, { "adjustment_type", "item_discount" },
            { "amount_minor", -200 }, { "reason", "Regular guest" } } });
    unpaid.insert("price_lines",
        QJsonArray { QJsonObject { { "line_type", "item_discount" }, { "amount_minor", -200 },
            { "order_item_id", 70011 }, { "label", "Regular guest" },
            { "metadata", QJsonObject { { "order_adjustment_id", 80011 } } } } });
    // dineInOrder added up the lines without the discount, so it is taken off here: 4560 - 200 =
    // 4360.
    unpaid.insert("total_minor", unpaid.value("total_minor").toInteger() - 200);

    QJsonObject awaiting = dineInOrder(awaitingOrderId, "D04", "qr", "pending", "unpaid",
        guestsByCode, 3, { item(70041, 3001, 30, "Lemon tea", 2, 380) });
    // With manual acceptance the pending order waits for staff, and this alone turns H2 to
    // "waiting_acceptance" although the other order there is already accepted.
    awaiting.insert("acceptance_mode", "manual");

    // H3: four guests pay by amount; two have paid so far.
    QJsonObject partlyPaid
        = dineInOrder(splitOrderId, "D02", "pos", "served", "partially_paid", split, 60,
            { item(70021, 2001, 20, "Signature beef rice", 2, 1280),
                item(70022, 3002, 30, "Americano", 2, 320) });
    // A payment id of 0 marks a share that is still to be paid. The shares have to fit the bill:
    // 800 + 700 = 1500 paid, 900 + 800 = 1700 open, together the 3200 of 2 * 1280 + 2 * 320.
    const auto payer = [](const char *label, qint64 amount, qint64 paymentId) {
        return QJsonObject { { "payer_label", label }, { "payer_amount_minor", amount },
            { "payment_transaction_id", paymentId } };
    };
    partlyPaid.insert("bill_facts",
        QJsonArray { QJsonObject { { "id", 6002 }, { "status", "open" },
            { "split_mode", "by_amount" }, { "total_minor", 3200 }, { "paid_minor", 1500 },
            { "payers",
                QJsonArray { payer("P1", 800, 7091), payer("P2", 700, 7092),
                    payer("P3", 900, 0), payer("P4", 800, 0) } } } });

    // T1: paid in full, the kitchen is done.
    QJsonObject settled = dineInOrder(paidOrderId, "D03", "pos", "served", "paid", paid, 70,
        { item(70031, 2004, 10, "Black pepper beef pasta", 1, 1480),
            item(70032, 3001, 30, "Lemon tea", 1, 380, { option(31, 312, "Half sugar") }) });
    settled.insert("kds_status", "served");
    // The bill matches the order's total of 1480 + 380 = 1860 and is no longer open, so nothing is
    // due at T1 and the party there can be completed.
    settled.insert("bill_facts",
        QJsonArray { QJsonObject { { "id", 6003 }, { "status", "paid" }, { "split_mode", "none" },
            { "total_minor", 1860 }, { "paid_minor", 1860 } } });

    // T5: ordered by the table's code; the kitchen takes it once it is paid, and the guests
    // dine after paying, so that paying does not clear their table.
    QJsonObject payFirstOrder = dineInOrder(payFirstOrderId, "D05", "qr", "pending", "unpaid",
        payFirst, 8, { item(70051, 2002, 20, "Chicken cutlet rice", 2, 1180) });
    // This mode is what makes awaitsPayment true for the order, so T5 shows "waiting_payment" and
    // not "waiting_acceptance".
    payFirstOrder.insert("acceptance_mode", "auto_paid");
    payFirstOrder.insert("checkout_mode", "prepaid");

    // From here on the back office holds the orders; this class reads them through orders() and
    // changes them through orderRecord().
    for (const QJsonObject &order : { unpaid, awaiting, partlyPaid, settled, payFirstOrder })
        m_backoffice.addOrder(harbour, order);
}

// The objects returned are copies, so editing them changes nothing in the back office. A caller
// that wants to change an order takes its id from here and asks for orderRecord().
QList<QJsonObject> DemoCashier::openOrders(qint64 restaurantId, qint64 sessionId) const
{
    QList<QJsonObject> out;
    for (const QJsonObject &order : m_backoffice.orders(restaurantId)) {
        if (order.value("table_session_id").toInteger() == sessionId
            && isOpenStatus(order.value("status").toString()))
            out.append(order);
    }
    return out;
}

// A session of another restaurant or one already closed is treated as not found, so callers answer
// all of these with the same 404. The pointer leads into m_sessions and holds only until that list
// changes.
DemoCashier::Session *DemoCashier::openSession(qint64 restaurantId, qint64 sessionId)
{
    for (Session &session : m_sessions) {
        if (session.id == sessionId && session.restaurantId == restaurantId && session.open)
            return &session;
    }
    return nullptr;
}

// Closed sessions stay in the list with their last table id, so the open check is what lets a
// table be used again. Null means that nobody sits there.
const DemoCashier::Session *DemoCashier::sessionAtTable(qint64 restaurantId, qint64 tableId) const
{
    for (const Session &session : m_sessions) {
        if (session.tableId == tableId && session.restaurantId == restaurantId && session.open)
            return &session;
    }
    return nullptr;
}

// Gives 0 for an unknown or closed session. It goes by session id alone, so ids must be unique
// across restaurants.
qint64 DemoCashier::tableOfSession(qint64 sessionId) const
{
    for (const Session &session : m_sessions) {
        if (session.id == sessionId && session.open)
            return session.tableId;
    }
    return 0;
}

// Writes the state, order summaries and money totals into the table's JSON and returns the counts
// of open orders and open bills. The records may include finished orders, which are skipped.
// quietState is the state shown when nothing about the orders calls for attention.
DemoSeatedOrders describeSeatedOrders(
    QJsonObject &table, const QList<QJsonObject> &records, const QString &quietState, bool kitchen)
{
    DemoSeatedOrders seated;
    QJsonArray summaries;
    qint64 total = 0;
    qint64 paid = 0;
    qint64 awaiting = 0;
    QString oldestAwaiting;
    bool partlyPaid = false;
    bool allPaid = true;
    bool unpaidFirst = false;
    bool kitchenPending = false;
    for (const QJsonObject &order : records) {
        if (!isOpenStatus(order.value("status").toString()))
            continue;
        ++seated.openOrders;
        seated.openBills += openBillsOf(order);
        QJsonObject summary;
        // Copies only the keys the order has, so an absent field stays absent in the summary
        // instead of turning into null.
        for (const char *key : { "id", "display_number_text", "order_no", "status",
                 "payment_status", "total_minor", "currency", "submitted_at", "acceptance_mode",
                 "kds_status", "effective_kds_pending", "kds_required" }) {
            if (order.contains(QLatin1String(key)))
                summary.insert(QLatin1String(key), order.value(QLatin1String(key)));
        }
        summaries.append(summary);
        total += order.value("total_minor").toInteger();
        // A paid order counts with its whole total even if it has no bills; any other order counts
        // with what its bills have received. D02 adds 3200 to the total and 1500 to the paid sum,
        // leaving 1700 due.
        paid += isPaid(order) ? order.value("total_minor").toInteger() : paidOf(order);
        allPaid = allPaid && isPaid(order);
        partlyPaid
            = partlyPaid || order.value("payment_status").toString() == u"partially_paid";
        unpaidFirst = unpaidFirst || awaitsPayment(order);
        kitchenPending = kitchenPending || order.value("effective_kds_pending").toBool();
        if (awaitsAcceptance(order)) {
            ++awaiting;
            // Keeps the first waiting order's time, so the records must come oldest first for it
            // to be the oldest.
            if (oldestAwaiting.isEmpty())
                oldestAwaiting = order.value("submitted_at").toString();
        }
    }
    QString state = quietState;
    // The order of the cases is their priority: what staff must act on first hides the rest. At H2
    // one order awaiting acceptance outweighs an accepted unpaid one. allPaid starts out true, so
    // the count of open orders is checked with it; otherwise a table without orders would be
    // "ready_to_close".
    if (awaiting > 0)
        state = QStringLiteral("waiting_acceptance");
    else if (unpaidFirst)
        state = QStringLiteral("waiting_payment");
    else if (partlyPaid)
        state = QStringLiteral("partially_paid");
    else if (seated.openOrders > 0 && allPaid)
        state = kitchen && kitchenPending ? QStringLiteral("awaiting_output")
                                          : QStringLiteral("ready_to_close");
    table.insert("operational_state", state);
    if (awaiting > 0) {
        table.insert("pending_acceptance_count", awaiting);
        table.insert("oldest_pending_at", oldestAwaiting);
    }
    if (seated.openOrders > 0) {
        table.insert("active_order_summaries", summaries);
        table.insert("billing_summary",
            QJsonObject { { "total_minor", total }, { "paid_minor", paid },
                { "due_minor", total - paid }, { "currency", "EUR" } });
    }
    return seated;
}

// Starts each table as vacant and overwrites that when an open session is found. A layout's
// reserved mark matters only while nobody sits there.
QJsonObject DemoCashier::tables(qint64 restaurantId) const
{
    QJsonArray items;
    for (const TableLayout &layout : kTables) {
        QJsonObject table { { "id", layout.id }, { "name", layout.name },
            { "area_id", layout.areaId }, { "area_name", layout.area },
            { "capacity", layout.capacity }, { "occupancy", "vacant" },
            { "operational_state", "vacant" } };
        const Session *session = sessionAtTable(restaurantId, layout.id);
        if (!session) {
            if (layout.reserved) {
                table.insert("occupancy", "reserved");
                // A reserved table is sent without an operational state, so the "vacant" set above
                // has to be taken out again.
                table.remove("operational_state");
            }
            items.append(table);
            continue;
        }
        const QList<QJsonObject> orders = openOrders(restaurantId, session->id);
        QJsonArray parties;
        for (const Party &party : session->parties) {
            // Orders are matched to parties by id, so one session's orders are split between its
            // parties. At H2 each of the two parties gets one open order, and neither has an open
            // bill.
            qint64 partyOrders = 0;
            qint64 partyBills = 0;
            for (const QJsonObject &order : orders) {
                if (order.value("table_session_party_id").toInteger() == party.id) {
                    ++partyOrders;
                    partyBills += openBillsOf(order);
                }
            }
            parties.append(QJsonObject { { "id", party.id },
                { "status", QLatin1String(party.open ? "open" : "closed") },
                { "open_order_count", partyOrders }, { "open_bill_count", partyBills } });
        }
        table.insert("occupancy", "occupied");
        table.insert("current_session",
            QJsonObject { { "id", session->id }, { "guest_count", session->guests },
                { "status", "open" }, { "opened_at", session->openedAt.toString(Qt::ISODate) },
                { "parties", parties } });

        describeSeatedOrders(table, orders);
        items.append(table);
    }
    return { { "items", items } };
}

// The write runs only when the request has no earlier answer, so a repeat cannot move or close
// anything twice. Refusals are handed to remember() just like successes.
FakeReply DemoCashier::once(
    const RecordedRequest &request, QString &note, const std::function<FakeReply()> &write)
{
    if (std::optional<FakeReply> replay = m_answers.replay(request, note))
        return *replay;
    const FakeReply reply = write();
    m_answers.remember(request, reply);
    return reply;
}

FakeReply DemoCashier::moveTable(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        Session *session = openSession(restaurantId, idInPath(request));
        const qint64 target = json::intValue(request.json().value("target_table_id")).value_or(0);
        const TableLayout *layout = layoutOf(target);
        // The session is checked before the target, because the target check reads the session's
        // present table.
        if (!session) {
            note = QStringLiteral("no open session");
            return demoRefusal(404, "TABLE_SESSION_NOT_FOUND", "This table session is not open.");
        }
        // An unknown id leaves the layout null, which is tested first. The session's own table is
        // refused too, and so is one where another open session sits.
        if (!layout || layout->reserved || target == session->tableId
            || sessionAtTable(restaurantId, target)) {
            note = QStringLiteral("table %1 is not free").arg(target);
            return demoRefusal(409, "TABLE_NOT_AVAILABLE", "The target table is not free.");
        }
        const qint64 from = session->tableId;
        session->tableId = target;
        // The loop runs over copies, so each order is fetched again by id to be changed. Orders
        // are found by session id, which is why the table id can be switched beforehand. Finished
        // orders keep the table they were served at.
        for (const QJsonObject &order : openOrders(restaurantId, session->id)) {
            QJsonObject *record = m_backoffice.orderRecord(order.value("id").toInteger());
            record->insert("table_id", target);
            record->insert("table_code", layout->name);
            record->insert("table_name", layout->name);
        }
        note = QStringLiteral("session %1 moved from table %2 to %3")
                   .arg(session->id)
                   .arg(from)
                   .arg(target);
        return FakeReply::json({ { "table_session",
            QJsonObject {
                { "id", session->id }, { "table_id", target }, { "status", "open" } } } });
    });
}

FakeReply DemoCashier::closeEmpty(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        Session *session = openSession(restaurantId, idInPath(request));
        if (!session) {
            note = QStringLiteral("no open session");
            return demoRefusal(404, "TABLE_SESSION_NOT_FOUND", "This table session is not open.");
        }
        // Empty means no open orders; parties are not looked at. Cancelled or completed orders do
        // not stand in the way.
        if (!openOrders(restaurantId, session->id).isEmpty()) {
            note = QStringLiteral("session %1 still has orders").arg(session->id);
            return demoRefusal(409, "CONFLICT", "This table still has open orders.");
        }
        // Clearing the flag is enough to free the table, as the lookups pass over closed sessions.
        // The entry stays, so a party in it can still be told apart from an unknown one.
        session->open = false;
        note = QStringLiteral("empty session %1 closed").arg(session->id);
        return FakeReply::json(
            { { "table_session", QJsonObject { { "id", session->id }, { "status", "closed" } } } });
    });
}

// Finds the party, checks all of its open orders and only then changes anything. A blocked or
// already closed party is a normal answer with an outcome, not a refusal; only a party that nobody
// knows gets a 404.
FakeReply DemoCashier::completeAndClose(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        const qint64 partyId = idInPath(request);
        const QJsonObject body = request.json();
        // Starts as not closed and is logged on each path where the party was found here, so
        // m_partyCloses also shows attempts that were blocked.
        PartyClose record { partyId, body.value("trigger").toString(),
            body.value("reason").toString(), false };
        Session *session = nullptr;
        Party *party = nullptr;
        // Closed sessions are searched as well, so that a second close under a new key is answered
        // "already_closed" and not "not found".
        for (Session &candidate : m_sessions) {
            for (Party &member : candidate.parties) {
                if (member.id == partyId && candidate.restaurantId == restaurantId) {
                    session = &candidate;
                    party = &member;
                }
            }
        }
        if (!party) {
            // A party unknown here may belong to another part of the demo, which then answers in
            // full. This happens inside once(), so its answer is remembered too.
            if (m_otherParties)
                return m_otherParties(request, note);
            note = QStringLiteral("no party %1").arg(partyId);
            return demoRefusal(404, "TABLE_PARTY_NOT_FOUND", "No such dining party.");
        }
        // A party left open in a session that was closed as a whole counts as closed as well.
        if (!party->open || !session->open) {
            m_partyCloses.append(record);
            note = QStringLiteral("party %1 was already closed").arg(partyId);
            return FakeReply::json({ { "outcome", "already_closed" }, { "party_closed", false } });
        }
        QList<qint64> orderIds;
        for (const QJsonObject &order : openOrders(restaurantId, session->id)) {
            // Orders of other parties at the table do not block this one: D04 belongs to party
            // 9302 and has no say when the first party at H2 is completed.
            if (order.value("table_session_party_id").toInteger() != partyId)
                continue;
            // Being paid is not enough: an order the restaurant has yet to accept blocks as well,
            // and it is reported under the same reason, "waiting_payment".
            if (!isPaid(order) || awaitsAcceptance(order)) {
                m_partyCloses.append(record);
                note = QStringLiteral("party %1 still has an unpaid order").arg(partyId);
                return FakeReply::json({ { "outcome", "blocked" }, { "party_closed", false },
                    { "block_reason", "waiting_payment" } });
            }
            if (DemoBackoffice::hasWaitingRound(order)) {
                m_partyCloses.append(record);
                note = QStringLiteral("party %1 has a round waiting").arg(partyId);
                return FakeReply::json({ { "outcome", "blocked" }, { "party_closed", false },
                    { "block_reason", "item_batch_pending" } });
            }
            // Only ids are gathered in this loop. Completing orders right away would leave some
            // completed if a later one turned out to block the party.
            orderIds.append(order.value("id").toInteger());
        }
        for (const qint64 id : orderIds)
            m_backoffice.orderRecord(id)->insert("status", "completed");
        party->open = false;
        // The party's own flag must be cleared first, or it would count itself as still open. At
        // T1 the only party leaves, so the session closes and the table is free; with a second
        // open party it would stay occupied.
        const bool sessionClosed = std::none_of(session->parties.cbegin(), session->parties.cend(),
            [](const Party &other) { return other.open; });
        if (sessionClosed)
            session->open = false;
        record.closed = true;
        m_partyCloses.append(record);
        note = QStringLiteral("party %1 completed (%2 orders) and closed%3")
                   .arg(partyId)
                   .arg(orderIds.size())
                   .arg(sessionClosed ? QStringLiteral(", table free") : QString());
        return FakeReply::json({ { "outcome", "closed" }, { "party_closed", true },
            { "table_session_closed", sessionClosed } });
    });
}

} // namespace quorvale::test
