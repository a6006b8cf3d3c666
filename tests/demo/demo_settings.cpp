/*
 * Serves the printer and receipt settings of the demo restaurants to signed-in terminals. The
 * constructor hooks one read route and three write routes into the DemoRestaurant and registers
 * the state to be saved with the day. Each handler first checks that the path names the restaurant
 * it was handed, then works on one of two states: printers and their owners, which live in the
 * DemoRestaurant, or receipt footers, which live here by restaurant id. Handlers answer with the
 * state as it stands after the change and leave a note for the log line.
 */
#include "demo/demo_settings.h"

#include "demo/demo_idempotency.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_signed_in_route.h"
#include "support/fake_cloud.h"

#include <QJsonArray>
#include <QSet>

namespace quorvale::test {

namespace {

// The restaurant a path names: /v2/pos/restaurants/{id}/...
qint64 pathRestaurant(const QString &path)
{
    // The leading slash makes section 0 empty, so /v2/pos/restaurants/101/print-settings splits
    // into "", v2, pos, restaurants, 101 and section 4 gives 101. Text that is not a number gives
    // 0, which the handlers then compare with the caller's restaurant like any other id.
    return path.section(QLatin1Char('/'), 4, 4).toLongLong();
}

} // namespace

// The restaurant is the QObject parent and is also held by reference. Children are deleted in the
// QObject base destructor, after the restaurant's own members are gone, so code that runs on
// destruction here must not use m_restaurant.
DemoSettings::DemoSettings(DemoRestaurant *restaurant)
    : QObject(restaurant), m_restaurant(*restaurant)
{
    using Self = DemoSettings;
    auto serve = [this](const char *method, const QString &pattern,
                        FakeReply (Self::*handler)(const RecordedRequest &, qint64, QString &)) {
        // All four handlers share one member function signature, so a single helper can bind them
        // to this object.
        auto handle = signedInHandler(this, handler);
        // Writes apply once per idempotency key, as the service's do.
        if (QByteArray(method) == "GET")
            signedInRoute(m_restaurant, method, pattern, handle);
        else
            signedInRoute(m_restaurant, method, pattern, appliedOncePerKey(m_answers, handle));
    };
    serve("GET", QStringLiteral("/v2/pos/restaurants/*/print-settings"),
          &Self::readReceiptSettings);
    serve("PUT", QStringLiteral("/v2/pos/restaurants/*/print-settings"),
          &Self::writeReceiptSettings);
    serve("PUT", QStringLiteral("/v2/pos/restaurants/*/printers/bindings"), &Self::saveBindings);
    serve("POST", QStringLiteral("/v2/pos/restaurants/*/printers/*/binding-takeovers"),
          &Self::takeOver);
    // The printers and their bindings are the restaurant's; the receipts are kept here.
    m_restaurant.keep(
        QStringLiteral("settings"),
        [this] {
            // JSON object keys are strings, so restaurant id 101 is written as "101" and turned
            // back into a number on restore.
            QJsonObject receipts;
            for (auto it = m_receipts.constBegin(); it != m_receipts.constEnd(); ++it)
                receipts.insert(QString::number(it.key()),
                                QJsonObject{{"footer_enabled", it->footerEnabled},
                                            {"footer_text", it->footerText},
                                            {"refund_route_ready", it->refundRouteReady}});
            return QJsonObject{{"receipts", receipts},
                               {"next_printer_id", m_nextPrinterId},
                               {"answers", m_answers.toJson()}};
        },
        [this](const QJsonObject &saved) {
            // Restoring replaces what is in memory; without the clear, a restaurant absent from
            // the saved day would keep its entry.
            m_receipts.clear();
            const QJsonObject receipts = saved.value("receipts").toObject();
            for (auto it = receipts.constBegin(); it != receipts.constEnd(); ++it) {
                const QJsonObject receipt = it.value().toObject();
                m_receipts.insert(it.key().toLongLong(),
                                  {receipt.value("footer_enabled").toBool(),
                                   receipt.value("footer_text").toString(),
                                   receipt.value("refund_route_ready").toBool()});
            }
            // A saved day without this number keeps the current counter. Restoring it matters
            // because the printers handed out earlier come back too, and a counter starting over
            // would give their ids to new printers.
            m_nextPrinterId = saved.value("next_printer_id").toInteger(m_nextPrinterId);
            m_answers.restore(saved.value("answers").toArray());
        });
}

// Sets up a printer that a takeover can be tried on: it belongs to the second terminal, so the
// first one sees it as a binding issue, and two tickets wait on it that only its owner may claim.
void DemoSettings::addPrinterBoundElsewhere(DemoRestaurant &restaurant, quint16 printerPort)
{
    const qint64 harbour = DemoRestaurant::harbourRestaurantId;
    restaurant.upsertPrinter(harbour, QJsonObject{{"id", boundElsewherePrinterId},
                                                  {"name", "Bar printer"},
                                                  {"status", "active"},
                                                  {"purpose", "bar"},
                                                  {"connection_type", "network"},
                                                  {"host", "127.0.0.1"},
                                                  {"port", printerPort},
                                                  {"paper_width_mm", 80}});
    restaurant.setPrinterOwner(boundElsewherePrinterId, DemoRestaurant::secondTerminalId,
                               QStringLiteral("Old counter POS"));
    restaurant.queueKitchenTicketFor(harbour, boundElsewherePrinterId, QStringLiteral("A14"),
                                     {QStringLiteral("2x Mango lassi")});
    restaurant.queueKitchenTicketFor(harbour, boundElsewherePrinterId, QStringLiteral("A15"),
                                     {QStringLiteral("1x Iced lemon tea")});
}

// Binds every printer in the request to the calling terminal, adding those it does not know yet,
// and answers with the list as that terminal now sees it.
FakeReply DemoSettings::saveBindings(const RecordedRequest &request, qint64 restaurantId,
                                     QString &note)
{
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    if (pathRestaurant(request.path) != restaurantId || !who.terminal) {
        note = QStringLiteral("refused");
        return FakeReply::error(403, QStringLiteral("FORBIDDEN"),
                                QStringLiteral("This terminal belongs to another restaurant."));
    }
    // The list is taken from this terminal's view, which leaves out printers bound to others. Such
    // an id therefore counts as unknown below and cannot be taken from its owner this way; that is
    // what takeOver is for.
    const QJsonObject current = m_restaurant.printerList(restaurantId, who.terminal->id);
    QSet<qint64> known;
    for (const QJsonValue &item : current.value(QLatin1String("items")).toArray())
        known.insert(item.toObject().value(QLatin1String("id")).toInteger());
    QStringList bound;
    for (const QJsonValue &value : request.json().value(QLatin1String("items")).toArray()) {
        QJsonObject binding = value.toObject();
        qint64 id = binding.value(QLatin1String("printer_id")).toInteger();
        // A missing printer_id reads as 0 and also lands here. Two new printers in one request get
        // two ids, since the counter moves on each time.
        if (!known.contains(id))
            id = m_nextPrinterId++;
        // The request's entry becomes the printer record itself: the id moves from "printer_id" to
        // "id", the key upsertPrinter matches on, and the other fields are stored as sent.
        binding.remove(QStringLiteral("printer_id"));
        binding.insert(QStringLiteral("id"), id);
        binding.insert(QStringLiteral("status"), QStringLiteral("active"));
        m_restaurant.upsertPrinter(restaurantId, binding);
        m_restaurant.setPrinterOwner(id, who.terminal->id, who.terminal->name);
        bound << QStringLiteral("%1 %2").arg(id).arg(binding.value(QLatin1String("name")).toString());
    }
    note = QStringLiteral("bound to terminal %1: %2").arg(who.terminal->id).arg(bound.join(", "));
    return FakeReply::json(m_restaurant.printerList(restaurantId, who.terminal->id));
}

// Moves a printer to the calling terminal, but only if its owner is still the one the caller last
// saw. If two terminals both expect owner 2, the first succeeds and the second gets 409, because
// the owner has changed by then.
FakeReply DemoSettings::takeOver(const RecordedRequest &request, qint64 restaurantId,
                                 QString &note)
{
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    // In /v2/pos/restaurants/101/printers/31/binding-takeovers section 6 is 31.
    const qint64 printerId = request.path.section(QLatin1Char('/'), 6, 6).toLongLong();
    const qint64 expected =
        request.json().value(QLatin1String("expected_owner_terminal_id")).toInteger();
    if (pathRestaurant(request.path) != restaurantId || !who.terminal) {
        note = QStringLiteral("refused");
        return FakeReply::error(403, QStringLiteral("FORBIDDEN"),
                                QStringLiteral("This terminal belongs to another restaurant."));
    }
    // An unbound printer has owner 0, and a request without an expected owner also reads as 0, so
    // leaving it out never matches a printer that is bound.
    if (m_restaurant.printerOwner(printerId) != expected) {
        note = QStringLiteral("printer %1 has another owner by now").arg(printerId);
        return FakeReply::error(409, QStringLiteral("BINDING_CHANGED"),
                                QStringLiteral("The printer was moved meanwhile."));
    }
    m_restaurant.setPrinterOwner(printerId, who.terminal->id, who.terminal->name);
    note = QStringLiteral("printer %1 moved from terminal %2 to %3")
               .arg(printerId)
               .arg(expected)
               .arg(who.terminal->id);
    return FakeReply::json(m_restaurant.printerList(restaurantId, who.terminal->id));
}

bool DemoSettings::isManager(const RecordedRequest &request) const
{
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    // The staff check comes first because a caller may have no staff member signed in.
    return who.staff
        && who.staff->staffNo == QLatin1String(DemoRestaurant::managerStaffNo);
}

QJsonObject DemoSettings::answer(qint64 restaurantId, bool canUpdate) const
{
    // value() gives a default entry for a restaurant nothing was written for, without adding one
    // to the map.
    const ReceiptSettings settings = m_receipts.value(restaurantId);
    return {{"can_update", canUpdate},
            {"footer_enabled", settings.footerEnabled},
            {"footer_text", settings.footerText},
            {"customer_receipt_route_ready", true},
            {"guest_check_route_ready", true},
            {"production_route_ready", true},
            {"refund_receipt_route_ready", settings.refundRouteReady}};
}

QJsonObject DemoSettings::receiptSettings(qint64 restaurantId) const
{
    // Gives the settings as a manager would see them, with no request or sign-in involved.
    return answer(restaurantId, true);
}

FakeReply DemoSettings::readReceiptSettings(const RecordedRequest &request, qint64 restaurantId,
                                            QString &note)
{
    if (pathRestaurant(request.path) != restaurantId) {
        note = QStringLiteral("another restaurant");
        return FakeReply::error(403, QStringLiteral("FORBIDDEN"),
                                QStringLiteral("This terminal belongs to another restaurant."));
    }
    const bool manager = isManager(request);
    note = manager ? QStringLiteral("manager may edit") : QStringLiteral("view only");
    return FakeReply::json(answer(restaurantId, manager));
}

FakeReply DemoSettings::writeReceiptSettings(const RecordedRequest &request, qint64 restaurantId,
                                             QString &note)
{
    if (pathRestaurant(request.path) != restaurantId || !isManager(request)) {
        note = QStringLiteral("refused");
        return FakeReply::error(403, QStringLiteral("FORBIDDEN"),
                                QStringLiteral("Manager permission is required."));
    }
    const QJsonObject body = request.json();
    // Creates the entry on the first write, so from then on the restaurant is part of the saved
    // state.
    ReceiptSettings &settings = m_receipts[restaurantId];
    // A write replaces both footer fields: one left out of the body turns the footer off or
    // empties its text.
    settings.footerEnabled = body.value(QLatin1String("footer_enabled")).toBool();
    settings.footerText = body.value(QLatin1String("footer_text")).toString().trimmed();
    // The refund route can only be switched on; false or a missing field leaves an earlier true in
    // place.
    if (body.value(QLatin1String("ensure_refund_receipt_route")).toBool())
        settings.refundRouteReady = true;
    // The three texts go in through one arg() call, so a footer that itself contains "%3" is
    // logged as typed instead of being filled in by a later call.
    note = QStringLiteral("footer %1 \"%2\"%3")
               .arg(settings.footerEnabled ? QStringLiteral("on") : QStringLiteral("off"),
                    settings.footerText,
                    settings.refundRouteReady ? QStringLiteral(", refund route set") : QString());
    return FakeReply::json(answer(restaurantId, true));
}

} // namespace quorvale::test
