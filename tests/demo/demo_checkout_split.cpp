// The demo restaurant's split bills: payers by equal shares or typed amounts, partly paid
// payers, and bills merged back into the bill they were split from.
#include "demo/demo_checkout.h"

#include "core/json_readers.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <QJsonArray>

#include <algorithm>

namespace quorvale::test {

namespace {

FakeReply splitRefused(int status, const char *code, const char *message)
{
    return FakeReply::error(status, QLatin1String(code), QLatin1String(message));
}

// Cuts the path at its slashes and reads the fifth piece. The slash a path starts with makes piece
// 0 empty, so this is the fourth segment: "/a/b/c/12/d" gives 12. A missing or unreadable segment
// gives 0.
qint64 billIdInPath(const QString &path)
{
    return json::intValue(path.section(QLatin1Char('/'), 4, 4)).value_or(0);
}

} // namespace

// Puts one bill of two payers in place, 1000 of its 1800 already paid, and then says who ordered
// each item of another order, the QR table's. The bill, its payer and the payment name each other
// by id, so the three have to be changed together.
void DemoCheckout::seedSplitBills()
{
    Bill split;
    split.id = partlyPaidBillId;
    split.billNo = QStringLiteral("B-%1").arg(split.id);
    split.restaurantId = DemoRestaurant::harbourRestaurantId;
    split.orderIds = {partlyPaidOrderId};
    split.totalMinor = 1800;
    // Has to equal the taken payments of this bill: partsOn books any excess of paidMinor over
    // them under key 0, as money from before the run. Here 1000 - 1000 leaves nothing there.
    split.paidMinor = 1000;
    split.status = QStringLiteral("open");
    split.splitMode = QStringLiteral("by_amount");
    // P1's 1000 and P2's 800 make up the total of 1800. The last value is the payment that settled
    // the payer, and 0 means not paid yet. Initialisers in braces run left to right, so P1 gets
    // the lower id.
    split.payers = {{m_nextPayerId++, QStringLiteral("P1"), 1000, 7090},
                    {m_nextPayerId++, QStringLiteral("P2"), 800, 0}};
    m_bills.append(split);
    // What P1 paid in cash before the day is listed among the order's payments as any other.
    SettlementPayment paidBefore;
    paidBefore.id = 7090;
    paidBefore.paymentNo = QStringLiteral("PAY-%1").arg(paidBefore.id);
    paidBefore.billId = split.id;
    paidBefore.methodId = DemoBackoffice::cashMethodId;
    paidBefore.provider = QStringLiteral("cash");
    paidBefore.amountMinor = 1000;
    paidBefore.receivedMinor = 1000;
    paidBefore.status = QStringLiteral("succeeded");
    paidBefore.payerId = split.payers.first().id;
    m_payments.append(paidBefore);
    // Runs once both the bill and its payment are stored, so that the order is brought up to date
    // with the two of them.
    syncOrder(partlyPaidOrderId);

    // The participant's id is derived from the identity, 41 giving 541, so the two kinds of id
    // cannot be mistaken for each other in an answer.
    const auto guest = [](qint64 identity, const char *name, const char *status) {
        return QJsonObject{{"ordered_by_actor_type", "guest_identity"},
                           {"ordered_by_participant_id", identity + 500},
                           {"ordered_by_guest_identity_id", identity},
                           {"ordered_by_name", name},
                           {"participant_status", status}};
    };
    // Item ids are the order's id times ten plus the item's position. billItems looks these
    // entries up by item id, so they must follow the ids the order's items carry.
    const qint64 first = qrTableOrderId * 10;
    m_orderedBy.insert(first + 1, guest(41, "Ana", "active"));
    m_orderedBy.insert(first + 2, guest(41, "Ana", "active"));
    // Identities 41 and 42 have names that differ only in case: whoever groups the items by guest
    // has to go by the identity, as ignoring case would merge the two.
    m_orderedBy.insert(first + 3, guest(42, "ana", "active"));
    m_orderedBy.insert(first + 4, guest(43, "Luis", "left"));
    m_orderedBy.insert(first + 5, guest(42, "ana", "active"));
    // The pot of tea was entered by the waiter, three cups of it.
    m_orderedBy.insert(first + 6, QJsonObject{{"ordered_by_actor_type", "staff"},
                                              {"quantity", "3"}});
}

// Lists a bill's lines in one of two ways. A bill split by items carries its own lines, with
// quantities and amounts fixed at the split; any other bill takes its lines from the order records
// each time, so they follow the orders as they change.
QList<QJsonObject> DemoCheckout::billItems(const Bill &bill) const
{
    QList<QJsonObject> items;
    // Quantities are kept in thousandths and sent as text without needless zeros: 2000 becomes "2"
    // and 1500 becomes "1.5".
    const auto quantity = [](qint64 milli) {
        return milli % 1000 == 0 ? QString::number(milli / 1000)
                                 : QString::number(double(milli) / 1000.0, 'g', 12);
    };
    if (bill.items) {
        for (const BillItem &item : *bill.items) {
            QJsonObject json{{"id", item.id}, {"name_snapshot", item.name},
                             {"quantity", quantity(item.quantityMilli)},
                             {"amount_minor", item.amountMinor}};
            const QJsonObject extra = m_orderedBy.value(item.id);
            for (auto it = extra.begin(); it != extra.end(); ++it) {
                // The quantity stored for an item is that of the whole line, while this bill may
                // hold only a part of it. Copying it would undo the split's own quantity. The
                // lines taken from orders below do let it replace theirs.
                if (it.key() != QLatin1String("quantity"))
                    json.insert(it.key(), it.value());
            }
            items.append(json);
        }
        return items;
    }
    for (const qint64 orderId : bill.orderIds) {
        const QJsonObject *order = m_backoffice.orderRecord(orderId);
        if (!order)
            continue;
        // An open bill of an order that paid part of itself elsewhere lists only what it owes.
        const qint64 collected =
            bill.status == u"open" ? collectedFor(orderId, bill.id) : qint64(0);
        const QList<QJsonObject> lines = collected > 0
            ? owedBillItems(*order, shareOf(bill, orderId))
            : orderBillItems(*order);
        for (QJsonObject json : lines) {
            const QJsonObject extra = m_orderedBy.value(json.value("id").toInteger());
            for (auto it = extra.begin(); it != extra.end(); ++it)
                json.insert(it.key(), it.value());
            items.append(json);
        }
    }
    return items;
}

// Splits a bill by its items. The refusals are tried in order, the missing bill first because the
// later ones read through the pointer, and nothing is changed until all of them have passed.
FakeReply DemoCheckout::splitGroups(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    Bill *source = callerBill(request, billIdInPath(request.path));
    const QJsonObject body = request.json();
    const QJsonArray groups = body.value("groups").toArray();
    if (!source) {
        reply = splitRefused(404, "BILL_NOT_FOUND", "No such bill.");
    } else if (pendingOn(*source) > 0) {
        reply = splitRefused(409, "PAYMENT_IN_PROGRESS",
                             "A payment of this bill is still in progress.");
    } else if (source->status != QLatin1String("open") || source->paidMinor > 0
               || std::any_of(source->payers.begin(), source->payers.end(),
                              [](const Payer &payer) { return payer.paymentTransactionId > 0; })
               || groups.size() < 2) {
        // A bill split among payers that collected nothing may be split by its items instead.
        reply = splitRefused(409, "BILL_LOCKED", "This bill cannot be split now.");
    } else {
        // Each item's quantity and amount as the bill has them now.
        QHash<qint64, std::pair<qint64, QJsonObject>> lines;
        for (const QJsonObject &item : billItems(*source)) {
            // Turns the quantity text back into thousandths, "1.5" into 1500. Rounding keeps a
            // floating-point product just under a whole number from losing a thousandth.
            const qint64 milli = qRound64(item.value("quantity").toString().toDouble() * 1000);
            lines.insert(item.value("id").toInteger(), {milli, item});
        }
        QList<Bill> family;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const QJsonObject group = groups.at(g).toObject();
            Bill child;
            child.orderIds = source->orderIds;
            child.restaurantId = source->restaurantId;
            child.partyId = source->partyId;
            child.status = QStringLiteral("open");
            child.splitMode = body.value("split_mode").toString();
            QList<BillItem> items;
            for (const QJsonValue &entry : group.value("items").toArray()) {
                const qint64 id = entry.toObject().value("bill_item_id").toInteger();
                const qint64 milli =
                    qRound64(entry.toObject().value("quantity").toString().toDouble() * 1000);
                const auto line = lines.value(id);
                // An item the bill does not have comes back from the lookup as quantity 0.
                // Skipping it also keeps the division below from dividing by zero.
                if (line.first <= 0)
                    continue;
                // The part of the line's amount that matches the quantity taken, rounded down. One
                // of three cups on a line of 1000 is 1000 * 1000 / 3000 = 333.
                const qint64 amount = line.second.value("amount_minor").toInteger() * milli / line.first;
                items.append({id, line.second.value("name_snapshot").toString(), milli, amount});
                child.totalMinor += amount;
            }
            child.items = items;
            // Each new bill starts with a single payer who owes all of it.
            child.payers = {{m_nextPayerId++, group.value("payer_label").toString(), child.totalMinor, 0}};
            family.append(child);
        }
        // Rounding leaves its cents on the first bill, so the family adds up to the source.
        qint64 sum = 0;
        for (const Bill &child : std::as_const(family))
            sum += child.totalMinor;
        // Three bills of 333 add up to 999 of 1000, so the first becomes 334. The amount of items
        // that no group names lands here too. The item amounts stay as rounded; on a bill of
        // several orders shareOf gives the difference to the first order.
        family.first().totalMinor += source->totalMinor - sum;
        family.first().payers.first().amountMinor = family.first().totalMinor;
        // The first group stays on the source bill; the others become its children. The
        // answer lists them in an order of its own, the source last.
        const qint64 rootId = source->id;
        family.first().id = rootId;
        family.first().billNo = source->billNo;
        *source = family.first();
        for (qsizetype g = 1; g < family.size(); ++g) {
            family[g].id = m_nextBillId++;
            family[g].billNo = QStringLiteral("B-%1").arg(family[g].id);
            family[g].parentBillId = rootId;
        }
        // Appending to a QList can move its elements, so from here on the code works from `family`
        // and no longer reads through `source`.
        const QString billNo = family.first().billNo;
        for (qsizetype g = 1; g < family.size(); ++g)
            m_bills.append(family[g]);
        for (const qint64 orderId : std::as_const(family.first().orderIds))
            syncOrder(orderId);
        QJsonArray bills;
        for (qsizetype g = family.size() - 1; g >= 0; --g)
            bills.append(billJson(family[g]));
        note = QStringLiteral("%1 split %2 into %3 bills")
                   .arg(billNo, body.value("split_mode").toString())
                   .arg(family.size());
        reply = FakeReply::json({{"root_bill_id", rootId}, {"bills", bills}}, 201);
    }
    return reply;
}

// Replaces a bill's payers as a whole. The amounts are read and added up first, but the bill's
// state is judged before them, so a bill that collected money answers BILL_LOCKED even when the
// amounts are wrong too.
FakeReply DemoCheckout::replacePayers(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    Bill *target = callerBill(request, billIdInPath(request.path));
    const QJsonObject body = request.json();
    const QString mode = body.value("split_mode").toString();
    QList<Payer> payers;
    qint64 sum = 0;
    bool positive = true;
    for (const QJsonValue &entry : body.value("payers").toArray()) {
        const QJsonObject payer = entry.toObject();
        // An amount that is missing or unreadable counts as 0, which fails the check for at least
        // 1 and has the whole request refused.
        const qint64 amount = json::intValue(payer.value("payer_amount_minor")).value_or(0);
        positive = positive && amount >= 1;
        sum += amount;
        payers.append({0, payer.value("payer_label").toString(), amount, 0});
    }
    const bool anyPaid = target
        && std::any_of(target->payers.begin(), target->payers.end(),
                       [](const Payer &payer) { return payer.paymentTransactionId > 0; });
    if (!target) {
        reply = splitRefused(404, "BILL_NOT_FOUND", "No such bill.");
    } else if (pendingOn(*target) > 0) {
        reply = splitRefused(409, "PAYMENT_IN_PROGRESS",
                             "A payment of this bill is still in progress.");
    } else if (target->status != QLatin1String("open") || target->paidMinor > 0 || anyPaid) {
        note = QStringLiteral("%1 has payments").arg(target->billNo);
        reply = splitRefused(409, "BILL_LOCKED", "Payers cannot change once money is collected.");
    } else if (mode != QLatin1String("by_payer") && mode != QLatin1String("by_amount")) {
        // On a bill of 1800, payers of 1000 and 800 pass, while 1000 and 700 are refused: no
        // rounding difference is absorbed here, unlike in splitGroups.
        reply = splitRefused(422, "SPLIT_MODE_INVALID", "Unknown split mode.");
    } else if (payers.size() < 2 || !positive || sum != target->totalMinor) {
        note = QStringLiteral("payers add up to %1 of %2").arg(sum).arg(target->totalMinor);
        reply = splitRefused(422, "PAYER_AMOUNTS_INVALID", "Payer amounts must add up to the bill.");
    } else {
        // Ids are handed out only now, so a refused request uses none up.
        for (Payer &payer : payers)
            payer.id = m_nextPayerId++;
        target->payers = payers;
        target->splitMode = mode;
        for (const qint64 orderId : std::as_const(target->orderIds))
            syncOrder(orderId);
        note = QStringLiteral("%1 split %2 among %3").arg(target->billNo, mode).arg(payers.size());
        reply = FakeReply::json(billJson(*target));
    }
    return reply;
}

// Folds other bills into the target. One unfit source refuses the whole merge, and no bill has
// been touched by then.
FakeReply DemoCheckout::mergeBills(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    Bill *target = callerBill(request, billIdInPath(request.path));
    QList<Bill *> sources;
    bool valid = target != nullptr;
    for (const QJsonValue &id : request.json().value("source_bill_ids").toArray()) {
        Bill *source = callerBill(request, json::intValue(id).value_or(0));
        valid = valid && source && source != target && source->paidMinor == 0
            && pendingOn(*source) == 0 && source->status == QLatin1String("open");
        // A source that was not found is stored as null. It has also cleared `valid`, so the
        // branch that reads through these pointers is not reached.
        sources.append(source);
    }
    if (!target) {
        reply = splitRefused(404, "BILL_NOT_FOUND", "No such bill.");
    } else if (!valid || sources.isEmpty() || target->paidMinor > 0 || pendingOn(*target) > 0) {
        reply = splitRefused(409, "BILL_MERGE_INVALID", "Only unpaid open bills can be merged.");
    } else {
        // Each order keeps what it was billed on the bills merged.
        QHash<qint64, qint64> shares;
        // Has to run before any total or order list changes, since shareOf works from them. An
        // order billed 900 on the target and 700 on a source gets a share of 1600.
        const auto keep = [this, &shares](const Bill &bill) {
            for (const qint64 orderId : bill.orderIds)
                shares[orderId] += shareOf(bill, orderId);
        };
        keep(*target);
        for (const Bill *source : std::as_const(sources))
            keep(*source);
        for (Bill *source : std::as_const(sources)) {
            target->totalMinor += source->totalMinor;
            for (const qint64 orderId : std::as_const(source->orderIds)) {
                if (!target->orderIds.contains(orderId))
                    target->orderIds.append(orderId);
            }
            // Voided bills no longer count in collectedFor or billedElsewhere, so the orders are
            // not seen as billed twice.
            source->status = QStringLiteral("voided");
            source->totalMinor = 0;
        }
        target->shares = shares;
        // Back to one bill: it carries its orders' items again.
        if (target->items) {
            // Without items shareOf goes by the shares again. billOrders works out shares and
            // total anew from what each order owes, replacing the sums gathered above.
            target->items.reset();
            billOrders(*target, target->orderIds);
        }
        target->splitMode = QStringLiteral("none");
        // The old payers' amounts were set for the old total, so they go; the merged bill can be
        // split again through replacePayers.
        target->payers.clear();
        target->status = QStringLiteral("open");
        // The target has taken over the sources' orders by now, so this loop reaches the orders of
        // the voided bills as well.
        for (const qint64 orderId : std::as_const(target->orderIds))
            syncOrder(orderId);
        note = QStringLiteral("%1 bill(s) merged into %2").arg(sources.size()).arg(target->billNo);
        reply = FakeReply::json(billJson(*target));
    }
    return reply;
}

// Links a payment to the payer it was made for. A payer already linked keeps the first payment,
// and an unknown payer id changes nothing. Once a payer is linked, splitGroups and replacePayers
// refuse the bill as locked.
void DemoCheckout::allocateToPayer(Bill &target, qint64 paymentId, qint64 payerId)
{
    for (Payer &payer : target.payers) {
        if (payer.id == payerId && payer.paymentTransactionId == 0)
            payer.paymentTransactionId = paymentId;
    }
}

} // namespace quorvale::test
