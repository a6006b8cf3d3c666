// A manager's day in the back office of the demo restaurant, on the real root application over
// one data folder: the shift from opening to the Z report, cash in, the orders and transfers
// modules, and the settings dialog with a printer found by the LAN search, then a restart.
#include "e2e_device.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_printer.h"
#include "demo/demo_settings.h"
#include "demo/demo_transfers.h"
#include "features/appearance/application/theme_controller.h"
#include "features/shell/application/shell_modules.h"
#include "features/shell/presentation/pos_shell_frame.h"
#include "features/update/data/pos_update_gateway.h"
#include "shared/printing/discovery/printer_discovery_providers.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"
#include "shared/printing/profiles/pos_printer_profile.h"
#include "support/fake_update_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QtQml/QQmlExtensionPlugin>

#include <utility>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;
using namespace quorvale::test::e2e;

namespace {

const QString kTransfers = QStringLiteral("/v2/pos/terminals/manual-transfer-requests");

QString tab(ShellModule module)
{
    return QStringLiteral("pos-shell-tab-") + QString::number(int(module));
}

QString shiftEntry(ShiftMenuAction action)
{
    return QStringLiteral("pos-shell-shift-entry-") + QString::number(int(action));
}

QString euros(qint64 minor)
{
    return QStringLiteral("€%1.%2").arg(minor / 100).arg(minor % 100, 2, 10, QLatin1Char('0'));
}

QByteArray compact(const QJsonObject &body)
{
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The values of a report's rows ({label, value} maps) as "label|value".
QStringList rowTexts(const QVariant &rows)
{
    QStringList out;
    for (const QVariant &row : rows.toList())
        out.append(row.toMap().value("label").toString() + QLatin1Char('|')
                   + row.toMap().value("value").toString());
    return out;
}

// The printer on the shop's network: a raw listener on a loopback address of its own, port
// 9100, whose tickets are read back as text.
class LanPrinter
{
public:
    LanPrinter()
    {
        QObject::connect(
            &m_printer, &DemoPrinter::received, &m_printer, [this](int, const QByteArray &bytes) {
                if (!bytes.isEmpty())
                    m_tickets.append(EscPosReader::readText(bytes));
            });
    }
    bool listen(const QString &address) { return m_printer.listen(QHostAddress(address), 9100); }
    QStringList tickets() const { return m_tickets; }

private:
    DemoPrinter m_printer;
    QStringList m_tickets;
};

} // namespace

class TestBackofficeEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        useAsDeviceHome(m_home.path());
    }

    void aManagersDayInTheBackOffice();

private:
    // The terminal on the counter's wide screen, where every module has its tab in the bar.
    static bool startOnACounterScreen(Device &device)
    {
        if (!device.start())
            return false;
        device.window()->resize(1280, 800);
        return QTest::qWaitFor([&] { return device.window()->width() == 1280; }, screenTimeoutMs);
    }

    // Taps a control below the fold of a scrolling pane: a finger drags the pane's content
    // up or down until the control shows.
    static bool tapIn(Device &device, const QString &pane, const QString &name)
    {
        if (!device.waitFor(name) || !device.waitFor(pane))
            return false;
        const QRectF screen(QPointF(0, 0), device.window()->size());
        const auto placeOf = [&device](const QString &of) {
            QQuickItem *found = device.item(of);
            return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height()))
                         : QRectF();
        };
        for (int drag = 0; drag < 20; ++drag) {
            // Rows that were just rebuilt move into place first.
            QRectF at = placeOf(name);
            const bool still = QTest::qWaitFor(
                [&] {
                    QTest::qWait(100);
                    const QRectF now = placeOf(name);
                    return std::exchange(at, now) == now;
                },
                screenTimeoutMs);
            if (!still)
                continue;
            const QRectF within = placeOf(pane).intersected(screen);
            if (within.contains(at)) {
                if (device.click(name))
                    return true;
                continue;
            }
            // In the pane's margin: its rows' texts can be selected, and a finger on them would
            // select instead of scroll.
            const QPoint from = QPointF(within.left() + 6, within.center().y()).toPoint();
            const int step = at.bottom() > within.bottom() ? -20 : 20;
            QTest::mousePress(device.window(), Qt::LeftButton, {}, from);
            for (int i = 1; i <= 8; ++i)
                QTest::mouseMove(device.window(), from + QPoint(0, i * step), 16);
            QTest::mouseRelease(device.window(), Qt::LeftButton, {}, from + QPoint(0, 8 * step), 16);
            // Let the content come to rest.
            QTest::qWait(400);
        }
        device.snapshot(QStringLiteral("out-of-reach-") + name);
        return false;
    }

    // Dialogs are popups: objects of the window's content, not items of the visual tree.
    static bool waitOpen(Device &device, const QString &name)
    {
        return QTest::qWaitFor(
            [&] {
                const QObject *found = device.object(name);
                return found && found->property("opened").toBool();
            },
            screenTimeoutMs);
    }

    // A person with a keyboard: puts the field in focus, clears it and types.
    static bool enter(Device &device, const QString &name, const QByteArray &text)
    {
        if (!device.waitFor(name)) {
            qWarning().noquote() << "no field" << name;
            return false;
        }
        QQuickItem *field = device.item(name);
        if (!device.scrollIntoView(field))
            return false;
        field->forceActiveFocus();
        if (!QTest::qWaitFor([&] { return field->hasActiveFocus(); }, screenTimeoutMs))
            return false;
        device.key(Qt::Key_Delete);
        device.type(text);
        return true;
    }

    QTemporaryDir m_home;
};

void TestBackofficeEndToEnd::aManagersDayInTheBackOffice()
{
    const qint64 harbour = DemoRestaurant::harbourRestaurantId;
    FakePrinter printer;
    QVERIFY(printer.listen());
    // The shop's network is one loopback subnet of this run: the first whose printer address is
    // free, as a parallel run holds its own.
    LanPrinter lan;
    QString subnet;
    for (int candidate = 1; candidate < 255 && subnet.isEmpty(); ++candidate) {
        if (lan.listen(QStringLiteral("127.68.%1.20").arg(candidate)))
            subnet = QStringLiteral("127.68.%1").arg(candidate);
    }
    QVERIFY2(!subnet.isEmpty(), "port 9100 is taken on every 127.68.x.20");
    const QString lanAddress = subnet + QStringLiteral(".20");
    FakeUpdateServer updates;
    QVERIFY(updates.listen());
    FakeCloud cloud;
    QVERIFY(cloud.listen());
    DemoRestaurant restaurant(cloud, printer.port());
    DemoSettings::addPrinterBoundElsewhere(restaurant, printer.port());
    auto *backoffice = restaurant.findChild<DemoBackoffice *>();
    auto *transfers = restaurant.findChild<DemoTransfers *>();
    QVERIFY(backoffice && transfers);
    backoffice->setDrawerFloat(harbour, 8000);
    if (qEnvironmentVariableIsSet("QUORVALE_E2E_LOG"))
        connect(&restaurant, &DemoRestaurant::logLine, this,
                [](const QString &line) { qInfo().noquote() << line; });

    Device device(cloud.baseUrl());
    const POSUpdateServers updateServers = updates.servers();
    device.seams = [subnet, updateServers](Scope &scope) {
        scope.override(printerDiscoveryServiceProvider, [subnet](Scope &) {
            std::shared_ptr<PrinterDiscoveryService> service =
                std::make_shared<IOPrinterDiscoveryService>(
                    platformPrinterHostChannel(),
                    std::make_shared<LoopbackPrinterDiscoveryNetwork>(subnet));
            return std::make_unique<std::shared_ptr<PrinterDiscoveryService>>(service);
        });
        scope.override(posUpdateServersProvider, [updateServers](Scope &) {
            return std::make_unique<POSUpdateServers>(updateServers);
        });
    };
    QVERIFY(startOnACounterScreen(device));
    pairWithCode(device);
    if (QTest::currentTestFailed())
        return;

    // 1. The manager signs in at the harbour restaurant and opens a shift from the badge,
    // counting 100.00 where the last close left 80.00.
    signInWithPin(device, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    QVERIFY(device.tap(QStringLiteral("pos-login-restaurant-tile-0")));
    QVERIFY(device.tap(QStringLiteral("pos-login-enter-restaurant")));
    QVERIFY(device.waitFor(QStringLiteral("pos-shell")));
    QCOMPARE(device.session().restaurantId, harbour);
    // The jobs the service queued for this terminal print by themselves.
    QTRY_COMPARE_WITH_TIMEOUT(completedJobs(restaurant), 3, screenTimeoutMs);
    const int seededTickets = tickets(printer).size();
    device.snapshot(QStringLiteral("signed-in"));
    // She works in English, and leaves the waiting notices for later.
    QVERIFY(device.tap(QStringLiteral("pos-shell-language-selector")));
    QVERIFY(device.tap(QStringLiteral("pos-language-option-en")));
    QTRY_COMPARE(device.scope().read(cashierControllerProvider).langCode(), "en");
    QVERIFY(device.tap(QStringLiteral("realtime-notice-shelf-snooze-all")));
    QVERIFY(QTest::qWaitFor([&] { return !device.offers(QStringLiteral("realtime-notice-shelf")); },
                            screenTimeoutMs));

    QVERIFY(device.tap(QStringLiteral("pos-shell-shift-badge")));
    QVERIFY(waitOpen(device, QStringLiteral("shift-reconciliation-dialog")));
    QVERIFY(enter(device, QStringLiteral("shift-payment-counted-1"), "100.00"));
    QVERIFY(enter(device, QStringLiteral("shift-payment-note-1"), "  float topped up  "));
    QVERIFY(device.tap(QStringLiteral("review-shift-reconciliation")));
    QVERIFY(device.tap(QStringLiteral("confirm-shift-reconciliation")));
    QVERIFY(device.waitGone(QStringLiteral("shift-reconciliation-dialog")));
    QTRY_VERIFY(backoffice->openShift(harbour).has_value());
    const QList<RecordedRequest> opens = cloud.requests("POST", QStringLiteral("/v2/pos/shifts"));
    QCOMPARE(opens.size(), 1);
    QCOMPARE(compact(opens.first().json()),
             QByteArray(R"({"opening_cash_minor":10000,"opening_payment_summaries":)"
                        R"([{"counted_amount_minor":10000,"note":"float topped up",)"
                        R"("payment_method_id":1}]})"));
    const qint64 shiftId = backoffice->openShift(harbour)->value("id").toInteger();

    // 2. The profile module records a cash in of 20.00; the X report shows the new expected
    // cash.
    const qint64 expectedBefore =
        backoffice->openShift(harbour)->value("expected_cash_minor").toInteger();
    QVERIFY(device.tap(QStringLiteral("pos-shell-shift-badge")));
    QVERIFY(device.tap(shiftEntry(ShiftMenuAction::profile)));
    QVERIFY(device.waitFor(QStringLiteral("profile-page")));
    // The page reads the profile first; its actions follow what it holds.
    QVERIFY(device.waitFor(QStringLiteral("profile-updated")));
    device.snapshot(QStringLiteral("profile"));
    QVERIFY(device.tap(QStringLiteral("profile-action-cash")));
    QVERIFY(waitOpen(device, QStringLiteral("cash-management-dialog")));
    QVERIFY(device.tap(QStringLiteral("cash-mode-in")));
    QVERIFY(enter(device, QStringLiteral("cash-amount"), "20"));
    QVERIFY(enter(device, QStringLiteral("cash-reason"), "Change from the bank"));
    QVERIFY(device.tap(QStringLiteral("cash-submit")));
    QVERIFY(device.waitFor(QStringLiteral("cash-success")));
    QVERIFY(device.tap(QStringLiteral("cash-done")));
    QVERIFY(device.waitGone(QStringLiteral("cash-management-dialog")));
    QCOMPARE(backoffice->drawerEvents().size(), 1);
    QCOMPARE(backoffice->drawerEvents().first().value("event_type").toString(), "cash_in");
    QCOMPARE(backoffice->drawerEvents().first().value("amount_minor").toInteger(), 2000);
    const qint64 expectedCash =
        backoffice->openShift(harbour)->value("expected_cash_minor").toInteger();
    QCOMPARE(expectedCash, expectedBefore + 2000);

    QVERIFY(device.tap(QStringLiteral("profile-action-xReport")));
    QVERIFY(device.waitFor(QStringLiteral("x-report-body")));
    const QObject *xReport =
        device.object(QStringLiteral("x-report-dialog"))->property("session").value<QObject *>();
    QVERIFY(xReport);
    QTRY_VERIFY2(rowTexts(xReport->property("cashRows")).join('\n').contains(euros(expectedCash)),
                 qPrintable(rowTexts(xReport->property("cashRows")).join('\n')));
    QVERIFY(device.tap(QStringLiteral("x-report-done")));
    QVERIFY(device.waitGone(QStringLiteral("x-report-dialog")));

    // 3. The orders module: the ready takeaway is picked up, an addition accepted and a paid
    // order's receipt printed again.
    QVERIFY(device.tap(tab(ShellModule::orders)));
    QVERIFY(device.waitFor(QStringLiteral("orders-page")));
    const qint64 takeaway = DemoBackoffice::takeawayReadyId;
    QVERIFY(enter(device, QStringLiteral("orders-search"), "A06"));
    QVERIFY(device.tap(QStringLiteral("orders-row-%1").arg(takeaway)));
    QVERIFY(device.tap(QStringLiteral("orders-pickup-confirm")));
    QVERIFY(device.tap(QStringLiteral("pos-confirm-dialog-confirm")));
    QVERIFY(device.waitGone(QStringLiteral("pos-confirm-dialog")));
    QTRY_COMPARE(backoffice->order(takeaway).value("status").toString(), "completed");

    const qint64 withAddition = DemoBackoffice::orderWithAdditionId;
    const QString addition = QLatin1String(DemoBackoffice::pendingAdditionBatchNo);
    QVERIFY(enter(device, QStringLiteral("orders-search"), "A11"));
    QVERIFY(device.tap(QStringLiteral("orders-row-%1").arg(withAddition)));
    QVERIFY(tapIn(device, QStringLiteral("orders-detail-scroller"),
                  QStringLiteral("orders-section-accept-") + addition));
    QTRY_VERIFY(cloud.requests("POST", QStringLiteral("/v2/pos/orders/%1/item-batches/%2/accept")
                                           .arg(withAddition)
                                           .arg(addition))
                    .size()
                == 1);

    QVERIFY(enter(device, QStringLiteral("orders-search"), "A01"));
    const qint64 paid = 9001;
    QVERIFY(device.tap(QStringLiteral("orders-row-%1").arg(paid)));
    QVERIFY(device.tap(QStringLiteral("orders-action-reprint")));
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(printer, QStringLiteral("A01")), 1, screenTimeoutMs);

    // 4. The transfers module: a waiting proof opened is under review; the confirmation's
    // first answer is lost, the second tap confirms it under the same key.
    const qint64 proofRequest = DemoTransfers::firstProofRequestId;
    QVERIFY(device.tap(tab(ShellModule::manualTransfer)));
    QVERIFY(device.waitFor(QStringLiteral("manual-transfer-page")));
    QVERIFY(device.tap(QStringLiteral("manual-transfer-tile-%1").arg(proofRequest)));
    QTRY_COMPARE(transfers->request(proofRequest).value("status").toString(), "reviewing");
    const QString confirmPath = kTransfers + QStringLiteral("/%1/confirm").arg(proofRequest);
    transfers->loseNextConfirmationAnswer();
    QVERIFY(tapIn(device, QStringLiteral("manual-transfer-detail"), QStringLiteral("manual-transfer-confirm")));
    QVERIFY(device.tap(QStringLiteral("pos-confirm-dialog-confirm")));
    QVERIFY(device.waitGone(QStringLiteral("pos-confirm-dialog")));
    QTRY_COMPARE(cloud.requests("POST", confirmPath).size(), 1);
    QTRY_VERIFY(device.offers(QStringLiteral("manual-transfer-confirm")));
    device.snapshot(QStringLiteral("transfer-lost"));
    QCOMPARE(cloud.requests("POST", confirmPath).size(), 1);
    QCOMPARE(transfers->confirmationsApplied(), 1);
    QVERIFY(tapIn(device, QStringLiteral("manual-transfer-detail"), QStringLiteral("manual-transfer-confirm")));
    QVERIFY(device.tap(QStringLiteral("pos-confirm-dialog-confirm")));
    QVERIFY(device.waitGone(QStringLiteral("pos-confirm-dialog")));
    QTRY_COMPARE(cloud.requests("POST", confirmPath).size(), 2);
    QTRY_VERIFY(!device.offers(QStringLiteral("manual-transfer-confirm")));
    QCOMPARE(transfers->request(proofRequest).value("status").toString(), "confirmed");
    QCOMPARE(transfers->confirmationsApplied(), 1);

    // 5. Settings: a skin and a receipt footer, then the printers.
    QVERIFY(device.tap(QStringLiteral("pos-shell-settings")));
    QVERIFY(waitOpen(device, QStringLiteral("appearance-dialog")));
    QVERIFY(device.tap(QStringLiteral("appearance-skin-coral_red")));
    QVERIFY(device.tap(QStringLiteral("appearance-save")));
    QTRY_COMPARE(device.scope().read(themeControllerProvider).savedThemeKey(), "coral_red");

    QVERIFY(device.tap(QStringLiteral("appearance-dialog-tab-3")));
    QVERIFY(device.waitFor(QStringLiteral("receipts-footer-field")));
    QVERIFY(enter(device, QStringLiteral("receipts-footer-field"), "See you at the harbour"));
    QVERIFY(device.tap(QStringLiteral("receipts-save")));
    const QString receiptsPath =
        QStringLiteral("/v2/pos/restaurants/%1/print-settings").arg(harbour);
    QTRY_COMPARE(cloud.requests("PUT", receiptsPath).size(), 1);
    QCOMPARE(cloud.requests("PUT", receiptsPath).first().json().value("footer_text").toString(),
             "See you at the harbour");

    QVERIFY(device.tap(QStringLiteral("appearance-dialog-tab-2")));
    QVERIFY(device.waitFor(QStringLiteral("printer-settings-card")));
    const QString printing = QStringLiteral("printing-settings-scroll-view");
    // The counter's receipt printer came with the restaurant's printers.
    QVERIFY(device.waitFor(QStringLiteral("printer-profile-card-%1").arg(DemoRestaurant::harbourPrinterId)));
    // The kitchen printer, found on the shop's network.
    QVERIFY(device.tap(QStringLiteral("printer-search-lan")));
    QVERIFY(waitOpen(device, QStringLiteral("printer-discovery-dialog")));
    QVERIFY(device.tap(QStringLiteral("discovery-purpose-")
                       + QString::number(int(POSPrinterPurpose::kitchen))));
    QVERIFY(device.tap(QStringLiteral("discovery-printer-0-bind")));
    QVERIFY(device.waitGone(QStringLiteral("printer-discovery-dialog")));
    QVERIFY(tapIn(device, printing, QStringLiteral("save-printer-bindings-button")));
    const QString bindingsPath =
        QStringLiteral("/v2/pos/restaurants/%1/printers/bindings").arg(harbour);
    QTRY_COMPARE(cloud.requests("PUT", bindingsPath).size(), 1);
    // Both printers, the counter's under its id and the new one without.
    QStringList bound;
    const QJsonArray bindings =
        cloud.requests("PUT", bindingsPath).first().json().value("items").toArray();
    for (const QJsonValue &value : bindings) {
        const QJsonObject item = value.toObject();
        bound.append(QStringLiteral("%1 %2:%3 %4")
                         .arg(item.value("printer_id").toInteger())
                         .arg(item.value("host").toString())
                         .arg(item.value("port").toInteger())
                         .arg(item.value("purpose").toString()));
    }
    bound.sort();
    QCOMPARE(bound, (QStringList{QStringLiteral("0 %1:9100 kitchen").arg(lanAddress),
                                 QStringLiteral("%1 127.0.0.1:%2 front_receipt")
                                     .arg(DemoRestaurant::harbourPrinterId)
                                     .arg(printer.port())}));
    // The card lists them under the service's ids.
    qint64 kitchenId = 0;
    for (const QJsonValue &item : restaurant.printerList(harbour, DemoRestaurant::pairedTerminalId)
                                      .value("items")
                                      .toArray()) {
        if (item.toObject().value("host").toString() == lanAddress)
            kitchenId = item.toObject().value("id").toInteger();
    }
    QVERIFY(kitchenId > 0);
    QVERIFY(device.waitFor(QStringLiteral("printer-profile-card-%1").arg(kitchenId)));
    QVERIFY(device.item(
        QStringLiteral("printer-profile-card-%1").arg(DemoRestaurant::harbourPrinterId)));

    // The cards scroll in a list of their own.
    QVERIFY(tapIn(device, QStringLiteral("printer-profile-list"),
                  QStringLiteral("printer-test-print-%1").arg(kitchenId)));
    QTRY_COMPARE_WITH_TIMEOUT(lan.tickets().size(), 1, screenTimeoutMs);
    const QString kitchenName =
        QuickWindowDriver::item(device.item(QStringLiteral("printer-name-%1").arg(kitchenId)),
                                QStringLiteral("pos-virtual-input-text"))
            ->property("text")
            .toString();
    QVERIFY(!kitchenName.isEmpty());
    QVERIFY2(lan.tickets().first().contains(kitchenName), qPrintable(lan.tickets().first()));

    const int beforeRouteTest = tickets(printer).size();
    QVERIFY(tapIn(device, printing, QStringLiteral("printer-route-test-button")));
    QTRY_COMPARE_WITH_TIMEOUT(lan.tickets().size(), 2, screenTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(tickets(printer).size(), beforeRouteTest + 1, screenTimeoutMs);
    QVERIFY2(lan.tickets().last().contains("ROUTE TEST - KITCHEN"), qPrintable(lan.tickets().last()));
    QVERIFY2(tickets(printer).last().contains("ROUTE TEST - CASHIER"),
             qPrintable(tickets(printer).last()));

    // The bar printer still belongs to the old counter terminal: taken over, its two queued
    // tickets print here, once each.
    const qint64 barPrinter = DemoSettings::boundElsewherePrinterId;
    QVERIFY(tapIn(device, printing, QStringLiteral("printer-binding-takeover-%1").arg(barPrinter)));
    QVERIFY(device.tap(QStringLiteral("pos-confirm-dialog-confirm")));
    const QString takeoverPath =
        QStringLiteral("/v2/pos/restaurants/%1/printers/%2/binding-takeovers").arg(harbour).arg(barPrinter);
    QTRY_COMPARE(cloud.requests("POST", takeoverPath).size(), 1);
    QCOMPARE(cloud.requests("POST", takeoverPath).first().json().value("expected_owner_terminal_id").toInteger(),
             DemoRestaurant::secondTerminalId);
    QCOMPARE(restaurant.printerOwner(barPrinter), DemoRestaurant::pairedTerminalId);
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(printer, QStringLiteral("A14")), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(ticketsWith(printer, QStringLiteral("A15")), 1, 30000);

    // 6. Switched off and on again over the same data: the skin and the printers stay, nothing
    // prints twice, and the Updates tab says the terminal is up to date without asking anyone.
    // Every job of this restaurant is done before the terminal goes off.
    const auto waitingHere = [&restaurant, harbour] {
        int waiting = 0;
        for (const DemoRestaurant::PrintJob &job : restaurant.printJobs())
            waiting += job.restaurantId == harbour
                && job.status != DemoRestaurant::JobStatus::completed;
        return waiting;
    };
    QTRY_COMPARE_WITH_TIMEOUT(waitingHere(), 0, screenTimeoutMs);
    const QStringList paperBefore = tickets(printer);
    const QStringList lanBefore = lan.tickets();
    const qsizetype claimsBefore =
        cloud.requests("POST", QStringLiteral("/v2/pos/print-jobs/claim")).size();
    device.stop();
    QVERIFY(startOnACounterScreen(device));
    QVERIFY(device.waitFor(QStringLiteral("pos-shell")));
    QCOMPARE(device.scope().read(themeControllerProvider).savedThemeKey(), "coral_red");
    QTRY_COMPARE(backoffice->openShift(harbour).has_value(), true);
    QVERIFY(device.tap(QStringLiteral("pos-shell-settings")));
    QVERIFY(waitOpen(device, QStringLiteral("appearance-dialog")));
    QVERIFY(device.tap(QStringLiteral("appearance-dialog-tab-2")));
    QVERIFY(device.waitFor(QStringLiteral("printer-profile-card-%1").arg(kitchenId)));
    QVERIFY(device.tap(QStringLiteral("appearance-dialog-tab-5")));
    QVERIFY(device.waitFor(QStringLiteral("update-settings-status")));
    QTRY_COMPARE(device.item(QStringLiteral("update-settings-status-value"))->property("text").toString(),
                 "Up to date");
    QVERIFY(updates.requests().isEmpty());
    device.key(Qt::Key_Escape);
    QVERIFY(device.waitGone(QStringLiteral("appearance-dialog")));
    // The terminal back on the realtime channel has asked for print work again.
    QTRY_VERIFY_WITH_TIMEOUT(
        cloud.requests("POST", QStringLiteral("/v2/pos/print-jobs/claim")).size() > claimsBefore,
        screenTimeoutMs);
    QCOMPARE(tickets(printer), paperBefore);
    QCOMPARE(lan.tickets(), lanBefore);

    // 7. The shift closes with the counted cash; the Z report shows it; the manager locks.
    QVERIFY(device.tap(QStringLiteral("pos-shell-shift-badge")));
    QVERIFY(device.tap(shiftEntry(ShiftMenuAction::closeShift)));
    QVERIFY(waitOpen(device, QStringLiteral("shift-reconciliation-dialog")));
    QVERIFY(device.tap(QStringLiteral("review-shift-reconciliation")));
    QVERIFY(device.tap(QStringLiteral("confirm-shift-reconciliation")));
    QVERIFY(device.waitFor(QStringLiteral("z-report")));
    const QList<RecordedRequest> closes =
        cloud.requests("POST", QStringLiteral("/v2/pos/shifts/%1/close").arg(shiftId));
    QCOMPARE(closes.size(), 1);
    // Counted as the system expects: cash and the card terminal are counted at the close.
    const QJsonObject closeBody = closes.first().json();
    QCOMPARE(closeBody.value("counted_cash_minor").toInteger(), expectedCash);
    const QJsonArray summaries = closeBody.value("payment_summaries").toArray();
    QCOMPARE(summaries.size(), 2);
    QCOMPARE(summaries[0].toObject().value("payment_method_id").toInteger(),
             DemoBackoffice::cashMethodId);
    QCOMPARE(summaries[0].toObject().value("counted_amount_minor").toInteger(), expectedCash);
    QCOMPARE(summaries[1].toObject().value("payment_method_id").toInteger(),
             DemoBackoffice::cardMethodId);
    const QObject *closing = device.object(QStringLiteral("shift-reconciliation-dialog"))
                                 ->property("session")
                                 .value<QObject *>();
    QVERIFY(rowTexts(closing->property("zReportCashRows")).join('\n').contains(euros(expectedCash)));
    QVERIFY(device.waitGone(QStringLiteral("shift-amount-confirmation-dialog")));
    QVERIFY(device.tap(QStringLiteral("z-report-done")));
    QVERIFY(device.waitGone(QStringLiteral("shift-reconciliation-dialog")));
    QVERIFY(!backoffice->openShift(harbour));
    lock(device);

    // What the service heard, once each.
    QCOMPARE(cloud.requests("POST", QStringLiteral("/v2/pos/orders/%1/complete").arg(takeaway)).size(), 1);
    QCOMPARE(cloud.requests("POST", QStringLiteral("/v2/pos/orders/*/receipt-reprints")).size(), 1);
    QCOMPARE(cloud.requests("POST", kTransfers + QStringLiteral("/*/review")).size(), 1);
    const QList<RecordedRequest> confirmations = cloud.requests("POST", confirmPath);
    QCOMPARE(confirmations.size(), 2);
    QVERIFY(!confirmations[0].header("Idempotency-Key").isEmpty());
    QCOMPARE(confirmations[1].header("Idempotency-Key"), confirmations[0].header("Idempotency-Key"));
    QCOMPARE(cloud.requests("PUT", QStringLiteral("/v2/pos/restaurants/*/print-settings")).size(), 1);
    QCOMPARE(cloud.requests("PUT", bindingsPath).size(), 1);
    // The counter printer: the queued tickets, the accepted addition's kitchen ticket, the
    // reprint, the cashier's route ticket and the bar's two tickets; the kitchen printer: its
    // test page and its route ticket.
    QCOMPARE(tickets(printer).size(), seededTickets + 5);
    QCOMPARE(ticketsWith(printer, QStringLiteral("x Pork dumplings (6)")), 1);
    QCOMPARE(ticketsWith(printer, QStringLiteral("A01")), 1);
    QCOMPARE(lan.tickets().size(), 2);
}

QTEST_MAIN(TestBackofficeEndToEnd)
#include "tst_backoffice_end_to_end.moc"
