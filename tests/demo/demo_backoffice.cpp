/*
 * Plays the shift desk and order book of the demo restaurants, keeping everything in memory and
 * answering requests as JSON. The constructor seeds a day of orders, registers the routes and
 * hands state() and restore() to the restaurant's store. Orders, till entries and the open shift
 * are tied together by shift id: an entry without a shift carries 0 until openShiftRequest claims
 * it, and figures then sums it for the reports, the drawer limit and the close. Code that changes
 * an order's items has to call recount and then orderRepriced, so that the total is current before
 * others hear of it. Helpers that read a shift expect the caller to have checked that one is open.
 */
#include "demo/demo_backoffice.h"

#include "core/json_readers.h"
#include "demo/demo_idempotency.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_signed_in_route.h"
#include "demo/demo_state.h"
#include "support/fake_cloud.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace quorvale::test {

namespace {

// Shifts, orders, method figures and printed amounts use this one currency; the terminal block of
// the profile takes its currency from the restaurant instead.
const QString kCurrency = QStringLiteral("EUR");

// One payment method as the answers describe it. The texts are pointers to string literals, so
// they stay valid for the whole run.
struct Method {
    qint64 id;
    const char *code;
    const char *name;
    // Sent unchanged as reconciliation_mode. No branch here depends on it: which methods must be
    // counted is decided by id in openingPreview and xReportDocument.
    const char *mode;
    // An empty text means there is no provider, and paymentMethods then leaves the field out, as
    // for the bank transfer.
    const char *provider;
};

// Previews, reports and closing summaries walk this table, so its order is the order of their
// rows. The code has to equal the methodCode on orders and till entries, because figures compares
// those texts; renaming one alone would drop its payments from the shift.
const Method kMethods[] = {
    { DemoBackoffice::cashMethodId, "cash", "Efectivo", "counted", "manual" },
    { DemoBackoffice::cardMethodId, "external_terminal", "Card terminal", "external_batch",
        "external_terminal" },
    { DemoBackoffice::transferMethodId, "manual_bank_transfer", "Bank transfer", "manual_review",
        "" },
    { DemoBackoffice::qrMethodId, "qr_pay", "QR pay", "external_batch", "qr_gateway" },
};

// Returns a pointer into the static table, or null for an unknown id, which the shift requests use
// to refuse counts for methods that do not exist.
const Method *methodById(qint64 id)
{
    for (const Method &method : kMethods) {
        if (method.id == id)
            return &method;
    }
    return nullptr;
}

FakeReply refused(int status, const char *code, const char *message)
{
    return FakeReply::error(status, QLatin1String(code), QLatin1String(message));
}

// UTC text with second precision, the same form addOrder gives created_at, so such times can be
// compared as plain text.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// True for the statuses after which an order can no longer be changed by a round, a cancellation
// or a completion. "served" is not among them: the seeded A04 and A05 are served and still open.
bool closesTheOrder(const QString &status)
{
    static const QSet<QString> final { QStringLiteral("completed"), QStringLiteral("cancelled"),
        QStringLiteral("rejected"), QStringLiteral("voided") };
    return final.contains(status);
}

// As the demo's printed documents write amounts.
QString money(qint64 minor)
{
    // Splits minor units into whole and two-digit remainder: 1290 gives "EUR 12.90" and 5 gives
    // "EUR 0.05". It expects 0 or more, since the remainder of a negative number keeps its sign in
    // C++.
    return QStringLiteral("%1 %2.%3")
        .arg(kCurrency)
        .arg(minor / 100)
        .arg(minor % 100, 2, 10, QLatin1Char('0'));
}

// Tells whether an item still belongs to the price. Items with status "active" or
// "pending_acceptance" both count, so a round that waits for the restaurant is already in the
// order's total.
bool itemCounts(const QJsonObject &item)
{
    static const QSet<QString> gone { QStringLiteral("cancelled"), QStringLiteral("rejected"),
        QStringLiteral("voided") };
    return !gone.contains(item.value(QLatin1String("status")).toString());
}

// The menu of the day.
struct Dish {
    const char *name;
    // In minor units, per piece; addOrder multiplies it by the quantity of the line.
    qint64 price;
};
const Dish kSoup { "Beef noodle soup", 1290 };
const Dish kDumplings { "Pork dumplings (6)", 840 };
const Dish kTea { "Jasmine tea", 350 };
const Dish kHotSour { "Hot and sour soup", 690 };
const Dish kRolls { "Spring rolls", 550 };
const Dish kSesame { "Sesame noodles", 1090 };
const Dish kIcedTea { "Lemon iced tea", 390 };
const Dish kPudding { "Mango pudding", 480 };

// One ordered dish in a seed. Quantity and options have defaults, so { kRolls } means one portion
// without options.
struct Line {
    Dish dish;
    int quantity = 1;
    const char *options = "";
};

} // namespace

// The short description from which addOrder builds a full order record. It holds raw character
// pointers, so any text that is not a literal must outlive the call that receives the seed.
struct DemoBackoffice::OrderSeed {
    qint64 restaurantId;
    const char *display;
    const char *type;
    const char *source;
    const char *status;
    // Together with the method this decides the till amounts in addOrder. An order can be "paid"
    // with an empty method, as platform orders are, and then no money is booked at this till.
    const char *payment;
    const char *method; // "" while nothing is paid
    int table; // 0: no table
    // Subtracted from the current time, so the seeded day always ends at the moment the demo is
    // built.
    int minutesAgo;
    QList<Line> lines;
    const char *note = "";
};

// The restaurant becomes the QObject parent and so owns this object, which makes it safe to keep a
// plain reference to it.
DemoBackoffice::DemoBackoffice(DemoRestaurant *restaurant)
    : QObject(restaurant)
    , m_restaurant(*restaurant)
{
    // Has to be set before seedOrders, because addOrder takes its ids from here. The seeds use
    // 9001 to 9020 for the harbour restaurant and 9101 to 9102 for the hilltop one.
    m_nextOrderId = { { DemoRestaurant::harbourRestaurantId, 9001 },
        { DemoRestaurant::hilltopRestaurantId, 9101 } };
    seedOrders();
    using Self = DemoBackoffice;
    // Binds a member function to a route and adds the wrappers its method needs, so the handlers
    // below contain no idempotency code of their own. A new write route registered through this
    // helper gets the key handling without further work.
    auto serve = [this](const char *method, const QString &pattern,
                     FakeReply (Self::*handler)(const RecordedRequest &, qint64, QString &)) {
        auto handle = signedInHandler(this, handler);
        // Writes apply once per idempotency key, as the service's do.
        if (QByteArray(method) == "GET")
            signedInRoute(m_restaurant, method, pattern, handle);
        else
            signedInRoute(m_restaurant, method, pattern, appliedOncePerKey(m_answers, handle));
    };
    serve("GET", QStringLiteral("/v2/pos/shifts/current"), &Self::currentShift);
    serve("GET", QStringLiteral("/v2/pos/shifts/opening-preview"), &Self::openingPreview);
    serve("GET", QStringLiteral("/v2/pos/shifts/current/x-report"), &Self::xReport);
    serve("GET", QStringLiteral("/v2/pos/payment-methods"), &Self::paymentMethods);
    serve("POST", QStringLiteral("/v2/pos/shifts"), &Self::openShiftRequest);
    serve("POST", QStringLiteral("/v2/pos/shifts/*/close"), &Self::closeShift);
    serve("POST", QStringLiteral("/v2/pos/cash-drawer-events"), &Self::drawerEvent);
    serve("GET", QStringLiteral("/v2/pos/profile"), &Self::profile);

    serve("GET", QStringLiteral("/v2/pos/orders"), &Self::listOrders);
    serve("GET", QStringLiteral("/v2/pos/orders/*"), &Self::getOrder);
    // These actions share one handler, which reads the action back from the last part of the path.
    // A new action needs both a name here and a branch in orderAction, or it would fall through
    // there and change nothing.
    for (const char *action : { "accept", "reject", "complete", "cancel-unpaid",
             "confirmation-prints", "receipt-reprints" })
        serve("POST", QStringLiteral("/v2/pos/orders/*/") + QLatin1String(action),
            &Self::orderAction);
    serve("POST", QStringLiteral("/v2/pos/orders/*/item-batches/*/accept"), &Self::batchAction);
    serve("POST", QStringLiteral("/v2/pos/orders/*/item-batches/*/reject"), &Self::batchAction);

    // Registered directly instead of through serve, so neither the signed-in wrapper nor the
    // per-key wrapper applies: each call adds one more guest order.
    m_restaurant.route("POST", QString::fromLatin1(newOrderPath),
        [this](const RecordedRequest &request, QString &note) {
            // The hilltop restaurant is chosen only by the second terminal's id; a missing or
            // different value means the harbour restaurant.
            const bool hilltop = request.query.queryItemValue(QStringLiteral("terminal"))
                == QString::number(DemoRestaurant::secondTerminalId);
            const QJsonObject record = addGuestOrder(hilltop
                    ? DemoRestaurant::hilltopRestaurantId
                    : DemoRestaurant::harbourRestaurantId);
            note = QStringLiteral("guest order %1 (%2)")
                       .arg(record.value("display_number_text").toString())
                       .arg(record.value("id").toInteger());
            return FakeReply::json({ { "order", summaryOf(record) } }, 201);
        });
    // Registered after seeding. Since restore clears the order list before filling it, a saved
    // state replaces the seeded orders instead of adding to them.
    m_restaurant.keep(QStringLiteral("backoffice"), [this] { return state(); },
        [this](const QJsonObject &saved) { restore(saved); });
}

// Writes what restore reads back, so the two must use the same key names. JSON object keys are
// text, which is why restaurant and method ids are turned into strings here and parsed again
// there.
QJsonObject DemoBackoffice::state() const
{
    QJsonObject places;
    for (auto it = m_places.constBegin(); it != m_places.constEnd(); ++it) {
        QJsonObject place { { "last_counted_cash", it->lastCountedCash } };
        // The "shift" key is present only while a shift is open; its absence is how restore knows
        // that the restaurant has none.
        if (it->shift) {
            QJsonObject counted;
            for (auto c = it->shift->openingCounted.constBegin();
                 c != it->shift->openingCounted.constEnd(); ++c)
                counted.insert(QString::number(c.key()), c.value());
            place.insert("shift",
                QJsonObject { { "record", it->shift->record }, { "opening_counted", counted },
                    { "cash_in", it->shift->cashIn }, { "cash_out", it->shift->cashOut } });
        }
        places.insert(QString::number(it.key()), place);
    }
    QJsonArray orders;
    for (const Order &order : m_orders) {
        orders.append(QJsonObject { { "restaurant_id", order.restaurantId },
            { "record", order.record }, { "method_code", order.methodCode },
            { "paid_minor", order.paidMinor }, { "refunded_minor", order.refundedMinor },
            { "shift_id", order.shiftId } });
    }
    QJsonArray events;
    for (const QJsonObject &event : m_drawerEvents)
        events.append(event);
    QJsonArray till;
    for (const TillEntry &entry : m_till) {
        till.append(QJsonObject { { "restaurant_id", entry.restaurantId },
            { "shift_id", entry.shiftId }, { "method_code", entry.methodCode },
            { "amount_minor", entry.amountMinor }, { "refund", entry.refund } });
    }
    return { { "places", places }, { "orders", orders }, { "drawer_events", events },
        { "till", till }, { "next_shift_id", m_nextShiftId }, { "next_event_id", m_nextEventId },
        { "next_order_ids", demoById(m_nextOrderId) }, { "guest_orders", m_guestOrders },
        { "answers", m_answers.toJson() } };
}

// Replaces places, orders, drawer events and till entries rather than merging them. Counters are
// treated differently: a missing shift, event or order counter keeps its present value, so an
// older or partial state does not reset the numbering to 0.
void DemoBackoffice::restore(const QJsonObject &state)
{
    m_places.clear();
    const QJsonObject places = state.value("places").toObject();
    for (auto it = places.constBegin(); it != places.constEnd(); ++it) {
        const QJsonObject saved = it.value().toObject();
        Place place;
        // A missing amount falls back to the value a fresh Place starts with.
        place.lastCountedCash = saved.value("last_counted_cash").toInteger(place.lastCountedCash);
        if (saved.value("shift").isObject()) {
            const QJsonObject shift = saved.value("shift").toObject();
            Shift open;
            open.record = shift.value("record").toObject();
            const QJsonObject counted = shift.value("opening_counted").toObject();
            for (auto c = counted.constBegin(); c != counted.constEnd(); ++c)
                open.openingCounted.insert(c.key().toLongLong(), c.value().toInteger());
            open.cashIn = shift.value("cash_in").toInteger();
            open.cashOut = shift.value("cash_out").toInteger();
            place.shift = open;
        }
        m_places.insert(it.key().toLongLong(), place);
    }
    m_orders.clear();
    for (const QJsonValue &value : state.value("orders").toArray()) {
        const QJsonObject saved = value.toObject();
        Order order;
        order.restaurantId = saved.value("restaurant_id").toInteger();
        order.record = saved.value("record").toObject();
        order.methodCode = saved.value("method_code").toString();
        order.paidMinor = saved.value("paid_minor").toInteger();
        order.refundedMinor = saved.value("refunded_minor").toInteger();
        order.shiftId = saved.value("shift_id").toInteger();
        m_orders.append(order);
    }
    m_drawerEvents.clear();
    for (const QJsonValue &event : state.value("drawer_events").toArray())
        m_drawerEvents.append(event.toObject());
    m_till.clear();
    for (const QJsonValue &value : state.value("till").toArray()) {
        const QJsonObject saved = value.toObject();
        // Filled by position, so the values must stay in the order of TillEntry's fields; two of
        // them swapped with matching types would still compile.
        m_till.append({ saved.value("restaurant_id").toInteger(),
            saved.value("shift_id").toInteger(), saved.value("method_code").toString(),
            saved.value("amount_minor").toInteger(), saved.value("refund").toBool() });
    }
    m_nextShiftId = state.value("next_shift_id").toInteger(m_nextShiftId);
    m_nextEventId = state.value("next_event_id").toInteger(m_nextEventId);
    // Merged by restaurant id: a restaurant that the saved state does not name keeps the starting
    // number set in the constructor.
    const QJsonObject nextOrderIds = state.value("next_order_ids").toObject();
    for (auto it = nextOrderIds.constBegin(); it != nextOrderIds.constEnd(); ++it)
        m_nextOrderId.insert(it.key().toLongLong(), it.value().toInteger());
    m_guestOrders = state.value("guest_orders").toInt();
    m_answers.restore(state.value("answers").toArray());
}

// Gives an empty text for an unknown id. No row of kMethods has an empty code, so a till entry
// booked that way would appear in no shift figure.
QString DemoBackoffice::methodCode(qint64 methodId)
{
    const Method *method = methodById(methodId);
    return method ? QLatin1String(method->code) : QString();
}

// Books one payment or refund taken outside the seeded orders. The amount is passed as a positive
// number in both cases; figures subtracts it when the refund flag is set.
void DemoBackoffice::recordTill(
    qint64 restaurantId, qint64 methodId, qint64 amountMinor, bool refund)
{
    const auto place = m_places.constFind(restaurantId);
    // Shift id 0 marks money taken while no shift is open. The next openShiftRequest for this
    // restaurant claims such entries, so they are not lost between shifts.
    const qint64 shiftId = place != m_places.constEnd() && place->shift
        ? place->shift->record.value("id").toInteger()
        : 0;
    m_till.append({ restaurantId, shiftId, methodCode(methodId), amountMinor, refund });
}

// Returns 0 when no order has this id, so callers can use 0 as "no restaurant".
qint64 DemoBackoffice::restaurantOf(qint64 orderId) const
{
    for (const Order &order : m_orders) {
        if (order.record.value("id").toInteger() == orderId)
            return order.restaurantId;
    }
    return 0;
}

// Turns an order into printable rows and queues them as one receipt job. It prints the record as
// it stands, so the total must have been recounted before.
void DemoBackoffice::queueReceipt(const Order &order)
{
    const QJsonObject &record = order.record;
    QList<QPair<QString, QString>> rows;
    for (const QJsonValue &value : record.value("items").toArray()) {
        const QJsonObject item = value.toObject();
        // Parts of a set print under their main item's row rather than as rows of their own, and
        // items that were cancelled, rejected or voided are left off.
        if (item.value("parent_order_item_id").toInteger() > 0 || !itemCounts(item))
            continue;
        rows.append({ QStringLiteral("%1x %2")
                          .arg(item.value("quantity").toInteger())
                          .arg(item.value("name").toString()),
            money(item.value("total_minor").toInteger()) });
    }
    const qint64 job = m_restaurant.queueReceipt(order.restaurantId,
        record.value("display_number_text").toString(), rows,
        money(record.value("total_minor").toInteger()));
    // The terminal hears that print work waits, as for every queued job.
    if (auto *realtime = m_restaurant.findChild<DemoRealtime *>())
        realtime->raiseFor(order.restaurantId, QStringLiteral("print.task.created"),
            { { "print_job_id", job } }, true);
}

// Adds a one-dish round to a dine-in order as a guest would, waiting for the restaurant's
// decision. Returns the new batch number, or an empty text if the order is unknown, is not dine-in
// or is already closed.
QString DemoBackoffice::addGuestRound(qint64 orderId, const QString &dishName, qint64 priceMinor)
{
    QJsonObject *record = orderRecord(orderId);
    if (!record || record->value("order_type").toString() != QLatin1String("dine_in")
        || closesTheOrder(record->value("status").toString())
        || record->value("status").toString() == QLatin1String("completed"))
        return {};
    QJsonArray batches = record->value("item_batches").toArray();
    // The first round counts as 1 though it has no batch entry, so the first addition becomes B2.
    // On the seeded A11, whose batches have sequences 2 and 3, the next one is B4.
    qint64 sequence = 1;
    for (const QJsonValue &batch : batches)
        sequence = std::max(sequence, batch["batch_sequence"].toInteger());
    const QString batchNo = QStringLiteral("B%1").arg(++sequence);
    batches.append(QJsonObject { { "batch_no", batchNo }, { "batch_sequence", sequence },
        { "status", "submitted" }, { "submitted_at", nowText() } });
    QJsonArray items = record->value("items").toArray();
    // The add_batch_no ties the item to its batch; batchAction later finds the items to accept or
    // reject by this value and by the waiting status.
    items.append(QJsonObject { { "id", m_nextRoundItemId++ }, { "name", dishName },
        { "quantity", 1 }, { "total_minor", priceMinor }, { "add_batch_no", batchNo },
        { "status", "pending_acceptance" } });
    record->insert("items", items);
    record->insert("item_batches", batches);
    // The waiting dish raises the total at once. Recounting comes before orderRepriced so that
    // whoever is told of the change reads the new price.
    recount(*record);
    orderRepriced(orderId);
    return batchNo;
}

// Creates a QR order of one portion of spring rolls and two iced teas, 550 + 2 * 390 = 1330, and
// announces it. The returned record is a copy, so changing it does not touch the stored order.
QJsonObject DemoBackoffice::addGuestOrder(qint64 restaurantId)
{
    const int n = ++m_guestOrders;
    // Held in a local variable because the seed keeps only a pointer to these bytes, which must
    // stay alive until addOrder returns. The number is padded to two digits: Q01, Q02 and so on.
    const QByteArray display = QStringLiteral("Q%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1();
    // The table rotates through 1 to 10: the first guest order sits at table 2, the ninth at table
    // 10 and the tenth at table 1.
    const QJsonObject record = addOrder({ restaurantId, display.constData(), "dine_in", "qr",
        "submitted", "unpaid", "", n % 10 + 1, 0, { { kRolls }, { kIcedTea, 2 } } });
    // The terminal hears of it as of any guest order, and reloads its lists.
    if (auto *realtime = m_restaurant.findChild<DemoRealtime *>()) {
        // The event carries the whole record plus its id again under order_id. With no
        // DemoRealtime child on the restaurant, the order is still added but nothing is announced.
        QJsonObject payload = record;
        payload.insert(QStringLiteral("order_id"), record.value("id"));
        realtime->raiseFor(restaurantId, QStringLiteral("order.created"), payload, true);
    }
    return record;
}

// Adds a guest order to the table at which another order already sits. It needs that order to have
// a table session and returns an empty object otherwise, as it does for an unknown id. Unlike
// addGuestOrder, it raises no realtime event.
QJsonObject DemoBackoffice::addGuestOrderAt(qint64 orderAtTable)
{
    const QJsonObject *seat = orderRecord(orderAtTable);
    if (!seat || seat->value("table_session_id").toInteger() <= 0)
        return {};
    // A copy, because seat points into m_orders and the addOrder below appends to that list, which
    // may move its elements and leave the pointer dangling.
    const QJsonObject table = *seat;
    const qint64 restaurantId = restaurantOf(orderAtTable);
    const int n = ++m_guestOrders;
    const QByteArray display = QStringLiteral("Q%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1();
    // The seed names table 0, so addOrder writes no table fields; they are copied from the seated
    // order below and the two orders share one session.
    const qint64 id = addOrder({ restaurantId, display.constData(), "dine_in", "qr", "submitted",
        "unpaid", "", 0, 0, { { kRolls }, { kIcedTea, 2 } } }).value("id").toInteger();
    QJsonObject *record = orderRecord(id);
    // Fields that the seated order lacks stay absent here too, rather than being written as null.
    for (const char *field : { "table_id", "table_code", "table_name", "table_session_id",
             "table_session_party_id", "checkout_mode" }) {
        if (table.contains(QLatin1String(field)))
            record->insert(QLatin1String(field), table.value(QLatin1String(field)));
    }
    m_restaurant.persist();
    return *record;
}

// Orders take their ids in the sequence of this list, so inserting a seed in the middle shifts the
// ids after it, and with them the order that orderWithAdditionId is meant to hit.
void DemoBackoffice::seedOrders()
{
    const qint64 harbour = DemoRestaurant::harbourRestaurantId;
    const qint64 hilltop = DemoRestaurant::hilltopRestaurantId;
    // Every status, payment state and type of a day, oldest first; A01 carries a set menu.
    const QList<OrderSeed> seeds {
        { harbour, "A01", "dine_in", "pos", "completed", "paid", "cash", 1, 410, { { kTea, 2 } } },
        { harbour, "A02", "dine_in", "pos", "completed", "paid", "external_terminal", 3, 395,
            { { kSoup, 2 }, { kRolls } } },
        { harbour, "A03", "takeaway", "pos", "completed", "paid", "cash", 0, 380,
            { { kDumplings, 2 } } },
        { harbour, "A04", "dine_in", "qr", "served", "paid", "external_terminal", 5, 300,
            { { kSesame }, { kIcedTea, 2 } }, "Birthday, bring the pudding with a candle" },
        { harbour, "A05", "dine_in", "pos", "served", "partially_paid", "cash", 2, 280,
            { { kSoup, 3 }, { kHotSour, 1, "Extra spicy" } } },
        { harbour, "A06", "takeaway", "qr", "ready", "paid", "external_terminal", 0, 40,
            { { kSesame }, { kRolls } } },
        { harbour, "A07", "takeaway", "pos", "preparing", "paid", "cash", 0, 25,
            { { kSoup, 1, "No coriander" } } },
        { harbour, "A08", "delivery", "platform", "accepted", "paid", "", 0, 22,
            { { kDumplings, 3 }, { kHotSour } } },
        { harbour, "A09", "delivery", "platform", "submitted", "unpaid", "", 0, 4,
            { { kSoup }, { kPudding, 2 } } },
        { harbour, "A10", "dine_in", "qr", "pending", "unpaid", "", 8, 6,
            { { kRolls, 2 }, { kTea } } },
        { harbour, "A11", "dine_in", "pos", "accepted", "unpaid", "", 4, 55,
            { { kSoup }, { kTea, 2 } } },
        { harbour, "A12", "dine_in", "pos", "preparing", "unpaid", "", 6, 35, { { kSesame, 2 } } },
        { harbour, "A13", "dine_in", "pos", "ready", "partial", "external_terminal", 7, 30,
            { { kDumplings }, { kIcedTea } } },
        { harbour, "A14", "takeaway", "pos", "cancelled", "unpaid", "", 0, 200, { { kSoup } },
            "Guest left before paying" },
        { harbour, "A15", "dine_in", "qr", "rejected", "unpaid", "", 9, 190, { { kPudding, 4 } } },
        { harbour, "A16", "dine_in", "pos", "voided", "unpaid", "", 2, 170, { { kHotSour } } },
        { harbour, "A17", "dine_in", "pos", "completed", "refunded", "external_terminal", 3, 160,
            { { kSoup } } },
        { harbour, "A18", "dine_in", "pos", "completed", "partially_refunded", "cash", 1, 150,
            { { kSesame }, { kPudding } } },
        { harbour, "A19", "takeaway", "platform", "completed", "paid", "", 0, 140,
            { { kRolls, 3 } } },
        { harbour, "A20", "dine_in", "pos", "completed", "paid", "manual_bank_transfer", 10, 120,
            { { kSoup, 4 }, { kTea, 4 } } },
        { hilltop, "B01", "dine_in", "pos", "completed", "paid", "cash", 2, 100,
            { { kDumplings, 6 } } },
        { hilltop, "B02", "takeaway", "pos", "accepted", "unpaid", "", 0, 10, { { kHotSour } } },
    };

    for (const OrderSeed &seed : seeds)
        addOrder(seed);
}

// Expands a seed into the stored record: basic fields, table or pickup code, items, waiting
// additions, kitchen state, and finally totals and till amounts. Returns a copy of the record; the
// stored one is reached through orderRecord.
QJsonObject DemoBackoffice::addOrder(const OrderSeed &seed)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Takes the current number and moves the counter on. A restaurant without a counter would
    // start from 0 here, so each one used must have an entry from the constructor.
    const qint64 id = m_nextOrderId[seed.restaurantId]++;
    const QString status = QLatin1String(seed.status);
    const QString payment = QLatin1String(seed.payment);
    const QString type = QLatin1String(seed.type);
    const QString display = QLatin1String(seed.display);
    // The order number joins today's UTC date with the last three digits of the id, padded to
    // four: id 9011 ends in 0011.
    QJsonObject record {
        { "id", id },
        { "order_no",
            QStringLiteral("%1-%2")
                .arg(now.toString(QStringLiteral("yyyyMMdd")))
                .arg(id % 1000, 4, 10, QLatin1Char('0')) },
        { "display_number_text", display },
        { "order_type", type },
        { "order_source", QLatin1String(seed.source) },
        { "status", status },
        { "payment_status", payment },
        { "currency", kCurrency },
        { "created_at", now.addSecs(-60 * seed.minutesAgo).toString(Qt::ISODate) },
        { "customer_note", QLatin1String(seed.note) },
    };
    if (seed.table > 0) {
        record.insert("table_id", 700 + seed.table);
        record.insert("table_code", QStringLiteral("T%1").arg(seed.table));
        record.insert("table_name", QStringLiteral("Table %1").arg(seed.table));
        // A closed order has left its table, so it carries the table's name but no session. This
        // also keeps addGuestOrderAt from seating a guest with it.
        if (!closesTheOrder(status))
            record.insert("table_session_id", 1700 + seed.table);
    } else if (type == QLatin1String("takeaway")) {
        record.insert("pickup_code", display);
    }
    if (QLatin1String(seed.source) == QLatin1String("platform")) {
        // A platform order that is already paid is marked as accepted automatically; an unpaid
        // one, such as A09, waits for a manual decision.
        record.insert("acceptance_mode",
            QString::fromLatin1(payment == QLatin1String("paid") ? "auto_paid" : "manual"));
        record.insert("platform_name", "Rider Eats");
    }

    // Items of a cancelled, rejected or voided order take over its status, while those of a
    // completed order stay active because they were sold.
    const QString itemStatus = status == QLatin1String("cancelled")
            || status == QLatin1String("rejected") || status == QLatin1String("voided")
        ? status
        : QStringLiteral("active");
    QJsonArray items;
    // Item ids start at ten times the order id plus one, leaving room for ten items before the
    // next order's range begins. Order 9011 uses 90111 to 90119, and order 9012 starts at 90121.
    qint64 itemId = id * 10;
    for (const Line &line : seed.lines) {
        items.append(QJsonObject { { "id", ++itemId },
            { "name", QLatin1String(line.dish.name) }, { "quantity", line.quantity },
            { "total_minor", line.dish.price * line.quantity },
            { "options_text", QLatin1String(line.options) }, { "status", itemStatus } });
    }
    // Set parts name their main item in parent_order_item_id. The drink's upgrade of 150 is priced
    // on the part, so A01 comes to 700 for two teas + 1450 + 0 + 150 = 2300.
    if (display == QLatin1String("A01")) {
        // A set menu: the main course with its soup and an upgraded drink.
        const qint64 setId = ++itemId;
        items.append(QJsonObject { { "id", setId }, { "name", "Chicken rice set" },
            { "quantity", 1 }, { "total_minor", 1450 }, { "status", itemStatus } });
        items.append(QJsonObject { { "id", ++itemId }, { "parent_order_item_id", setId },
            { "name", "Soup of the day" }, { "quantity", 1 }, { "total_minor", 0 },
            { "combo_group_name", "Soup" }, { "status", itemStatus } });
        items.append(QJsonObject { { "id", ++itemId }, { "parent_order_item_id", setId },
            { "name", "Lemon iced tea" }, { "quantity", 1 }, { "total_minor", 150 },
            { "combo_group_name", "Drink" }, { "status", itemStatus } });
    }
    QJsonArray batches;
    // A11 is recognised by its id and A12 by its display number. Both get an addition under the
    // same batch number, one undecided and one accepted, so batch numbers are unique only within
    // an order.
    if (id == orderWithAdditionId || display == QLatin1String("A12")) {
        // A11's addition waits for the restaurant; A12's was accepted earlier.
        const bool waiting = id == orderWithAdditionId;
        const QString batchNo = QLatin1String(pendingAdditionBatchNo);
        if (waiting) {
            // Dumplings with a guest's request; a set whose starter and drink sit under it; more
            // chili oil for a dish of the first round; a pudding the guest took back.
            const qint64 firstRoundItem = id * 10 + 1;
            // With both waiting rounds A11 totals 5000: a first round of 1290 + 700 = 1990, then
            // 840 + 1190 + 0 + 150 + 50 = 2230 in this batch and 780 in the later one. The
            // cancelled pudding adds nothing.
            items.append(QJsonObject { { "id", ++itemId }, { "name", kDumplings.name },
                { "quantity", 1 }, { "total_minor", kDumplings.price }, { "add_batch_no", batchNo },
                { "note", "No coriander, please" }, { "status", "pending_acceptance" } });
            const qint64 setId = ++itemId;
            items.append(QJsonObject { { "id", setId }, { "name", "Noodle lunch set" },
                { "quantity", 1 }, { "total_minor", 1190 }, { "options_text", "Spicy, large" },
                { "add_batch_no", batchNo }, { "status", "pending_acceptance" } });
            items.append(QJsonObject { { "id", ++itemId }, { "parent_order_item_id", setId },
                { "name", kRolls.name }, { "quantity", 1 }, { "total_minor", 0 },
                { "combo_group_name", "Starter" }, { "add_batch_no", batchNo },
                { "status", "pending_acceptance" } });
            items.append(QJsonObject { { "id", ++itemId }, { "parent_order_item_id", setId },
                { "name", kIcedTea.name }, { "quantity", 1 }, { "total_minor", 150 },
                { "combo_group_name", "Drink" }, { "add_batch_no", batchNo },
                { "status", "pending_acceptance" } });
            // This part belongs to the soup from the first round, so its parent is already active
            // while the part itself still waits.
            items.append(QJsonObject { { "id", ++itemId },
                { "parent_order_item_id", firstRoundItem }, { "name", "Extra chili oil" },
                { "quantity", 1 }, { "total_minor", 50 }, { "add_batch_no", batchNo },
                { "status", "pending_acceptance" } });
            items.append(QJsonObject { { "id", ++itemId }, { "name", kPudding.name },
                { "quantity", 1 }, { "total_minor", kPudding.price }, { "add_batch_no", batchNo },
                { "status", "cancelled" } });
        } else {
            // These were accepted earlier, so they are active like the first round: A12 comes to
            // 2180 + 840 + 480 = 3500.
            for (const Line &line : { Line { kDumplings }, Line { kPudding } }) {
                items.append(QJsonObject { { "id", ++itemId },
                    { "name", QLatin1String(line.dish.name) }, { "quantity", line.quantity },
                    { "total_minor", line.dish.price * line.quantity },
                    { "add_batch_no", batchNo }, { "status", "active" } });
            }
        }
        // Sequence 2, since the first round is taken as 1. The waiting addition arrived two
        // minutes ago and the accepted one 25 minutes ago, both after their orders were created.
        batches.append(QJsonObject { { "batch_no", batchNo }, { "batch_sequence", 2 },
            { "status", waiting ? "submitted" : "accepted" },
            { "submitted_at", now.addSecs(waiting ? -120 : -1500).toString(Qt::ISODate) } });
        if (waiting) {
            // A second round from the same table, so that one can be accepted and the other
            // rejected.
            const QString laterNo = QLatin1String(laterAdditionBatchNo);
            items.append(QJsonObject { { "id", ++itemId },
                { "name", QLatin1String(kIcedTea.name) }, { "quantity", 2 },
                { "total_minor", kIcedTea.price * 2 }, { "add_batch_no", laterNo },
                { "status", "pending_acceptance" } });
            batches.append(QJsonObject { { "batch_no", laterNo }, { "batch_sequence", 3 },
                { "status", "submitted" },
                { "submitted_at", now.addSecs(-60).toString(Qt::ISODate) } });
        }
    }
    record.insert("items", items);
    record.insert("item_batches", batches);

    // The kitchen display still works on a takeaway that is being prepared; the service
    // offers the pickup once it is ready.
    if (type == QLatin1String("takeaway") && !closesTheOrder(status)) {
        // Readiness drives both fields: A06 is ready, so its pickup is enabled, while A07 is still
        // preparing and shows the pickup as disabled. An unpaid takeaway such as B02 gets no
        // pickup action at all.
        const bool ready = status == QLatin1String("ready");
        record.insert("effective_kds_pending", !ready);
        if (payment == QLatin1String("paid"))
            record.insert("fulfillment_action",
                QJsonObject { { "code", "customer_picked_up" }, { "enabled", ready } });
    }

    Order order;
    order.restaurantId = seed.restaurantId;
    // Must run before the record is copied into the order and before the total is read below, as
    // the paid and refunded amounts are derived from it.
    recount(record);
    order.record = record;
    order.methodCode = QLatin1String(seed.method);
    // Fully paid and refunded states book the whole total, partial ones half of it in whole minor
    // units: A13 totals 1230 and has 615 paid, A05 totals 4560 and has 2280 paid.
    const qint64 orderTotal = record.value("total_minor").toInteger();
    if (payment == QLatin1String("paid") || payment == QLatin1String("partially_refunded")
        || payment == QLatin1String("refunded"))
        order.paidMinor = orderTotal;
    else if (payment == QLatin1String("partial") || payment == QLatin1String("partially_paid"))
        order.paidMinor = orderTotal / 2;
    // A refund keeps paidMinor as it was and is booked beside it. A18 has 1570 paid and a fixed
    // 500 refunded, which leaves 1070 net.
    if (payment == QLatin1String("refunded"))
        order.refundedMinor = orderTotal;
    else if (payment == QLatin1String("partially_refunded"))
        order.refundedMinor = 500;
    // Platform orders are paid to the platform, not at this till.
    if (order.methodCode.isEmpty())
        order.paidMinor = order.refundedMinor = 0;
    // Appending may move the stored orders, so pointers obtained earlier from orderRecord or
    // findOrder must not be used after this.
    m_orders.append(order);
    return order.record;
}

// Rewrites total_minor, item_count and pending_item_batch_count from the record's own items, price
// lines and batches. It changes the record in place but neither persists it nor tells anyone.
void DemoBackoffice::recount(QJsonObject &record)
{
    // Every item still on the order counts, a round waiting for the restaurant and a priced part
    // of a set included, then every price line (discounts are negative, corrections positive).
    // A closed order keeps what it was priced at.
    qint64 total = 0;
    qint64 count = 0;
    const bool closed = closesTheOrder(record.value("status").toString());
    for (const QJsonValue &value : record.value("items").toArray()) {
        const QJsonObject item = value.toObject();
        // For a closed order the status is ignored, because its items carry the closing status
        // themselves; without this exception the cancelled A14 would show 0 instead of 1290.
        if (!itemCounts(item) && !closed)
            continue;
        total += item.value("total_minor").toInteger();
        // Parts of a set add their price but not their quantity, so A01 counts 3 items: two teas
        // and one set.
        if (item.value("parent_order_item_id").toInteger() == 0)
            count += item.value("quantity").toInteger();
    }
    for (const QJsonValue &line : record.value("price_lines").toArray())
        total += line.toObject().value("amount_minor").toInteger();
    // Discounts larger than the items end at 0 instead of giving a negative total.
    record.insert("total_minor", std::max<qint64>(0, total));
    record.insert("item_count", count);
    // Only undecided batches are counted: 2 for A11, 0 for A12. The order list filters on this
    // figure, since summaries do not carry the batches themselves.
    qint64 pending = 0;
    for (const QJsonValue &batch : record.value("item_batches").toArray()) {
        if (batch.toObject().value("status").toString() == QLatin1String("submitted"))
            ++pending;
    }
    record.insert("pending_item_batch_count", pending);
}

// Sums what the restaurant has agreed to charge, leaving out waiting rounds and price lines, so it
// can be lower than total_minor: 1990 for A11 while its total is 5000. An itemId above 0 limits
// the sum to that item and its direct parts; 0 takes the whole order.
qint64 DemoBackoffice::chargedItemsOf(const QJsonObject &record, qint64 itemId)
{
    qint64 sum = 0;
    for (const QJsonValue &value : record.value("items").toArray()) {
        const QJsonObject item = value.toObject();
        if (itemId > 0 && item.value("id").toInteger() != itemId
            && item.value("parent_order_item_id").toInteger() != itemId)
            continue;
        // Asking for A11's soup gives 1290 while its extra chili oil waits, and 1340 once that
        // round is accepted.
        if (itemCounts(item) && item.value("status").toString() != u"pending_acceptance")
            sum += item.value("total_minor").toInteger();
    }
    return sum;
}

// Looks at the items and not at the batch statuses, so a batch whose items were all taken back by
// the guest does not count as waiting.
bool DemoBackoffice::hasWaitingRound(const QJsonObject &order)
{
    const QJsonArray items = order.value("items").toArray();
    return std::any_of(items.begin(), items.end(), [](const QJsonValue &item) {
        return item["status"].toString() == QLatin1String("pending_acceptance");
    });
}

// Gives a snapshot with the expected cash worked out now, or nothing when the restaurant has no
// open shift. The check comes first because shiftRecord reads the shift without testing for it.
std::optional<QJsonObject> DemoBackoffice::openShift(qint64 restaurantId) const
{
    const auto place = m_places.constFind(restaurantId);
    if (place == m_places.constEnd() || !place->shift)
        return std::nullopt;
    return shiftRecord(restaurantId);
}

// Tells whether money already depends on the order's price. A payment status other than "unpaid"
// locks it, a missing one included.
bool DemoBackoffice::priceLocked(const QJsonObject &order)
{
    if (order.value("payment_status").toString() != u"unpaid")
        return true;
    // The order can still read "unpaid" while a payment is under way, so a pending or succeeded
    // payment locks the price as well. Facts with another status leave it open.
    for (const QJsonValue &fact : order.value("payment_facts").toArray()) {
        const QString status = fact["status"].toString();
        if (status == u"pending" || status == u"succeeded")
            return true;
    }
    return false;
}

// Returns a copy, and an empty object when the id is unknown.
QJsonObject DemoBackoffice::order(qint64 orderId) const
{
    for (const Order &order : m_orders) {
        if (order.record.value("id").toInteger() == orderId)
            return order.record;
    }
    return {};
}

int DemoBackoffice::orderCount(qint64 restaurantId) const
{
    return int(std::count_if(m_orders.begin(), m_orders.end(),
        [&](const Order &order) { return order.restaurantId == restaurantId; }));
}

// Stores a ready-made record as it is, without assigning an id or recounting. The caller must
// supply a filled "id" and correct totals, as lookups and lists read them from the record. The
// method code is left unset, so payments for it reach a shift through recordTill.
void DemoBackoffice::addOrder(qint64 restaurantId, const QJsonObject &record)
{
    Order order;
    order.restaurantId = restaurantId;
    order.record = record;
    m_orders.append(order);
}

// Gives direct access to the stored record for changes, or null. The pointer is valid only until
// m_orders next grows or is restored, so look it up again after adding an order.
QJsonObject *DemoBackoffice::orderRecord(qint64 orderId)
{
    for (Order &order : m_orders) {
        if (order.record.value("id").toInteger() == orderId)
            return &order.record;
    }
    return nullptr;
}

// Marks the food as brought to the table by changing the kitchen fields only; the order's own
// status stays as it was. An unknown id changes nothing and writes nothing to the store.
void DemoBackoffice::serveOrder(qint64 orderId)
{
    if (QJsonObject *record = orderRecord(orderId)) {
        record->insert("kds_status", "served");
        record->insert("effective_kds_pending", false);
        m_restaurant.persist();
    }
}

const QJsonObject *DemoBackoffice::orderRecord(qint64 orderId) const
{
    for (const Order &order : m_orders) {
        if (order.record.value("id").toInteger() == orderId)
            return &order.record;
    }
    return nullptr;
}

// Returns copies in the sequence in which the orders were added; listOrders does its own sorting
// by time.
QList<QJsonObject> DemoBackoffice::orders(qint64 restaurantId) const
{
    QList<QJsonObject> out;
    for (const Order &order : m_orders) {
        if (order.restaurantId == restaurantId)
            out.append(order.record);
    }
    return out;
}

// ---- Shifts -------------------------------------------------------------------------------

DemoBackoffice::MethodFigures DemoBackoffice::figures(
    qint64 restaurantId, qint64 shiftId, const QString &methodCode) const
{
    // Adds up one payment method within one shift from two sources: the amounts kept on the orders
    // themselves and the separate till entries. Money must be booked in just one of them, or it
    // would count twice.
    MethodFigures out;
    for (const Order &order : m_orders) {
        if (order.restaurantId != restaurantId || order.shiftId != shiftId
            || order.methodCode != methodCode)
            continue;
        // An order with both a payment and a refund raises both counts. With the seeds alone, the
        // harbour restaurant's first shift has 5 cash transactions and 1 refund.
        if (order.paidMinor > 0)
            ++out.transactions;
        if (order.refundedMinor > 0)
            ++out.refunds;
        // Seeded cash for that shift is 2300 + 1680 + 2280 + 1290 + 1070 = 8620, from A01, A03,
        // A05, A07 and A18 less its refund.
        out.net += order.paidMinor - order.refundedMinor;
    }
    for (const TillEntry &entry : m_till) {
        if (entry.restaurantId != restaurantId || entry.shiftId != shiftId
            || entry.methodCode != methodCode)
            continue;
        ++(entry.refund ? out.refunds : out.transactions);
        out.net += entry.refund ? -entry.amountMinor : entry.amountMinor;
    }
    return out;
}

// What the drawer should hold: opening count, net cash payments and drawer movements. Opened with
// 20000 on the seeds it gives 20000 + 8620 = 28620; 5000 put in and 2000 taken out make it 31620.
qint64 DemoBackoffice::expectedCash(qint64 restaurantId) const
{
    // Dereferences both the place and its shift, so callers must have made sure that this
    // restaurant has an open shift.
    const Shift &shift = *m_places.constFind(restaurantId)->shift;
    const qint64 shiftId = shift.record.value("id").toInteger();
    return shift.openingCounted.value(cashMethodId)
        + figures(restaurantId, shiftId, QStringLiteral("cash")).net + shift.cashIn - shift.cashOut;
}

// Adds the expected cash to a copy of the record. The figure is worked out on each call and not
// stored, so payments made since the shift opened are always in it. Needs an open shift.
QJsonObject DemoBackoffice::shiftRecord(qint64 restaurantId) const
{
    QJsonObject record = m_places.constFind(restaurantId)->shift->record;
    record.insert("expected_cash_minor", expectedCash(restaurantId));
    return record;
}

// Having no open shift is a normal answer here, with a null shift, whereas xReport refuses with
// 409.
FakeReply DemoBackoffice::currentShift(const RecordedRequest &, qint64 restaurantId, QString &note)
{
    if (!m_places.value(restaurantId).shift) {
        note = QStringLiteral("no shift open");
        return FakeReply::json({ { "shift", QJsonValue::Null } });
    }
    const QJsonObject record = shiftRecord(restaurantId);
    note = QStringLiteral("shift %1 open, %2 expected in the drawer")
               .arg(record.value("shift_no").toString())
               .arg(record.value("expected_cash_minor").toInteger());
    return FakeReply::json({ { "shift", record } });
}

// Offers the starting amounts for a new shift. Cash starts from what was counted at the last
// close; the other methods start at 0 and need no count. It can be asked whether or not a shift is
// open.
FakeReply DemoBackoffice::openingPreview(
    const RecordedRequest &, qint64 restaurantId, QString &note)
{
    // Looked up with value(), so a restaurant without an entry gives a default Place and none is
    // created by reading.
    const qint64 float_ = m_places.value(restaurantId).lastCountedCash;
    QJsonArray items;
    for (const Method &method : kMethods) {
        const bool cash = method.id == cashMethodId;
        items.append(QJsonObject { { "payment_method_id", method.id },
            { "payment_method_code", QLatin1String(method.code) },
            { "display_name", QLatin1String(method.name) }, { "currency", kCurrency },
            { "system_amount_minor", cash ? float_ : 0 },
            { "reconciliation_mode", QLatin1String(method.mode) },
            { "requires_opening_count", cash } });
    }
    note = QStringLiteral("%1 in the drawer from the last close").arg(float_);
    return FakeReply::json({ { "items", items } });
}

FakeReply DemoBackoffice::paymentMethods(const RecordedRequest &, qint64, QString &note)
{
    QJsonArray items;
    for (const Method &method : kMethods) {
        QJsonObject item { { "id", method.id }, { "method_code", QLatin1String(method.code) },
            { "display_name", QLatin1String(method.name) },
            { "reconciliation_mode", QLatin1String(method.mode) }, { "is_active", true } };
        if (*method.provider)
            item.insert("provider", QLatin1String(method.provider));
        items.append(item);
    }
    note = QStringLiteral("%1 payment methods").arg(items.size());
    return FakeReply::json({ { "items", items } });
}

// Builds the interim report that xReport and profile both send, so the two cannot disagree. It
// changes nothing and can be repeated during a shift, but needs one to be open.
QJsonObject DemoBackoffice::xReportDocument(qint64 restaurantId) const
{
    const QJsonObject record = shiftRecord(restaurantId);
    const Shift &shift = *m_places.constFind(restaurantId)->shift;
    const qint64 shiftId = record.value("id").toInteger();
    QJsonArray methods;
    // Methods without any payment still get a row with zeros, so the client sees the full list to
    // be counted.
    for (const Method &method : kMethods) {
        const MethodFigures sums = figures(restaurantId, shiftId, QLatin1String(method.code));
        const bool cash = method.id == cashMethodId;
        // Holds a value only for methods counted at opening; the lookup gives 0 for the others.
        const qint64 opening = shift.openingCounted.value(method.id);
        // Cash is expected with the drawer movements included, other methods as opening plus net.
        // On the seeds the card method has 3130 + 1870 + 1640 + 615 + 0 = 7255 net. Cash and card
        // are the two that must be counted at closing.
        methods.append(QJsonObject { { "payment_method_id", method.id },
            { "payment_method_code", QLatin1String(method.code) },
            { "payment_method_display_name", QLatin1String(method.name) },
            { "transaction_count", sums.transactions }, { "refund_count", sums.refunds },
            { "opening_counted_amount_minor", opening }, { "net_amount_minor", sums.net },
            { "expected_amount_minor", cash ? expectedCash(restaurantId) : opening + sums.net },
            { "currency", kCurrency }, { "reconciliation_mode", QLatin1String(method.mode) },
            { "requires_closing_count", cash || method.id == cardMethodId } });
    }
    return { { "shift",
                 QJsonObject { { "id", shiftId }, { "shift_no", record.value("shift_no") },
                     { "currency", kCurrency },
                     { "opening_cash_minor", record.value("opening_cash_minor") },
                     { "expected_cash_minor", record.value("expected_cash_minor") },
                     { "cash_in_minor", shift.cashIn }, { "cash_out_minor", shift.cashOut } } },
        { "methods", methods }, { "generated_at", nowText() } };
}

FakeReply DemoBackoffice::xReport(const RecordedRequest &, qint64 restaurantId, QString &note)
{
    if (!m_places.value(restaurantId).shift) {
        note = QStringLiteral("no shift open");
        return refused(409, "SHIFT_NOT_OPEN", "No shift is open.");
    }
    const QJsonObject document = xReportDocument(restaurantId);
    note = QStringLiteral("X report of shift %1")
               .arg(document.value("shift").toObject().value("shift_no").toString());
    return FakeReply::json(document);
}

// Gathers staff, terminal, shift and report in one answer, so the profile page needs a single
// request.
FakeReply DemoBackoffice::profile(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    // Both the terminal and the staff session are read through pointers without a test, so the
    // handler must only be reached by a caller whose headers match both; it is registered through
    // signedInRoute for that reason.
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    const QString staffNo = who.staff->staffNo;
    const QStringList permissions = m_restaurant.auth().staffPermissions(staffNo);
    // The role shown follows from the permission to close a shift, so narrowing a member's
    // permissions in a test changes the title as well.
    const bool manager = permissions.contains(QStringLiteral("cashier.shift.close"));
    const QJsonObject role = manager
        ? QJsonObject { { "name", "Shift manager" }, { "role_code", "shift_manager" } }
        : QJsonObject { { "name", "Cashier" }, { "role_code", "cashier" } };
    const QJsonObject staff { { "display_name", m_restaurant.auth().staffName(staffNo) },
        { "staff_no", staffNo }, { "job_title", manager ? "Floor manager" : "Cashier" },
        { "roles", QJsonArray { role } },
        { "permissions", QJsonArray::fromStringList(permissions) },
        { "session_expires_at",
            QDateTime::currentDateTimeUtc().addSecs(8 * 3600).toString(Qt::ISODate) } };
    const QJsonObject terminal { { "id", who.terminal->id }, { "name", who.terminal->name },
        { "restaurant_id", restaurantId },
        { "restaurant_name", m_restaurant.restaurantName(restaurantId) },
        { "currency", m_restaurant.restaurantCurrency(restaurantId) } };
    // Guards the two helpers below, which need an open shift; without one both fields are null.
    const bool open = m_places.value(restaurantId).shift.has_value();
    note = QStringLiteral("profile of %1, %2").arg(staffNo, open ? "shift open" : "no shift");
    return FakeReply::json({ { "staff", staff }, { "terminal", terminal },
        { "shift", open ? QJsonValue(shiftRecord(restaurantId)) : QJsonValue(QJsonValue::Null) },
        { "x_report",
            open ? QJsonValue(xReportDocument(restaurantId)) : QJsonValue(QJsonValue::Null) },
        { "device_status", QJsonObject { { "printer_configured", true } } } });
}

// Opens a shift for the whole restaurant, not for a single terminal. The request is checked
// completely before anything is stored in place.shift, so a refused one leaves no shift behind.
FakeReply DemoBackoffice::openShiftRequest(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    Place &place = m_places[restaurantId];
    if (place.shift) {
        note = QStringLiteral("a shift is already open");
        return refused(409, "SHIFT_ALREADY_OPEN", "A shift is already open.");
    }
    const QJsonObject body = request.json();
    // Zero is a valid opening amount, so a missing value and 0 have to be told apart; the optional
    // does that.
    const auto openingCash = json::numberIntValue(body.value("opening_cash_minor"));
    if (!openingCash || *openingCash < 0) {
        note = QStringLiteral("no opening cash");
        return refused(422, "VALIDATION_ERROR", "The opening cash must be 0 or more.");
    }
    Shift shift;
    // A cash row among the summaries below replaces this amount, and the record's
    // opening_cash_minor is then taken from the replaced value.
    shift.openingCounted.insert(cashMethodId, *openingCash);
    for (const QJsonValue &value : body.value("opening_payment_summaries").toArray()) {
        const QJsonObject summary = value.toObject();
        // An unreadable id becomes 0 and is refused as unknown, which relies on no payment method
        // having the id 0.
        const qint64 methodId
            = json::numberIntValue(summary.value("payment_method_id")).value_or(0);
        const auto counted = json::numberIntValue(summary.value("counted_amount_minor"));
        if (!methodById(methodId) || !counted || *counted < 0) {
            note = QStringLiteral("bad opening count");
            return refused(422, "VALIDATION_ERROR", "An opening count names no payment method.");
        }
        shift.openingCounted.insert(methodId, *counted);
    }
    const qint64 id = m_nextShiftId++;
    // The visible number is the id less 300, padded to two digits: id 301 ends in 01.
    const QString shiftNo = QStringLiteral("S%1-%2")
                                .arg(QDate::currentDate().toString(QStringLiteral("yyMMdd")))
                                .arg(id - 300, 2, 10, QLatin1Char('0'));
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    shift.record = QJsonObject { { "id", id }, { "shift_no", shiftNo }, { "status", "open" },
        { "terminal_id", who.terminal->id }, { "opened_by_staff_no", who.staff->staffNo },
        { "opened_at", nowText() }, { "currency", kCurrency },
        { "opening_cash_minor", shift.openingCounted.value(cashMethodId) } };
    // From here on the helpers that read the open shift may be used for this restaurant.
    place.shift = shift;
    // The day's payments so far count for the first shift.
    for (Order &order : m_orders) {
        if (order.restaurantId == restaurantId && order.shiftId == 0)
            order.shiftId = id;
    }
    for (TillEntry &entry : m_till) {
        if (entry.restaurantId == restaurantId && entry.shiftId == 0)
            entry.shiftId = id;
    }
    note = QStringLiteral("shift %1 opened with %2 cash by %3")
               .arg(shiftNo)
               .arg(*openingCash)
               .arg(who.staff->staffNo);
    // Built after the claiming above, so the expected cash in the answer already includes those
    // earlier payments.
    return FakeReply::json({ { "shift", shiftRecord(restaurantId) } }, 201);
}

// Compares the counts with the expected amounts, answers with the differences and ends the shift.
// A difference does not prevent the close. The closed record goes out in the answer only; what
// stays here is the counted cash.
FakeReply DemoBackoffice::closeShift(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    Place &place = m_places[restaurantId];
    // Part 4 of "/v2/pos/shifts/301/close" is "301", as part 0 is the empty text before the first
    // slash. Text that is not a number gives 0.
    const qint64 pathId = request.path.section(QLatin1Char('/'), 4, 4).toLongLong();
    // Comparing the id as well refuses a late close for a shift that has since been followed by
    // another one.
    if (!place.shift || place.shift->record.value("id").toInteger() != pathId) {
        note = QStringLiteral("shift %1 is not open").arg(pathId);
        return refused(409, "SHIFT_NOT_OPEN", "This shift is not open.");
    }
    const QJsonObject body = request.json();
    const auto countedCash = json::numberIntValue(body.value("counted_cash_minor"));
    // The summaries must be present as an array but may be empty; methods left out get their
    // counts filled in further down.
    if (!countedCash || *countedCash < 0 || !body.value("payment_summaries").isArray()) {
        note = QStringLiteral("no counted cash or summaries");
        return refused(422, "VALIDATION_ERROR", "Count the cash and every payment method.");
    }
    QHash<qint64, QJsonObject> counted;
    for (const QJsonValue &value : body.value("payment_summaries").toArray()) {
        const QJsonObject summary = value.toObject();
        const qint64 methodId
            = json::numberIntValue(summary.value("payment_method_id")).value_or(0);
        if (!methodById(methodId)) {
            note = QStringLiteral("count for an unknown payment method");
            return refused(422, "VALIDATION_ERROR", "A count names no payment method.");
        }
        // Keyed by method, so if a method is sent twice the later count replaces the earlier one.
        counted.insert(methodId, summary);
    }

    // Taken while the shift is still open, because shiftRecord reads it from m_places.
    const QJsonObject record = shiftRecord(restaurantId);
    const Shift &shift = *place.shift;
    const qint64 shiftId = record.value("id").toInteger();
    QJsonArray summaries;
    for (const Method &method : kMethods) {
        const MethodFigures sums = figures(restaurantId, shiftId, QLatin1String(method.code));
        const bool cash = method.id == cashMethodId;
        const qint64 opening = shift.openingCounted.value(method.id);
        const qint64 expected = cash ? expectedCash(restaurantId) : opening + sums.net;
        const QJsonObject given = counted.value(method.id);
        // A method without a count falls back to the counted cash for cash, or to the expected
        // amount for the others, which gives a difference of 0. With 28620 expected in cash and
        // 28500 counted, the difference is -120: negative means money is missing.
        const qint64 countedAmount = given.contains("counted_amount_minor")
            ? json::numberIntValue(given.value("counted_amount_minor")).value_or(0)
            : (cash ? *countedCash : expected);
        QJsonObject summary { { "payment_method_id", method.id },
            { "payment_method_code_snapshot", QLatin1String(method.code) },
            { "transaction_count", sums.transactions }, { "opening_counted_amount_minor", opening },
            { "expected_amount_minor", expected }, { "counted_amount_minor", countedAmount },
            { "difference_minor", countedAmount - expected } };
        // The key is left out rather than sent empty when the cashier wrote no remark.
        if (given.contains("note"))
            summary.insert("note", given.value("note"));
        summaries.append(summary);
    }
    QJsonObject closed = record;
    closed.insert("status", "closed");
    closed.insert("closed_at", nowText());
    closed.insert("counted_cash_minor", *countedCash);
    // Becomes the opening suggestion for the next shift in openingPreview.
    place.lastCountedCash = *countedCash;
    // Done last: shift above refers into place.shift, so the reference must not be used after
    // this. Later payments are booked with shift id 0 until the next opening.
    place.shift.reset();
    note = QStringLiteral("shift %1 closed: %2 counted, %3 expected")
               .arg(closed.value("shift_no").toString())
               .arg(*countedCash)
               .arg(closed.value("expected_cash_minor").toInteger());
    return FakeReply::json({ { "shift", closed }, { "payment_summaries", summaries } });
}

// Records a drawer opening or a cash movement. Each kind is checked before anything changes, so a
// refused request leaves neither an event nor a changed drawer amount.
FakeReply DemoBackoffice::drawerEvent(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    const QJsonObject body = request.json();
    const QString type = body.value("event_type").toString();
    const qint64 amount = json::numberIntValue(body.value("amount_minor")).value_or(0);
    Place &place = m_places[restaurantId];
    if (type == QLatin1String("drawer_open")) {
        // Opening the drawer moves no money and needs no shift, only an approval token that is not
        // blank.
        if (body.value("approval_token").toString().trimmed().isEmpty()) {
            note = QStringLiteral("drawer opening without approval");
            return refused(403, "APPROVAL_REQUIRED", "A manager must approve opening the drawer.");
        }
    } else if (type == QLatin1String("cash_in") || type == QLatin1String("cash_out")) {
        // Has to precede the expectedCash check, which would otherwise read a shift that does not
        // exist.
        if (!place.shift) {
            note = QStringLiteral("%1 without an open shift").arg(type);
            return refused(409, "SHIFT_NOT_OPEN", "Open a shift first.");
        }
        if (amount <= 0) {
            note = QStringLiteral("%1 without an amount").arg(type);
            return refused(422, "VALIDATION_ERROR", "Enter an amount above 0.");
        }
        // Taking out the exact expected amount is allowed and empties the drawer: with 28620
        // expected, 28620 passes and 28621 is refused.
        if (type == QLatin1String("cash_out") && amount > expectedCash(restaurantId)) {
            note = QStringLiteral("cash out of %1 exceeds the drawer").arg(amount);
            return refused(
                422, "CASH_OUT_EXCEEDS_DRAWER", "The drawer does not hold that much cash.");
        }
        (type == QLatin1String("cash_in") ? place.shift->cashIn : place.shift->cashOut) += amount;
    } else {
        note = QStringLiteral("unknown event %1").arg(type.left(40));
        return refused(422, "VALIDATION_ERROR", "Unknown drawer event.");
    }
    QJsonObject event { { "id", m_nextEventId++ }, { "event_type", type },
        { "amount_minor", amount }, { "reason", body.value("reason").toString() },
        { "approved", body.contains("approval_token") }, { "created_at", nowText() } };
    // A drawer opened outside a shift is recorded without a shift_id.
    if (place.shift)
        event.insert("shift_id", place.shift->record.value("id"));
    // The drawer's own record keeps the key it was asked under; the answer does not carry it.
    QJsonObject kept = event;
    kept.insert("idempotency_key", QString::fromLatin1(request.header("Idempotency-Key")));
    m_drawerEvents.append(kept);
    note = QStringLiteral("%1 %2 (%3)")
               .arg(type)
               .arg(amount)
               .arg(body.value("reason").toString().left(60));
    return FakeReply::json({ { "event", event } }, 201);
}

// ---- Orders -------------------------------------------------------------------------------

QJsonObject DemoBackoffice::summaryOf(const QJsonObject &record)
{
    // Strips the parts meant for the detail view from a copy. The totals and the pending batch
    // count stay, so a list can show waiting rounds without carrying their items.
    QJsonObject summary = record;
    for (const char *detailOnly :
        { "items", "item_batches", "customer_note", "fulfillment_action", "effective_kds_pending" })
        summary.remove(QLatin1String(detailOnly));
    return summary;
}

// Finds the order named in the path within the caller's restaurant. An order of another restaurant
// gives the same 404 as an unknown id. Note and refusal are written only when null is returned,
// and the pointer must not be kept beyond a change to m_orders.
DemoBackoffice::Order *DemoBackoffice::findOrder(
    const RecordedRequest &request, qint64 restaurantId, QString &note, FakeReply &refusal)
{
    const qint64 id = request.path.section(QLatin1Char('/'), 4, 4).toLongLong();
    for (Order &order : m_orders) {
        if (order.restaurantId == restaurantId && order.record.value("id").toInteger() == id)
            return &order;
    }
    note = QStringLiteral("no such order");
    refusal = refused(404, "ORDER_NOT_FOUND", "No such order.");
    return nullptr;
}

// Lists order summaries, newest first and page by page. The filters given must all match; an
// absent one excludes nothing.
FakeReply DemoBackoffice::listOrders(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    const QUrlQuery &query = request.query;
    const QString status = query.queryItemValue("status", QUrl::FullyDecoded);
    const QString payment = query.queryItemValue("payment_status", QUrl::FullyDecoded);
    const qint64 tableSession = query.queryItemValue("table_session_id").toLongLong();
    const bool pendingBatches
        = query.queryItemValue("pending_item_batches") == QLatin1String("true");
    // Missing or unreadable numbers parse as 0, so the page becomes 1 and the page size is raised
    // to its minimum of 1. Clients should send page_size; values above 100 are cut to 100.
    const int page = std::max(1, query.queryItemValue("page").toInt());
    const int pageSize = std::clamp(query.queryItemValue("page_size").toInt(), 1, 100);

    QList<QJsonObject> matching;
    for (const Order &order : std::as_const(m_orders)) {
        const QJsonObject &record = order.record;
        // The restaurant is always compared, so filters cannot reach another restaurant's orders.
        if (order.restaurantId != restaurantId
            || (!status.isEmpty() && record.value("status").toString() != status)
            || (!payment.isEmpty() && record.value("payment_status").toString() != payment)
            || (tableSession > 0 && record.value("table_session_id").toInteger() != tableSession)
            || (pendingBatches && record.value("pending_item_batch_count").toInteger() == 0))
            continue;
        matching.append(summaryOf(record));
    }
    // Newest first.
    std::stable_sort(matching.begin(), matching.end(), [](const QJsonObject &a, const QJsonObject &b) {
        // Comparing text works because these times share one UTC format, whose text order is also
        // time order. The stable sort keeps orders from the same second in their stored sequence,
        // so they do not jump between pages.
        return a.value("created_at").toString() > b.value("created_at").toString();
    });
    QJsonArray items;
    // Page 2 with size 10 takes positions 10 to 19. A page beyond the end is empty, while the
    // total still reports all matches.
    for (const QJsonObject &summary : matching.mid((page - 1) * pageSize, pageSize))
        items.append(summary);
    note = QStringLiteral("%1 of %2 orders").arg(items.size()).arg(matching.size());
    return FakeReply::json({ { "items", items }, { "page", page }, { "page_size", pageSize },
        { "total", matching.size() } });
}

// Answers with the full record at the top level, not under an "order" key as the write routes do.
FakeReply DemoBackoffice::getOrder(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    FakeReply refusal;
    const Order *order = findOrder(request, restaurantId, note, refusal);
    if (!order)
        return refusal;
    note = QStringLiteral("order %1").arg(order->record.value("display_number_text").toString());
    return FakeReply::json(order->record);
}

// Serves the six order actions. Each branch checks its own conditions and returns early when they
// fail, before the record is touched; the shared end then tells of a changed price, queues a
// receipt and forms the answer.
FakeReply DemoBackoffice::orderAction(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    FakeReply refusal;
    Order *order = findOrder(request, restaurantId, note, refusal);
    if (!order)
        return refusal;
    // Refers to the stored record, so the inserts below take effect at once. It is used again
    // after orderRepriced, so nothing reached from there may add orders to m_orders.
    QJsonObject &record = order->record;
    const QString action = request.path.section(QLatin1Char('/'), 5, 5);
    // Copied before any change, so the conflict message names the status that the order had when
    // the request came.
    const QString status = record.value("status").toString();
    const QString payment = record.value("payment_status").toString();
    const QString label = record.value("display_number_text").toString();
    const bool awaitingAcceptance
        = status == QLatin1String("submitted") || status == QLatin1String("pending");
    auto statusConflict = [&] {
        note = QStringLiteral("%1 on order %2, which is %3").arg(action, label, status);
        return refused(409, "ORDER_STATUS_INVALID", "The order cannot do that now.");
    };

    if (action == QLatin1String("accept") || action == QLatin1String("reject")) {
        // Accepting twice is refused, because after the first time the order is neither submitted
        // nor pending.
        if (!awaitingAcceptance)
            return statusConflict();
        const bool accepted = action == QLatin1String("accept");
        record.insert("status", accepted ? "accepted" : "rejected");
        if (!accepted)
            record.insert("rejection_reason", request.json().value("reason").toString());
    } else if (action == QLatin1String("cancel-unpaid")) {
        // Any order that is unpaid and not yet closed may be cancelled, even one already being
        // prepared, such as A12. A partly paid order is refused here.
        if (payment != QLatin1String("unpaid") || closesTheOrder(status)) {
            note = QStringLiteral("order %1 is %2, %3").arg(label, status, payment);
            return refused(409, "ORDER_CANCELLATION_NOT_ALLOWED", "Cannot cancel this order.");
        }
        // The payment status stays "unpaid" while a payment is still running, so the facts are
        // searched as well; cancelling now could leave a payment without an order.
        const QJsonArray facts = record.value("payment_facts").toArray();
        if (std::any_of(facts.begin(), facts.end(), [](const QJsonValue &fact) {
                return fact.toObject().value("status").toString() == QLatin1String("pending");
            })) {
            note = QStringLiteral("order %1 has a payment in progress").arg(label);
            return refused(409, "ORDER_CANCELLATION_PAYMENT_IN_PROGRESS",
                "A payment is still in progress. Cancel or finish the payment before cancelling "
                "the order.");
        }
        record.insert("status", "cancelled");
        record.insert("cancel_reason", request.json().value("reason").toString());
    } else if (action == QLatin1String("complete")) {
        // Only a paid order that the restaurant took can be handed over.
        if (awaitingAcceptance || closesTheOrder(status)
            || (payment != QLatin1String("paid") && payment != QLatin1String("partially_refunded")))
            return statusConflict();
        // The pickup offer and the kitchen flag make no sense on a closed order, so they go
        // together with the status change.
        record.insert("status", "completed");
        record.remove("fulfillment_action");
        record.remove("effective_kds_pending");
    } else if (action == QLatin1String("receipt-reprints")) {
        // Both conditions are needed: a platform order has no amount paid at this till but reads
        // as paid, so it still gets its receipt.
        if (order->paidMinor == 0 && payment == QLatin1String("unpaid")) {
            note = QStringLiteral("order %1 has no receipt yet").arg(label);
            return refused(409, "RECEIPT_NOT_AVAILABLE", "The order has no receipt yet.");
        }
    }
    // An order rejected or cancelled costs nothing: the bills that held it follow.
    if (action == QLatin1String("reject") || action == QLatin1String("cancel-unpaid"))
        orderRepriced(record.value("id").toInteger());
    if (action == QLatin1String("receipt-reprints"))
        queueReceipt(*order);
    // Print actions leave the order as it is and answer with a job count; the other actions return
    // the changed order.
    const bool prints = action == QLatin1String("confirmation-prints")
        || action == QLatin1String("receipt-reprints");
    note = prints
        ? QStringLiteral("%1 for order %2: 1 job queued").arg(action, label)
        : QStringLiteral("order %1 %2 -> %3").arg(label, action, record.value("status").toString());
    if (prints)
        return FakeReply::json({ { "jobs_queued", 1 } });
    return FakeReply::json({ { "order", summaryOf(record) } });
}

// Accepts or rejects one additional round of an order. The changes are made on copies of the batch
// and item arrays and written back together, so a refusal on the way leaves the record untouched.
FakeReply DemoBackoffice::batchAction(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    FakeReply refusal;
    Order *order = findOrder(request, restaurantId, note, refusal);
    if (!order)
        return refusal;
    QJsonObject &record = order->record;
    // In "/v2/pos/orders/9011/item-batches/B2/accept" part 6 is the batch number; the ending gives
    // the decision, since both routes lead here.
    const QString batchNo = request.path.section(QLatin1Char('/'), 6, 6);
    const bool accept = request.path.endsWith(QLatin1String("/accept"));
    // A closed order keeps its price: a round still waiting on it is neither charged nor dropped.
    if (closesTheOrder(record.value("status").toString())) {
        note = QStringLiteral("addition %1 of closed order %2")
                   .arg(batchNo, record.value("display_number_text").toString());
        return refused(409, "ORDER_STATUS_INVALID", "The order is closed.");
    }
    QJsonArray batches = record.value("item_batches").toArray();
    bool found = false;
    for (int i = 0; i < batches.size(); ++i) {
        QJsonObject batch = batches[i].toObject();
        if (batch.value("batch_no").toString() != batchNo)
            continue;
        found = true;
        // A round can be decided only once; a second decision, even the same one, is answered with
        // 409.
        if (batch.value("status").toString() != QLatin1String("submitted")) {
            note = QStringLiteral("addition %1 was already decided").arg(batchNo);
            return refused(409, "ITEM_BATCH_ALREADY_DECIDED", "This addition was already decided.");
        }
        batch.insert("status", accept ? "accepted" : "rejected");
        batches[i] = batch;
    }
    if (!found) {
        note = QStringLiteral("no addition %1").arg(batchNo);
        return refused(404, "ITEM_BATCH_NOT_FOUND", "No such addition.");
    }
    QJsonArray items = record.value("items").toArray();
    for (int i = 0; i < items.size(); ++i) {
        // QJsonArray hands out copies of its objects, so the changed item has to be put back at
        // its index.
        QJsonObject item = items[i].toObject();
        // Only what still waits: an item the guest took back stays as it is.
        if (item.value("add_batch_no").toString() == batchNo
            && item.value("status").toString() == QLatin1String("pending_acceptance")) {
            item.insert("status", accept ? "active" : "rejected");
            items[i] = item;
        }
    }
    record.insert("items", items);
    record.insert("item_batches", batches);
    // Accepting A11's first waiting round leaves the total at 5000, as it was already included,
    // but raises chargedItemsOf from 1990 to 4220. Rejecting it lowers the total to 2770.
    recount(record);
    // Sent for an acceptance too, although the total stays the same then, because the charged part
    // of the order has changed.
    orderRepriced(record.value("id").toInteger());
    note = QStringLiteral("addition %1 of order %2 %3")
               .arg(batchNo, record.value("display_number_text").toString(),
                   accept ? QStringLiteral("accepted") : QStringLiteral("rejected"));
    return FakeReply::json({ { "order", summaryOf(record) } });
}

} // namespace quorvale::test
