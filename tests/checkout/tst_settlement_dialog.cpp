// The settlement dialog: the cash panel's editing, the invoice recipient's choices, and the
// dialog driven like a cashier over the loopback cloud.
#include "checkout/checkout_dialog_probe.h"
#include "checkout/checkout_fixture.h"

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/dialogs/cash_tender_panel_state.h"
#include "features/cashier/presentation/dialogs/fiscal_recipient_dialog_state.h"
#include "features/cashier/presentation/dialogs/pending_payment_panel.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/application/settlement_controller.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/settled.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin is not registered unless it is imported by name. Without this
// line the linker may drop it, and the engine could not find the module's types.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// One path serves the reply registered in the rig, the replies that tests put in its place and the
// count in payments(), so the three cannot drift apart.
const char *const paymentsPath = "/v2/pos/payment-transactions";
// The 55 must match the active_settlement_bill id in the order reply, since that id leads the
// dialog from the order to its bill.
const char *const billPath = "/v2/pos/settlement-bills/55";

// The panel with an owner that answers every edit with the tender of 23.50 due, as the
// settlement controller does.
struct PanelRig {
    CashTenderPanelState panel;
    QStringList edits;

    // The defaults open an English panel whose text covers the 23.50 due exactly. Other start
    // texts, the empty one included, still stand against the same 2350 minor units.
    explicit PanelRig(const QString &langCode = "en", const QString &text = "23.50")
    {
        panel.setLangCode(langCode);
        panel.setCurrency("EUR");
        panel.setTender(CashTenderState::fromInput("EUR", 2350, text));
        // Connecting after the opening tender is set keeps that tender out of edits, so an empty
        // list means that no edit has been reported yet.
        QObject::connect(&panel, &CashTenderPanelState::textEdited, &panel,
                         [this](const QString &edited) {
                             edits.append(edited);
                             // The edit comes back to the panel as a new tender, so its status and
                             // quick amounts follow what was typed. The lambda holds this, so the
                             // rig must stay where it was built.
                             panel.setTender(CashTenderState::fromInput("EUR", 2350, edited));
                         });
    }

    // Digits, "." and "," type; "<" is backspace, "X" Delete, "*" selects all, "^" puts the
    // caret at the start.
    void play(const QString &keys)
    {
        // Keys run from left to right against the caret and selection left by the one before: "*7"
        // on 23.50 selects everything and then replaces it with 7, while "^1" on 25 puts the 1 in
        // front and gives 125.
        for (const QChar key : keys) {
            if (key == u'<')
                panel.backspace();
            else if (key == u'X')
                panel.handleKey(Qt::Key_Delete, {});
            else if (key == u'*')
                panel.selectAll();
            else if (key == u'^')
                panel.placeCaret(0);
            else
                panel.append(QString(key));
        }
    }
};

// The cashier as checkout sees it: a ticket that becomes order 41 when it is sent.
class TicketCashier : public CheckoutCashierOperations
{
public:
    // Returns a reference to the public state below, so what a test writes there before opening
    // the dialog is what checkout reads.
    const CashierState &cashierState() const override { return state; }
    QCoro::Task<std::optional<SubmittedOrderReference>>
    createOrderReferenceForSettlement(CashierBenefitApprovalCallback) override
    {
        // Sending the ticket yields order 41, the order the rig's cloud answers for, so settling
        // the ticket and settling order 41 lead to the same bill.
        co_return SubmittedOrderReference{41};
    }
    void updateLoadedBillFacts(qint64, qint64, QString, qint64) override {}
    QCoro::Task<> showOrderMadeOfTicket(qint64) override { co_return; }
    void clearTicketAfterSettlement(QString, LastOrderPayment) override {}
    QCoro::Task<bool> completeAndClosePaidOrderPartyAfterSettlement(qint64) override
    {
        // False reports that no party was completed and closed, and the tests reach their end
        // without that step.
        co_return false;
    }
    QCoro::Task<> refreshTables() override { co_return; }
    QCoro::Task<> refreshLoadedOrder(qint64) override { co_return; }
    QCoro::Task<> loadCatalog(bool) override { co_return; }

    // Starts as the empty English state. Tests fill in the member, the promotion and the loaded
    // order directly, without going through a real cashier.
    CashierState state = CashierState::initial("en");
};

// The dialog over a real QML engine; the service holds order 41 with bill 55 of 23.50.
struct DialogRig {
    // Declared before the harness and so destroyed after it: the scope inside the harness uses
    // this service's client and repository until it is torn down.
    CheckoutCloud service;
    PosQmlHarness harness;
    std::shared_ptr<TicketCashier> cashier = std::make_shared<TicketCashier>();
    // This flag and the next three fields are read by the lambdas when a request or a shift lookup
    // comes in, not when the rig is built. A test can therefore set them after construction, as
    // long as it does so before open().
    bool shiftOpen = true;
    // Minor units. It starts at 0 and the rig's own payment reply raises it to 2350. A test that
    // registers another payment reply leaves it at 0, so its bill goes on reading as unpaid.
    qint64 billPaid = 0;
    bool invoiceAvailable = false;
    bool identityRequired = false;
    // Weak, so that the rig does not keep the controller alive. A test can then wait for it to
    // expire as proof that closing the dialog let go of it.
    std::weak_ptr<SettlementController> controller;

    explicit DialogRig(const QSize &size = QSize(1280, 800)) : harness(size)
    {
        FakeCloud &cloud = service.cloud;
        cloud.on("GET", "/v2/pos/orders/41",
                 jsonReply(R"({"id": 41, "display_number_text": "A-41", "order_type": "takeaway",
                     "active_settlement_bill": {"id": 55, "status": "open"}})"));
        // Built afresh for each request so that a read after the payment shows the new paid
        // amount. A fixed reply would report 0 paid for good.
        cloud.on("GET", billPath, [this](const RecordedRequest &) {
            return FakeReply::json({{"id", 55}, {"status", "open"}, {"currency", "EUR"},
                                    {"total_minor", 2350}, {"paid_minor", billPaid}});
        });
        // The ids become part of the item names, so "payment-method-1" is cash, 2 the card
        // terminal and 4 the QR payment.
        cloud.on("GET", "/v2/pos/payment-methods",
                 jsonReply(R"({"items": [
                     {"id": 1, "method_code": "cash", "display_name": "Efectivo"},
                     {"id": 2, "method_code": "card_terminal", "display_name": "Card"},
                     {"id": 4, "method_code": "qr_pay", "display_name": "QR pay"}]})"));
        // Also built on each request, because tests switch the two flags on after the rig exists.
        cloud.on("GET", "/v2/pos/fiscal-policy", [this](const RecordedRequest &) {
            return FakeReply::json({{"invoice_available", invoiceAvailable},
                                    {"identity_required", identityRequired},
                                    {"supported_identifier_types", QJsonArray{"nif", "passport"}}});
        });
        cloud.on("POST", paymentsPath, [this](const RecordedRequest &request) {
            // A request without this field gives 0 here, and the reply below takes 0 as a payment
            // with no cash to give change for.
            const qint64 received = request.json().value("received_amount_minor").toInteger();
            billPaid = 2350;
            // Cash of 3000 gives 3000 - 2350 = 650 in change. The test for a positive amount keeps
            // a card payment, with 0 received, from being answered with -2350.
            return FakeReply::json({{"status", "succeeded"},
                                    {"received_amount_minor", received},
                                    {"change_due_minor", received > 0 ? received - 2350 : 0}},
                                   201);
        });

        Scope &scope = harness.scope();
        signInScope(scope, service.client);
        // Awaited so that the language is in place before any dialog opens, because the tests
        // compare English texts word for word.
        await(scope.read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
        // Hands checkout the same cashier object that the rig keeps, so a change to cashier->state
        // reaches the dialog.
        scope.override(checkoutCashierOperationsProvider, [this](Scope &) {
            return std::make_unique<std::shared_ptr<CheckoutCashierOperations>>(cashier);
        });
        // Builds a real SettlementController on the rig's services. Only its surroundings are
        // replaced: the repository talks to the loopback cloud, the cashier is the stub, and the
        // shift and the waiting time come from the rig.
        scope.override(settlementControllerProvider, [this](Scope &) {
            SettlementServices services;
            // A callable rather than a pointer, so the repository is looked up when the controller
            // asks for it.
            services.repository = [this]() -> std::shared_ptr<CheckoutRepository> {
                return service.repository;
            };
            services.cashier = cashier;
            // With shiftOpen false the ShiftState stays at its defaults, which the dialog answers
            // with its "No open shift" error.
            services.shift = [this] {
                ShiftState shift;
                if (shiftOpen)
                    shift.shift = QJsonObject{{"id", 7}};
                return shift;
            };
            // A pending payment is checked every 20 ms here.
            services.sleep = [](std::chrono::milliseconds) {
                return QCoro::sleepFor(std::chrono::milliseconds(20));
            };
            auto made = std::make_shared<SettlementController>(services);
            // Remembers the controller built last; a second build would replace the earlier one
            // here.
            controller = made;
            return made;
        });
    }

    // An orderId of 0 settles the cashier's ticket, which has to be sent first, and any other
    // value settles that existing order. The wait has a limit of 5 seconds and its result is
    // dropped: if the dialog never opens, view() stays empty and the caller's next check fails.
    void open(qint64 orderId = 41)
    {
        showRealSettlementDialog(harness.anchor(), orderId);
        (void)QTest::qWaitFor([this] { return harness.isOpen("settlement-dialog"); }, 5000);
    }
    // Null while there is no dialog. It is looked up again on each call, so a caller holds no
    // pointer to a session that has closed.
    SettlementDialogState *state() const
    {
        QObject *dialog = harness.object("settlement-dialog");
        return dialog ? qobject_cast<SettlementDialogState *>(
                            dialog->property("session").value<QObject *>())
                      : nullptr;
    }
    // Asks for an open dialog, not merely an existing one, so a dialog that is there but not open
    // gives null and cannot be taken for a new question.
    FiscalRecipientDialogState *recipientDialog() const
    {
        QObject *dialog = harness.object("fiscal-recipient-dialog");
        return dialog && harness.isOpen("fiscal-recipient-dialog")
            ? qobject_cast<FiscalRecipientDialogState *>(
                  dialog->property("session").value<QObject *>())
            : nullptr;
    }
    // Empty without a dialog, which lets QTRY_COMPARE poll it from before the dialog exists until
    // the wanted view appears.
    QString view() const { return state() ? state()->view() : QString(); }
    bool shown(const QString &name) const { return shownItem(harness, name); }
    // A missing or hidden item counts as not enabled, so a negative check also passes when the
    // item is absent. Tests that need to know it is there check its text or its visibility as
    // well.
    bool enabled(const QString &name) const
    {
        QQuickItem *item = harness.item(name);
        return item && item->isVisible() && item->isEnabled();
    }
    QString text(const QString &name) const { return itemText(harness, name); }
    // The qualification is needed: inside the struct the plain name finds this member, which hides
    // the free function of the same name.
    bool clickSettled(const QString &name) { return test::clickSettled(harness, name); }
    QList<RecordedRequest> payments() const { return service.cloud.requests("POST", paymentsPath); }
};

} // namespace

// Panel and recipient tests drive the state objects directly, while the dialog tests build a
// DialogRig and wait with the QTRY macros, because replies, focus and closing arrive through the
// event loop. Qt Test pairs each slot with the slot of the same name ending in _data and runs it
// once per row, so the two names must change together.
class TestSettlementDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Test mode moves the standard paths away from the user's own
    // files, the fixed locale keeps formats independent of the machine, and the style has to be
    // set before Qt Quick Controls is loaded.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    }

    // The cash tender panel.
    void editing_data();
    void editing();
    void quickAmountsAndStatus();
    void hardwareKeys();

    // The invoice recipient.
    void recipientOpening_data();
    void recipientOpening();
    void recipientConfirm();
    void recipientCardLines_data();
    void recipientCardLines();

    // The pending payment panel.
    void pendingPanelExpiry_data();
    void pendingPanelExpiry();

    // The dialog.
    void ticketSettledAfterItIsSent();
    void theTicketsMemberOnlyOnItsOwnBill_data();
    void theTicketsMemberOnlyOnItsOwnBill();
    void confirmFollowsTheMethodAndTheCash();
    void finalConsumerIsAskedOnce();
    void identityRequiredAsksUntilNamed();
    void shiftRequiredOffersOpenShift();
    void doneShowsChangeOrNone_data();
    void doneShowsChangeOrNone();
    void cashPanelInViewOnAShortScreen_data();
    void cashPanelInViewOnAShortScreen();
    void closingDuringQrWaitStopsTheChecks();
    void reconciliationSaysWhatIsInDoubt_data();
    void reconciliationSaysWhatIsInDoubt();
};

// ---- The cash tender panel ---------------------------------------------------------------------

void TestSettlementDialog::editing_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    // An amount never begins with a bare separator: a zero goes in front of it.
    QTest::newRow("separator into empty") << "en" << "" << "." << "0.";
    QTest::newRow("comma typed in English") << "en" << "" << "1,5" << "1.5";
    // An amount has one separator, so a second is refused whether it is typed as a comma or a
    // point.
    QTest::newRow("second separator") << "en" << "12.5" << "," << "12.5";
    // Nine digits are the limit here; the tenth is refused and the text stays as it was.
    QTest::newRow("tenth digit") << "en" << "123456789" << "0" << "123456789";
    QTest::newRow("third decimal") << "en" << "1.23" << "4" << "1.23";
    QTest::newRow("select all then a digit") << "en" << "23.50" << "*7" << "7";
    // The selection goes first, so the separator lands in an empty text and gives "0.", as in the
    // first row.
    QTest::newRow("separator over a selection") << "en" << "23.50" << "*." << "0.";
    // Takes one character and leaves the separator standing at the end, so "12." must remain a
    // valid text while editing.
    QTest::newRow("backspace") << "en" << "12.5" << "<" << "12.";
    QTest::newRow("backspace at the start") << "en" << "12" << "^<" << "12";
    // Delete empties the whole text, unlike backspace, which takes one character.
    QTest::newRow("Delete") << "en" << "12" << "X" << "";
    QTest::newRow("insert at the caret") << "en" << "25" << "^1" << "125";
    // Either separator key works in any of the languages tried; the panel writes the one that
    // belongs to its language, here a comma for a typed point.
    QTest::newRow("comma language") << "de" << "" << "3.5" << "3,5";
    QTest::newRow("comma language, second separator") << "de" << "3,5" << "." << "3,5";
    // Arabic writes its own separator; cash entry keeps to one an amount is read with.
    QTest::newRow("arabic") << "ar" << "" << "7,25" << "7.25";
}

void TestSettlementDialog::editing()
{
    QFETCH(QString, lang);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    PanelRig rig(lang, start);
    rig.play(keys);
    QCOMPARE(rig.panel.text(), text);
    // The owner heard the last accepted edit; a refused key tells it nothing.
    QCOMPARE(rig.edits.isEmpty() ? start : rig.edits.last(), text);
}

void TestSettlementDialog::quickAmountsAndStatus()
{
    PanelRig rig;
    QVariantList quick = rig.panel.quickAmounts();
    QCOMPARE(quick.size(), 4);
    QCOMPARE(quick.at(0).toMap().value("label").toString(), QString("Exact"));
    // The rig opens on 23.50, the amount due, so the exact choice already counts as selected
    // without a click.
    QVERIFY(quick.at(0).toMap().value("selected").toBool());
    QCOMPARE(quick.at(1).toMap().value("label").toString(), QString("€25.00"));
    QCOMPARE(rig.panel.statusTone(), QString("exact"));

    // A quick amount selects its whole text: the next digit replaces it.
    rig.panel.chooseQuickAmount(3);
    QCOMPARE(rig.panel.text(), QString("40.00"));
    QVERIFY(rig.panel.allSelected());
    QCOMPARE(rig.panel.statusTone(), QString("change"));
    // 40.00 given for 23.50 due leaves 16.50 to hand back.
    QCOMPARE(rig.panel.statusAmount(), QString("€16.50"));
    rig.play("2");
    QCOMPARE(rig.panel.text(), QString("2"));
    QCOMPARE(rig.panel.statusTone(), QString("shortfall"));
    // The 2 replaced 40.00 whole, so the guest is 23.50 - 2.00 = 21.50 short. Had it been added to
    // the old text, there would be no shortfall.
    QCOMPARE(rig.panel.statusAmount(), QString("€21.50"));
    rig.play("X");
    // An empty text counts as nothing given, so the shortfall is the full amount due.
    QCOMPARE(rig.panel.statusAmount(), QString("€23.50"));

    // The two values sit on either side of the limit: the layout goes side by side from 620 on,
    // with 620 itself included.
    QVERIFY(!CashTenderPanelState::sideBySide(619));
    QVERIFY(CashTenderPanelState::sideBySide(620));
    PanelRig nothingDue;
    // With nothing due there is no amount to propose, not even the exact one, so the list is
    // empty.
    nothingDue.panel.setTender(CashTenderState::exact(0, "EUR"));
    QVERIFY(nothingDue.panel.quickAmounts().isEmpty());
}

void TestSettlementDialog::hardwareKeys()
{
    PanelRig rig("en", "");
    QSignalSpy submits(&rig.panel, &CashTenderPanelState::submitRequested);
    QSignalSpy cancels(&rig.panel, &CashTenderPanelState::cancelRequested);
    QVERIFY(rig.panel.handleKey(Qt::Key_2, "2"));
    // The text the key carries is a comma, yet an English panel writes a point, just as it does
    // for the on-screen keys.
    QVERIFY(rig.panel.handleKey(Qt::Key_Comma, ","));
    QVERIFY(rig.panel.handleKey(Qt::Key_5, "5"));
    QCOMPARE(rig.panel.text(), QString("2.5"));
    // Enter does nothing while the owner does not accept the amount, yet it is the panel's key.
    QVERIFY(rig.panel.handleKey(Qt::Key_Return, "\r"));
    QCOMPARE(submits.size(), 0);
    rig.panel.setCanSubmit(true);
    // Return and the keypad's Enter are different key codes in Qt; one is tried before submitting
    // is allowed and the other after.
    QVERIFY(rig.panel.handleKey(Qt::Key_Enter, "\r"));
    QCOMPARE(submits.size(), 1);
    QVERIFY(rig.panel.handleKey(Qt::Key_Escape, {}));
    QCOMPARE(cancels.size(), 1);
    // False means that the panel did not take the key. Tab has to pass through for focus to be
    // able to move on, and a letter must not change the amount.
    QVERIFY(!rig.panel.handleKey(Qt::Key_A, "a"));
    QVERIFY(!rig.panel.handleKey(Qt::Key_Tab, "\t"));
    QCOMPARE(rig.panel.text(), QString("2.5"));
}

// ---- The invoice recipient ---------------------------------------------------------------------

void TestSettlementDialog::recipientOpening_data()
{
    QTest::addColumn<bool>("identityRequired");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<bool>("prefilled");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("confirmText");
    // The form starts switched on because identity is demanded. The type it opens on is not simply
    // the first one offered: of NIF and RUC it is RUC.
    QTest::newRow("identity required")
        << true << QStringList{"nif", "ruc"} << false << true << "ruc" << QStringList{"NIF", "RUC"}
        << "Use invoice details";
    QTest::newRow("optional, nothing kept")
        << false << QStringList{"nif"} << false << false << "nif" << QStringList{"NIF"}
        << "Use Final Consumer";
    // An empty list does not leave the selector empty: three built-in types appear, and it opens
    // on the passport although that one comes last.
    QTest::newRow("no types offered")
        << false << QStringList{} << false << false << "passport"
        << QStringList{"RUC", "Ecuador identity card", "Passport"} << "Use Final Consumer";
    // The kept passport decides the type even though NIF comes first, and a kept recipient turns
    // the form on although identity is optional.
    QTest::newRow("reopened with a recipient")
        << false << QStringList{"nif", "passport"} << true << true << "passport"
        << QStringList{"NIF", "Passport"} << "Use invoice details";
}

void TestSettlementDialog::recipientOpening()
{
    QFETCH(bool, identityRequired);
    QFETCH(QStringList, types);
    QFETCH(bool, prefilled);
    QFETCH(bool, named);
    QFETCH(QString, type);
    QFETCH(QStringList, labels);
    QFETCH(QString, confirmText);
    // The fields are, in order, whether invoices are available, whether identity is required and
    // which identifier types are offered. Invoices are available in every row.
    CheckoutFiscalPolicy policy{true, identityRequired, types};
    std::optional<CheckoutFiscalRecipient> kept;
    if (prefilled)
        kept = CheckoutFiscalRecipient{"Ana Ruiz", "passport", "X123", "ana@example.org", "", "es"};
    FiscalRecipientDialogState state(kept, "en", policy);
    QCOMPARE(state.namedInvoice(), named);
    QCOMPARE(state.identifierType(), type);
    QStringList shown;
    for (const QVariant &entry : state.identifierTypes())
        shown.append(entry.toMap().value("label").toString());
    QCOMPARE(shown, labels);
    QCOMPARE(state.confirmText(), confirmText);
    QCOMPARE(state.nameField()->text(), prefilled ? QString("Ana Ruiz") : QString());
    // Without a demand for identity the switch turns the form off; with one it cannot.
    state.setNamedInvoice(false);
    // The attempt to switch off succeeds exactly when identity is optional, so the expected value
    // is the identityRequired flag itself.
    QCOMPARE(state.namedInvoice(), identityRequired);
}

void TestSettlementDialog::recipientConfirm()
{
    const CheckoutFiscalPolicy policy{true, false, {"nif", "passport"}};
    FiscalRecipientDialogState state(std::nullopt, "en", policy);
    // Final Consumer.
    state.confirm();
    // Confirmed without a recipient means Final Consumer. It must stay distinct from a refusal,
    // which also has no recipient but is not confirmed.
    QCOMPARE(FiscalRecipientDialogState::selectionOf(state.result()),
             (FiscalRecipientSelection{true, std::nullopt}));

    FiscalRecipientDialogState named(std::nullopt, "es", policy);
    named.setNamedInvoice(true);
    // A name of spaces counts as missing, so confirming leaves the dialog open with the error
    // although the number is filled in.
    named.nameField()->setText("  ");
    named.identifierField()->setText("B123");
    named.confirm();
    QVERIFY(named.isOpen());
    QCOMPARE(named.errorText(),
             QString("Introduce el nombre o razón social del cliente, el tipo de identificación y "
                     "el número."));
    named.nameField()->setText("Bodega Sur");
    // Editing the name clears the error at once, before the next attempt to confirm.
    QVERIFY(named.errorText().isEmpty());
    // The index points into the policy's list of nif and passport, so 1 selects the passport.
    named.chooseIdentifierType(1);
    named.confirm();
    const FiscalRecipientSelection answer = FiscalRecipientDialogState::selectionOf(named.result());
    QVERIFY(answer.confirmed);
    QCOMPARE(answer.recipient->name, QString("Bodega Sur"));
    QCOMPARE(answer.recipient->identifierType, QString("passport"));
    // The recipient takes the language the dialog was opened in, here Spanish; nothing in the form
    // sets it.
    QCOMPARE(answer.recipient->language, QString("es"));

    // A kept type this policy does not offer: what the selector shows is what is sent.
    const CheckoutFiscalRecipient kept{"Ana", "ruc", "17", "", "", "en"};
    FiscalRecipientDialogState reopened(kept, "en", policy);
    // The kept "ruc" is not among nif and passport, so the selector falls back to the first entry,
    // and confirming sends that entry instead of the stale type.
    QCOMPARE(reopened.identifierTypeIndex(), 0);
    reopened.confirm();
    QCOMPARE(FiscalRecipientDialogState::selectionOf(reopened.result()).recipient->identifierType,
             QString("nif"));

    FiscalRecipientDialogState cancelled(std::nullopt, "en", policy);
    cancelled.dismiss();
    // Dismissing must give the refused answer, so that the caller does not take it for a choice of
    // Final Consumer and go on to pay.
    QCOMPARE(FiscalRecipientDialogState::selectionOf(cancelled.result()),
             FiscalRecipientSelection::refused());
}

void TestSettlementDialog::recipientCardLines_data()
{
    QTest::addColumn<bool>("identityRequired");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("named") << true << true << true << "Bodega Sur" << false;
    // Differs from the last row in the confirmed flag alone: once staff have chosen Final
    // Consumer, the hint that a named invoice is possible goes away.
    QTest::newRow("final consumer") << false << true << false << "Final Consumer" << false;
    QTest::newRow("identity missing") << true << false << false
                                      << "Customer fiscal identity required" << true;
    QTest::newRow("nothing chosen yet") << false << false << false
                                        << "Final Consumer · named invoice optional" << false;
}

void TestSettlementDialog::recipientCardLines()
{
    QFETCH(bool, identityRequired);
    QFETCH(bool, confirmed);
    QFETCH(bool, named);
    QFETCH(QString, line);
    QFETCH(bool, highlighted);
    const CheckoutFiscalPolicy policy{true, identityRequired, {}};
    std::optional<CheckoutFiscalRecipient> recipient;
    if (named)
        recipient = CheckoutFiscalRecipient{"Bodega Sur", "nif", "B1", "", "", "en"};
    QCOMPARE(fiscalRecipientCardLine("en", policy, confirmed, recipient), line);
    // The highlight takes no confirmed flag: among these rows it is on just where identity is
    // required and no recipient is there.
    QCOMPARE(fiscalRecipientCardHighlighted(policy, recipient), highlighted);
}

// ---- The dialog --------------------------------------------------------------------------------

void TestSettlementDialog::ticketSettledAfterItIsSent()
{
    DialogRig rig;
    QVERIFY(rig.harness.isReady());
    // Holding back the order reply keeps the dialog in its progress view long enough to be read;
    // answered at once, the text could pass unseen.
    rig.service.cloud.hold("GET", "/v2/pos/orders/41");
    rig.open(0);
    QTRY_COMPARE(rig.text("settlement-progress-text"), QString("Submitting order..."));
    rig.service.cloud.releaseAll("GET", "/v2/pos/orders/41");
    QTRY_COMPARE(rig.view(), QString("methods"));
    QCOMPARE(rig.state()->subtitle(), QString("Bill A-41 · Due €23.50"));
    // The order exists now: cancelling keeps it.
    QCOMPARE(rig.text("settlement-cancel"), QString("Cancel (order kept)"));
    // No method is chosen yet, so there is no cash panel, and the rig's policy offers no invoices,
    // so there is no recipient card.
    QVERIFY(!rig.shown("cash-tender-panel"));
    QVERIFY(!rig.shown("fiscal-recipient-card"));
    QVERIFY(rig.clickSettled("settlement-cancel"));
    QTRY_VERIFY(!rig.harness.object("settlement-dialog"));
    POS_VERIFY_NO_WARNINGS();
}

void TestSettlementDialog::theTicketsMemberOnlyOnItsOwnBill_data()
{
    QTest::addColumn<qint64>("ticketOrder"); // the order loaded on the ticket, 0 for a new one
    QTest::addColumn<qint64>("settled");     // the order the dialog settles, 0 for the ticket
    QTest::addColumn<bool>("chips");
    QTest::newRow("the ticket's order") << qint64(41) << qint64(41) << true;
    QTest::newRow("a new ticket, sent first") << qint64(0) << qint64(0) << true;
    QTest::newRow("another order, from the order list") << qint64(77) << qint64(41) << false;
    // The dialog opens order 41 directly while the ticket is still unsent. The ticket's member
    // must not appear, even though this stub would turn that ticket into order 41 as well.
    QTest::newRow("any order while the ticket is new") << qint64(0) << qint64(41) << false;
}

// The member and benefits on the ticket belong to the ticket's order: the bill of any other order
// shows neither.
void TestSettlementDialog::theTicketsMemberOnlyOnItsOwnBill()
{
    QFETCH(qint64, ticketOrder);
    QFETCH(qint64, settled);
    QFETCH(bool, chips);
    DialogRig rig;
    // The ticket is filled before open(), and the member and promotion are set in all four rows;
    // what varies is whose order is being settled.
    rig.cashier->state.appendOrderId = ticketOrder;
    rig.cashier->state.memberId = 8;
    rig.cashier->state.memberName = "Lena Fischer";
    rig.cashier->state.memberPointsBalance = 320;
    rig.cashier->state.promotionCode = "SPRING";
    rig.open(settled);
    QTRY_COMPARE(rig.view(), QString("methods"));
    const QVariantList shown = rig.state()->benefitChips();
    QCOMPARE(rig.shown("settlement-member-benefit-summary"), chips);
    if (!chips) {
        // The session itself must hold no chips, beyond the summary being hidden on screen.
        QVERIFY(shown.isEmpty());
        return;
    }
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.first().toMap().value("text").toString(), QString("Lena Fischer · 320 pts"));
}

void TestSettlementDialog::confirmFollowsTheMethodAndTheCash()
{
    DialogRig rig;
    rig.open();
    QTRY_COMPARE(rig.view(), QString("methods"));
    // The order existed before the dialog opened, so the button does not say "(order kept)" as it
    // does after a ticket was sent.
    QCOMPARE(rig.text("settlement-cancel"), QString("Cancel"));
    // Nothing can be confirmed before a method is chosen, although the button already names the
    // amount.
    QVERIFY(!rig.enabled("settlement-confirm-payment"));
    QCOMPARE(rig.text("settlement-confirm-payment"), QString("Confirm payment €23.50"));

    QVERIFY(rig.clickSettled("payment-method-1"));
    QTRY_VERIFY(rig.shown("cash-tender-panel"));
    // The panel opens with the exact 23.50 proposed, which already covers the bill.
    QVERIFY(rig.enabled("settlement-confirm-payment"));
    QTRY_VERIFY(rig.harness.item("cash-tender-panel")->hasActiveFocus());
    // The proposed amount is selected: the first digits replace it.
    rig.harness.type("20");
    QTRY_COMPARE(rig.text("cash-tender-text"), QString("20"));
    // 20.00 is less than the 23.50 due, so both the button and the Return key below must refuse
    // it.
    QVERIFY(!rig.enabled("settlement-confirm-payment"));
    // The number of tasks before the key press. Waiting until it is back at this level gives a
    // wrongly started payment time to reach the service; without that wait the empty list below
    // would prove nothing.
    const int running = posSpawnedTasksInFlight();
    rig.harness.key(Qt::Key_Return);
    QVERIFY(settled(running));
    QVERIFY(rig.payments().isEmpty());

    // Another method removes the panel and allows the payment at once.
    QVERIFY(rig.clickSettled("payment-method-2"));
    QTRY_VERIFY(!rig.shown("cash-tender-panel"));
    QVERIFY(rig.enabled("settlement-confirm-payment"));

    QVERIFY(rig.clickSettled("payment-method-1"));
    // The panel may not exist yet after the switch back, so the item is tested before its focus.
    // The wait matters because the typed keys go to whatever holds the focus.
    QTRY_VERIFY(rig.harness.item("cash-tender-panel") &&
                rig.harness.item("cash-tender-panel")->hasActiveFocus());
    rig.harness.type("30");
    QTRY_COMPARE(rig.text("cash-tender-text"), QString("30"));
    rig.harness.key(Qt::Key_Enter);
    QTRY_COMPARE(rig.view(), QString("done"));
    // One payment in all: neither the refused Return nor the change of method sent anything.
    QCOMPARE(rig.payments().size(), 1);
    QCOMPARE(rig.payments().first().json().value("received_amount_minor").toInteger(), 3000);
    POS_VERIFY_NO_WARNINGS();
}

void TestSettlementDialog::finalConsumerIsAskedOnce()
{
    DialogRig rig;
    rig.invoiceAvailable = true;
    // The first attempt is declined and the second succeeds. These replies replace the rig's own
    // and leave billPaid at 0, so reaching the done view does not depend on the bill reading as
    // paid.
    rig.service.cloud.onSequence(
        "POST", paymentsPath,
        {FakeReply::error(422, "PAYMENT_DECLINED", "The card was declined."),
         jsonReply(R"({"status": "succeeded"})", 201)});
    rig.open();
    QTRY_COMPARE(rig.view(), QString("methods"));
    QCOMPARE(rig.text("fiscal-recipient-line"), QString("Final Consumer · named invoice optional"));
    QVERIFY(rig.clickSettled("payment-method-2"));
    QVERIFY(rig.clickSettled("settlement-confirm-payment"));
    QTRY_VERIFY(rig.recipientDialog());
    QVERIFY(rig.clickSettled("fiscal-recipient-confirm")); // Use Final Consumer
    QTRY_COMPARE(rig.text("settlement-error"), QString("The card was declined."));
    // Before the question this line still offered a named invoice. The choice outlives the
    // declined card, and that is why the second confirmation need not ask again.
    QCOMPARE(rig.text("fiscal-recipient-line"), QString("Final Consumer"));
    // Final Consumer is sent by leaving the field out, not as an empty recipient.
    QVERIFY(!rig.payments().first().json().contains("fiscal_recipient"));
    // The first question has to be gone before the second confirmation, so that a dialog left over
    // from it cannot get in the way of the click.
    QTRY_VERIFY(!rig.harness.object("fiscal-recipient-dialog"));

    QVERIFY(rig.clickSettled("settlement-confirm-payment"));
    // Reached with no click on a recipient dialog in between; a second question would hold the
    // payment back and this wait would run out.
    QTRY_COMPARE(rig.view(), QString("done"));
    QCOMPARE(rig.payments().size(), 2);
    POS_VERIFY_NO_WARNINGS();
}

void TestSettlementDialog::identityRequiredAsksUntilNamed()
{
    DialogRig rig;
    rig.invoiceAvailable = true;
    rig.identityRequired = true;
    rig.open();
    QTRY_COMPARE(rig.view(), QString("methods"));
    QCOMPARE(rig.text("fiscal-recipient-line"), QString("Customer fiscal identity required"));
    QVERIFY(rig.clickSettled("payment-method-2"));

    // Cancelled: nothing is sent.
    const int running = posSpawnedTasksInFlight();
    QVERIFY(rig.clickSettled("settlement-confirm-payment"));
    QTRY_VERIFY(rig.recipientDialog());
    QVERIFY(rig.clickSettled("fiscal-recipient-cancel"));
    QTRY_VERIFY(!rig.harness.object("fiscal-recipient-dialog"));
    // Lets the tasks of the cancelled confirmation finish first, so the empty payment list means
    // that nothing was sent rather than nothing yet.
    QVERIFY(settled(running));
    QVERIFY(rig.payments().isEmpty());

    QVERIFY(rig.clickSettled("settlement-confirm-payment"));
    QTRY_VERIFY(rig.recipientDialog());
    // Fetched again for the second question, because the dialog that was cancelled above is gone
    // along with its state.
    FiscalRecipientDialogState *recipient = rig.recipientDialog();
    recipient->nameField()->setText("Bodega Sur SL");
    recipient->identifierField()->setText("B12345678");
    QVERIFY(rig.clickSettled("fiscal-recipient-confirm"));
    QTRY_COMPARE(rig.view(), QString("done"));
    const QJsonObject sent = rig.payments().first().json().value("fiscal_recipient").toObject();
    QCOMPARE(sent.value("name").toString(), QString("Bodega Sur SL"));
    // Nobody chose a type. The policy offers nif and passport, and the form opened on nif.
    QCOMPARE(sent.value("identifier_type").toString(), QString("nif"));
    POS_VERIFY_NO_WARNINGS();
}

void TestSettlementDialog::shiftRequiredOffersOpenShift()
{
    DialogRig rig;
    rig.shiftOpen = false;
    rig.open();
    QTRY_COMPARE(rig.view(), QString("error"));
    QCOMPARE(rig.text("settlement-error-text"),
             QString("No open shift. Open a shift before collecting payment."));
    QVERIFY(rig.shown("settlement-open-shift"));
    // Trying again cannot help while no shift is open, so opening one is offered in place of
    // Retry.
    QVERIFY(!rig.shown("settlement-retry"));
    QVERIFY(rig.clickSettled("settlement-open-shift"));
    QTRY_VERIFY(!rig.harness.object("settlement-dialog"));

    // Any other failure offers Retry, which prepares again.
    DialogRig failing;
    // The first read of the order fails and the second succeeds, so the methods appear only if
    // Retry really asks the service again.
    failing.service.cloud.onSequence(
        "GET", "/v2/pos/orders/41",
        {FakeReply::error(503, "UNAVAILABLE", "Try again shortly."),
         jsonReply(R"({"id": 41, "display_number_text": "A-41",
                       "active_settlement_bill": {"id": 55, "status": "open"}})")});
    failing.open();
    QTRY_COMPARE(failing.view(), QString("error"));
    QCOMPARE(failing.text("settlement-error-text"), QString("Try again shortly."));
    QVERIFY(failing.clickSettled("settlement-retry"));
    QTRY_COMPARE(failing.view(), QString("methods"));
    POS_VERIFY_NO_WARNINGS();
}

void TestSettlementDialog::doneShowsChangeOrNone_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("acknowledge");
    // 50.00 received less 23.50 due is 26.50. The button's words confirm handing over that change,
    // while a card payment has none and says "Done".
    QTest::newRow("cash with change") << 1 << "50" << "€26.50" << "Change given";
    QTest::newRow("card") << 2 << QString() << QString() << "Done";
}

void TestSettlementDialog::doneShowsChangeOrNone()
{
    QFETCH(int, method);
    QFETCH(QString, cash);
    QFETCH(QString, change);
    QFETCH(QString, acknowledge);
    DialogRig rig;
    rig.open();
    QTRY_COMPARE(rig.view(), QString("methods"));
    QVERIFY(rig.clickSettled(QStringLiteral("payment-method-%1").arg(method)));
    // The card row has no cash text, and choosing a card brings up no panel to type into.
    if (!cash.isEmpty()) {
        QTRY_VERIFY(rig.shown("cash-tender-panel"));
        // Selecting first makes the digits replace the proposed 23.50. Typed behind it, they would
        // be refused as a third decimal and the payment would stay at the exact amount.
        rig.state()->cashPanel()->selectAll();
        for (const QChar digit : cash)
            rig.state()->cashPanel()->append(QString(digit));
    }
    QVERIFY(rig.clickSettled("settlement-confirm-payment"));
    QTRY_COMPARE(rig.view(), QString("done"));
    QCOMPARE(rig.shown("settlement-final-change"), !change.isEmpty());
    // In the card row both sides are empty, so a leftover change amount would also be caught.
    QCOMPARE(rig.text("settlement-change-amount"), change);
    QCOMPARE(rig.text("settlement-acknowledge-payment"), acknowledge);
    QVERIFY(rig.clickSettled("settlement-acknowledge-payment"));
    QTRY_VERIFY(!rig.harness.object("settlement-dialog"));
    POS_VERIFY_NO_WARNINGS();
}

// ---- The pending payment panel -----------------------------------------------------------------

// The code's expiry reads in the restaurant's zone and formats, as the terminal's other times; a
// text that is no time stays the service's words.
void TestSettlementDialog::pendingPanelExpiry_data()
{
    QTest::addColumn<QString>("expiresAt");
    QTest::addColumn<PosDateTimePreferences>("time");
    QTest::addColumn<QString>("validUntil");
    const PosDateTimePreferences madrid{"Europe/Madrid", "dd_mm_yyyy", "hour_12"};
    const PosDateTimePreferences shanghai{"Asia/Shanghai", "yyyy_mm_dd", "hour_24"};
    const PosDateTimePreferences utc{"UTC", "mm_dd_yyyy", "hour_24"};
    // The offset is +01:00, which is Madrid's own on that winter day, so the hour stays at one in
    // the afternoon; the seconds are dropped.
    QTest::newRow("an offset, day first on a 12-hour clock")
        << "2026-03-01T13:00:30+01:00" << madrid << "Valid until 01/03/2026 1:00 PM";
    // Shanghai is eight hours ahead of UTC, so 13:03 becomes 21:03 on the same day.
    QTest::newRow("UTC, in the restaurant's zone")
        << "2026-12-17T13:03:37Z" << shanghai << "Valid until 2026-12-17 21:03";
    QTest::newRow("no offset: UTC") << "2026-12-17T13:03:37" << utc << "Valid until 12/17/2026 13:03";
    // An empty expiry has to give an empty text, not "Valid until" with nothing behind it.
    QTest::newRow("no expiry: no line") << "" << utc << "";
    QTest::newRow("no time: the service's words") << "soon" << utc << "Valid until soon";
}

void TestSettlementDialog::pendingPanelExpiry()
{
    QFETCH(QString, expiresAt);
    QFETCH(PosDateTimePreferences, time);
    QFETCH(QString, validUntil);
    CheckoutPaymentReceipt receipt;
    receipt.status = "pending";
    receipt.amountMinor = 2350;
    receipt.qrPayload = "QVPAY:55";
    receipt.expiresAt = expiresAt;
    // The facts come from a plain function of language, receipt, currency and time preferences, so
    // the rows need no dialog or service.
    QCOMPARE(pendingPaymentPanelFacts("en", receipt, "EUR", time).value("validUntil").toString(),
             validUntil);
}

// Cash chosen on a short screen brings the keypad and the change whole into view above the
// dialog's buttons, and the change shows as it is typed, before anything is confirmed.
void TestSettlementDialog::cashPanelInViewOnAShortScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("800x600") << QSize(800, 600);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

void TestSettlementDialog::cashPanelInViewOnAShortScreen()
{
    QFETCH(QSize, size);
    DialogRig rig(size);
    // Adds the recipient card to the dialog, so the cash panel has to fit beside more content than
    // in the default setup.
    rig.invoiceAvailable = true;
    rig.open();
    QTRY_COMPARE(rig.view(), QString("methods"));
    QVERIFY(rig.clickSettled("payment-method-1"));
    QTRY_VERIFY(rig.harness.item("cash-tender-panel")
                && rig.harness.item("cash-tender-panel")->hasActiveFocus());
    rig.harness.type("40");
    QTRY_COMPARE(rig.text("cash-tender-status-amount"), QString("€16.50"));
    // The change was read from the typed amount alone; no payment has been sent by this point.
    QVERIFY(rig.payments().isEmpty());
    const auto inView = [&rig](const char *name) { return inDialogView(rig.harness, name); };
    // Retried because bringing the panel into view may take a few frames. Once the keypad is whole
    // in view, the status and the display are checked at once, so all three must be visible at the
    // same time.
    QTRY_VERIFY(inView("cash-tender-keypad"));
    QVERIFY(inView("cash-tender-status"));
    QVERIFY(inView("cash-tender-display"));
    POS_VERIFY_NO_WARNINGS();
}

// A QR payment shows its code and its expiry; a check staff ask for before the guest paid says
// it has not come in; closing the dialog ends the checks.
void TestSettlementDialog::closingDuringQrWaitStopsTheChecks()
{
    DialogRig rig;
    // This reply replaces the one that marks the bill as paid, so each check finds 0 paid and the
    // wait goes on until the dialog is closed.
    rig.service.cloud.on("POST", paymentsPath,
                         jsonReply(R"({"status": "pending", "amount_minor": 2350,
                             "client_action": {"qr_payload": "QVPAY:55",
                                               "expires_at": "2099-03-01T12:15:00+01:00"}})",
                                   201));
    // Taken before the dialog opens, so that the tasks of the dialog itself also have to be gone
    // at the end, not just those of the payment.
    const int running = posSpawnedTasksInFlight();
    rig.open();
    QTRY_COMPARE(rig.view(), QString("methods"));
    QVERIFY(rig.clickSettled("payment-method-4"));
    QVERIFY(rig.clickSettled("settlement-confirm-payment"));
    QTRY_COMPARE(rig.view(), QString("pending"));
    QTRY_VERIFY(rig.shown("pending-payment-qr"));
    QCOMPARE(rig.text("pending-payment-amount"), QString("€23.50"));
    // In the restaurant's time (this session's: UTC, year first, 24 hours).
    QCOMPARE(rig.text("pending-payment-valid-until"), QString("Valid until 2099-03-01 11:15"));
    // Repeated reads show that the checks are running; otherwise their stopping at the end would
    // prove nothing. The rig's 20 ms pause keeps this short.
    QTRY_VERIFY(rig.service.cloud.requests("GET", billPath).size() >= 3);
    // Checked by staff before the guest paid: they read that it has not come in.
    QVERIFY(!rig.shown("pending-payment-notice"));
    QVERIFY(rig.clickSettled("pending-payment-check"));
    QTRY_COMPARE(rig.text("pending-payment-notice"), posT("en", "settlement.payment_not_received"));
    // A check that finds no money leaves the code on screen, so the guest can still pay.
    QCOMPARE(rig.view(), QString("pending"));

    QVERIFY(rig.clickSettled("pos-dialog-close"));
    QTRY_VERIFY(!rig.harness.object("settlement-dialog"));
    // The dialog object going away is not enough: a task still holding the controller would keep
    // it alive, and this wait would run out.
    QTRY_VERIFY(rig.controller.expired());
    // The polling ends with the dialog: a loop that went on reading the bill never settles.
    QVERIFY(settled(running));
    POS_VERIFY_NO_WARNINGS();
}

// A payment whose answer was lost may have failed; one the provider still holds has not: the
// view says only what is known.
void TestSettlementDialog::reconciliationSaysWhatIsInDoubt_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("answer lost") << false;
    QTest::newRow("held by the card's provider") << true;
}

void TestSettlementDialog::reconciliationSaysWhatIsInDoubt()
{
    QFETCH(bool, held);
    DialogRig rig;
    // A pending card payment carries no client action, so there is no code to show and the dialog
    // goes to reconciliation. The QR reply in the test above, with its payload, leads to the
    // pending view instead.
    rig.service.cloud.on("POST", paymentsPath,
                         held ? jsonReply(R"({"status": "pending", "amount_minor": 2350})", 201)
                              : FakeReply::error(503, "UNAVAILABLE", "Try later"));
    rig.open();
    QTRY_COMPARE(rig.view(), QString("methods"));
    QVERIFY(rig.clickSettled("payment-method-2"));
    QVERIFY(rig.clickSettled("settlement-confirm-payment"));
    QTRY_COMPARE(rig.view(), QString("reconciliation"));
    // The note belongs to the lost answer, where the payment may or may not have gone through. A
    // payment the provider holds is known to be pending, so only the text naming the amount
    // applies.
    QCOMPARE(rig.shown("settlement-reconciliation-note"), !held);
    if (held) {
        QCOMPARE(rig.text("settlement-reconciliation-text"),
                 posT("en", "settlement.payment_pending", {{"amount", "€23.50"}}));
    } else {
        QCOMPARE(rig.text("settlement-reconciliation-note"),
                 posT("en", "settlement.submit_failed"));
    }
    QVERIFY(rig.clickSettled("settlement-close"));
    QTRY_VERIFY(!rig.harness.object("settlement-dialog"));
    POS_VERIFY_NO_WARNINGS();
}

// Supplies main() with the application object that the QML tests need. The class is declared in a
// source file, so its moc output has to be included here, after the class definition.
QTEST_MAIN(TestSettlementDialog)
#include "tst_settlement_dialog.moc"
