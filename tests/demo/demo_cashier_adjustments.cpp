// Manager approvals, voids and reductions of submitted items, and dishes put back on sale in the
// demo dining room.
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_catalog.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"

#include "core/json_readers.h"
#include "shared/time/pos_time_formatter.h"
#include "support/fake_cloud.h"

#include <QRandomGenerator>

namespace quorvale::test {

namespace {

// A caller without a staff record counts as no manager. Otherwise the staff number alone decides;
// no role is read.
bool isManager(const DemoRestaurant::Caller &who)
{
    return who.staff && who.staff->staffNo == QLatin1String(DemoRestaurant::managerStaffNo);
}

} // namespace

// Finds the approval by its token, then judges it at once: a token already used, or given for
// another kind or target, fails and stays as it was. Success marks it used, so a token works for
// one change. Call it after every other check of a write, or a refused request would cost the
// approval.
bool DemoCashier::takeApproval(const QString &token, const QString &approvalType, qint64 targetId)
{
    for (Approval &approval : m_approvals) {
        // Approvals still waiting have an empty token. Skipping them keeps a request that sends no
        // token from matching one of them.
        if (approval.token.isEmpty() || approval.token != token)
            continue;
        if (approval.used || approval.approvalType != approvalType
            || approval.targetId != targetId)
            return false;
        approval.used = true;
        m_approvalTokensUsed.append(token);
        return true;
    }
    return false;
}

QJsonObject DemoCashier::availability(qint64 restaurantId) const
{
    // A restaurant without any marks yields an empty object.
    return m_availability.value(restaurantId);
}

// Stores a pending approval under the next id and names the caller as its requester. The answer
// carries no token, since only approveApproval issues one. The first record gets id 601 and the
// number AP-601.
FakeReply DemoCashier::createApproval(const RecordedRequest &request, qint64, QString &note)
{
    // A fresh key per request: nothing to replay.
    const QJsonObject body = request.json();
    const QString type = body.value("approval_type").toString();
    const QString targetType = body.value("target_type").toString();
    if (type.isEmpty() || targetType.isEmpty() || !body.contains("target_id")) {
        note = QStringLiteral("approval request without a subject");
        return demoRefusal(422, "VALIDATION_ERROR", "Say what is to be approved.");
    }
    Approval approval;
    approval.id = m_nextApprovalId++;
    approval.approvalNo = QStringLiteral("AP-%1").arg(approval.id);
    approval.approvalType = type;
    approval.targetType = targetType;
    approval.targetId = demoNumberOf(body.value("target_id"));
    approval.requestedBy = m_restaurant.caller(request).staff->staffNo;
    m_approvals.append(approval);
    note = QStringLiteral("approval %1 asked by %2 for %3 %4 %5")
               .arg(approval.approvalNo, approval.requestedBy, type, targetType)
               .arg(approval.targetId);
    return FakeReply::json({ { "approval",
                               QJsonObject { { "id", approval.id },
                                   { "approval_no", approval.approvalNo },
                                   { "status", "pending" } } } },
        201);
}

// Issues the token for a stored approval, found by the id in the request's path. The role is
// checked before the requester, so a non-manager asking about their own request gets
// PERMISSION_DENIED, not SELF_APPROVAL_FORBIDDEN.
FakeReply DemoCashier::approveApproval(const RecordedRequest &request, qint64, QString &note)
{
    const qint64 id = demoPathId(request, 4);
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    for (Approval &approval : m_approvals) {
        if (approval.id != id)
            continue;
        if (!isManager(who)) {
            note = QStringLiteral("%1 may not approve").arg(who.staff->staffNo);
            return demoRefusal(403, "PERMISSION_DENIED", "This staff member cannot approve.");
        }
        if (who.staff->staffNo == approval.requestedBy) {
            note = QStringLiteral("%1 tried to approve her own request").arg(who.staff->staffNo);
            return demoRefusal(403, "SELF_APPROVAL_FORBIDDEN", "Nobody approves their own request.");
        }
        // The token is made once. Approving again returns the same token and keeps the first
        // approver, and it does not clear the used flag, so a spent token stays spent. For id 601
        // the text is "appr-601-" followed by a random number in hexadecimal.
        if (approval.token.isEmpty()) {
            approval.approvedBy = who.staff->staffNo;
            approval.token = QStringLiteral("appr-%1-%2")
                                 .arg(approval.id)
                                 .arg(QRandomGenerator::global()->generate64(), 0, 16);
        }
        // The token itself never goes to the log.
        note = QStringLiteral("approval %1 given by %2")
                   .arg(approval.approvalNo, approval.approvedBy);
        return FakeReply::json({ { "approval_token", approval.token } });
    }
    note = QStringLiteral("no approval %1").arg(id);
    return demoRefusal(404, "APPROVAL_NOT_FOUND", "No such approval request.");
}

// Voids or reduces one order line. All refusals come before the first change to the order, and the
// approval is taken as the last check, so a refused request leaves both the order and a valid
// token untouched. The order is then edited in place through the pointer from orderOf.
FakeReply DemoCashier::adjustItems(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        QJsonObject *order = orderOf(restaurantId, demoPathId(request, 4));
        if (!order) {
            note = QStringLiteral("no such order");
            return demoRefusal(404, "ORDER_NOT_FOUND", "No such order.");
        }
        const QString display = order->value("display_number_text").toString();
        if (DemoBackoffice::priceLocked(*order)) {
            note = QStringLiteral("order %1 has payments (%2)")
                       .arg(display, order->value("payment_status").toString());
            return demoRefusal(409, "ORDER_PRICE_LOCKED",
                "This order already has payments; refund instead.");
        }
        const QJsonObject body = request.json();
        // One adjustment is handled per request, the first in the list. An empty list reads as
        // item 0 with quantity 0.
        const QJsonObject change = body.value("items").toArray().first().toObject();
        const qint64 itemId = demoNumberOf(change.value("order_item_id"));
        const qint64 delta = demoNumberOf(change.value("quantity_delta"));
        const bool voiding = change.value("action_type").toString() == u"void_item";
        // This is a copy of the order's items. Edits to it reach the order only when the array is
        // inserted again further down.
        QJsonArray items = order->value("items").toArray();
        qsizetype index = -1;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonObject item = items[i].toObject();
            // Only a set's main line can be named here, since components carry a parent id and
            // follow that line. An item already voided is not active, so voiding it again under a
            // new key ends in the 404 below.
            if (item.value("id").toInteger() == itemId
                && item.value("parent_order_item_id").toInteger() == 0
                && item.value("status").toString() == u"active")
                index = i;
        }
        if (index < 0) {
            note = QStringLiteral("no live item %1 on order %2").arg(itemId).arg(display);
            return demoRefusal(404, "ORDER_ITEM_NOT_FOUND", "No such order item.");
        }
        QJsonObject item = items[index].toObject();
        const qint64 quantity = item.value("quantity").toInteger();
        // Of a line with quantity 3, a reduction may take 1 or 2; taking all 3 has to come as
        // void_item. A line with quantity 0 is refused here too, which keeps the division by
        // quantity below from dividing by zero.
        if (delta < 1 || delta > quantity || (!voiding && delta == quantity)) {
            note = QStringLiteral("cannot take %1 of %2").arg(delta).arg(quantity);
            return demoRefusal(422, "VALIDATION_ERROR", "That quantity cannot be removed.");
        }
        // Voids need the right, or a manager's approval of this very item.
        const QString token = body.value("approval_token").toString().trimmed();
        if (!isManager(m_restaurant.caller(request))) {
            if (token.isEmpty()) {
                note = QStringLiteral("void of item %1 needs a manager").arg(itemId);
                // The details name the approval to ask for. Its type and target id are the values
                // takeApproval compares, so an approval created from them fits this item and no
                // other.
                return FakeReply::error(403, QStringLiteral("APPROVAL_TOKEN_REQUIRED"),
                    QStringLiteral("A manager must approve this void."),
                    QJsonObject { { "approval_type", "order_item_void" },
                        { "target_type", "order_item" }, { "target_id", itemId } });
            }
            if (!takeApproval(token, QStringLiteral("order_item_void"), itemId)) {
                note = QStringLiteral("approval token not valid for item %1").arg(itemId);
                return demoRefusal(
                    403, "APPROVAL_TOKEN_INVALID", "This approval is not valid here.");
            }
        }

        // Price of one piece, taken from the line's total before it changes. A line of 3 with a
        // total of 2700 gives 900, and a reduction by 1 then leaves quantity 2 and a total of
        // 1800.
        const qint64 unitTotal = item.value("total_minor").toInteger() / quantity;
        const QString name = item.value("name").toString();
        if (voiding || delta == quantity) {
            item.insert("status", "voided");
            // The components of a set are items of their own that point to the main line, so each
            // has to be voided as well. The main line is held in its own copy and written back
            // after the branch.
            for (qsizetype i = 0; i < items.size(); ++i) {
                QJsonObject component = items[i].toObject();
                if (component.value("parent_order_item_id").toInteger() == itemId) {
                    component.insert("status", "voided");
                    items[i] = component;
                }
            }
            // A discount or gift of the voided item goes with it.
            QJsonArray lines;
            // Price lines refer to their adjustment through metadata.order_adjustment_id. The ids
            // of the dropped lines are gathered first, then the adjustments with those ids are
            // left out. A dropped line pointing to adjustment 81001 thus removes 81001, while
            // lines for other items or without an item id stay.
            QList<qint64> gone;
            for (const QJsonValue &line : order->value("price_lines").toArray()) {
                if (line["order_item_id"].toInteger() == itemId)
                    gone.append(line["metadata"]["order_adjustment_id"].toInteger());
                else
                    lines.append(line);
            }
            order->insert("price_lines", lines);
            QJsonArray adjustments;
            for (const QJsonValue &adjustment : order->value("adjustments").toArray()) {
                if (!gone.contains(adjustment["id"].toInteger()))
                    adjustments.append(adjustment);
            }
            order->insert("adjustments", adjustments);
        } else {
            item.insert("quantity", quantity - delta);
            item.insert("total_minor", unitTotal * (quantity - delta));
        }
        items[index] = item;
        order->insert("items", items);
        // Items, price lines and adjustments must be back in the order before this, because
        // recount and the back office work from the order itself and not from the local copies.
        DemoBackoffice::recount(*order);
        m_backoffice.orderRepriced(order->value("id").toInteger());

        const QString reasonText = change.value("reason_text").toString();
        // The ticket shows the quantity from the request, such as "VOID 2x" and the dish name. The
        // reason is cut to its first 60 characters.
        realtime().queueKitchenTicket(restaurantId, display,
            { QStringLiteral("VOID %1x %2").arg(delta).arg(name),
                QStringLiteral("Reason: %1").arg(reasonText.left(60)) });

        // A copy, so that availability_changes goes out with the answer without being stored in
        // the order.
        QJsonObject answer = *order;
        const qint64 dishId = item.value("menu_item_id").toInteger();
        if (change.value("mark_menu_item_sold_out").toBool() && dishId > 0) {
            const QString mode = change.value("sold_out_mode").toString(QStringLiteral("manual"));
            QJsonObject mark { { "menu_item_id", dishId }, { "is_sold_out", true },
                { "sold_out_mode", mode }, { "sold_out_until", QJsonValue::Null } };
            // Only this mode gives the mark an end, worked out from a 04:00 day change in Lisbon
            // time. Other modes keep null.
            if (mode == u"business_day")
                mark.insert("sold_out_until",
                    PosTimeFormatter::nextBusinessDayCutoverUtc(QStringLiteral("04:00:00"),
                        QDateTime::currentDateTimeUtc(), QStringLiteral("Europe/Lisbon"))
                        .toString(Qt::ISODate));
            // The hash hands out a copy, so the changed marks are inserted again. Keys are dish
            // ids as text, and a new mark for the same dish replaces the old one.
            QJsonObject marks = m_availability.value(restaurantId);
            marks.insert(QString::number(dishId), mark);
            m_availability.insert(restaurantId, marks);
            ++m_availabilityRevision[restaurantId];
            answer.insert("availability_changes", QJsonArray { mark });
        }
        note = QStringLiteral("%1 %2 of item %3 on order %4, void ticket queued%5")
                   .arg(voiding ? QStringLiteral("void") : QStringLiteral("reduce"))
                   .arg(delta)
                   .arg(itemId)
                   .arg(display)
                   .arg(answer.contains("availability_changes") ? QStringLiteral(", sold out")
                                                                : QString());
        return FakeReply::json(answer);
    });
}

FakeReply DemoCashier::restoreAvailability(
    const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    return once(request, note, [&] {
        const qint64 dishId = demoPathId(request, 4);
        // A body without is_sold_out reads as false and is therefore taken as a restore.
        if (request.json().value("is_sold_out").toBool()) {
            note = QStringLiteral("only a restore is served");
            return demoRefusal(422, "VALIDATION_ERROR", "Dishes are marked sold out by voids.");
        }
        const QJsonObject available { { "menu_item_id", dishId }, { "is_sold_out", false },
            { "sold_out_mode", QJsonValue::Null }, { "sold_out_until", QJsonValue::Null } };
        QJsonObject marks = m_availability.value(restaurantId);
        // The entry is overwritten and not removed, so availability() goes on listing the dish,
        // now with is_sold_out false.
        marks.insert(QString::number(dishId), available);
        m_availability.insert(restaurantId, marks);
        ++m_availabilityRevision[restaurantId];
        note = QStringLiteral("dish %1 back on sale").arg(dishId);
        return FakeReply::json(available);
    });
}

bool DemoCashier::changeDish(
    qint64 restaurantId, qint64 menuItemId, std::optional<qint64> priceMinor, const QString &name)
{
    // The dish is looked up in the English dine-in menus, by walking menus, categories and items.
    const QJsonObject menus = DemoCatalog::menus(
        restaurantId, QStringLiteral("en"), QStringLiteral("dine_in"), 0, QString());
    bool onMenu = false;
    for (const QJsonValue &menu : menus.value("items").toArray()) {
        for (const QJsonValue &category : menu["categories"].toArray()) {
            for (const QJsonValue &dish : category["items"].toArray())
                onMenu = onMenu || dish["menu_item_id"].toInteger() == menuItemId;
        }
    }
    // The call is refused as a whole: a price of 0 fails even when a valid name comes with it, and
    // so does a call with neither price nor name.
    if (!onMenu || (priceMinor && *priceMinor < 1) || (!priceMinor && name.isEmpty()))
        return false;
    // The new values go on top of earlier ones. A price of 950 set first and a name set later are
    // both kept, as each call writes only the fields it was given.
    QJsonObject changes = m_dishChanges.value(restaurantId);
    QJsonObject change = changes.value(QString::number(menuItemId)).toObject();
    if (priceMinor)
        change.insert("unit_price_minor", *priceMinor);
    if (!name.isEmpty())
        change.insert("name", name);
    changes.insert(QString::number(menuItemId), change);
    m_dishChanges.insert(restaurantId, changes);
    // The revision moves before the event is raised, so a terminal that reacts to
    // "catalog.changed" already finds the change and the new number.
    ++m_availabilityRevision[restaurantId];
    realtime().raiseFor(restaurantId, QStringLiteral("catalog.changed"));
    m_restaurant.persist();
    return true;
}

} // namespace quorvale::test
