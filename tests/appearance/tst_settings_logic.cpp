/*
 * Tests the logic behind the appearance dialog without any QML: the stored skin, the restaurant's
 * receipt settings and the pane state that edits them. Each test builds its own store or scripted
 * cloud, drives one object, then compares the state it shows with what was written or sent.
 * Replies and stored values have to be in place before the call that reads them. Calls that return
 * a task are awaited, while work started by a constructor or by retry() is polled for with
 * QTRY_VERIFY.
 */
#include "features/appearance/application/theme_controller.h"
#include "features/appearance/data/pos_receipt_settings_service.h"
#include "features/appearance/data/theme_repository.h"
#include "features/appearance/presentation/receipt_settings_pane_state.h"
#include "settings_fixture.h"
#include "support/qcoro_test.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The last two segments match the terminal and staff ids ThemeRig gives its repository. If one
// side changes alone, a seeded skin is no longer found.
const QString kThemeKey = QStringLiteral("quorvale.pos.theme.unpaired-terminal.unpaired-staff");
const QString kReprintKey = QStringLiteral("pos.receipt.reprint_enabled");
// The 5 is the restaurant id that ReceiptsRig takes by default and the service tests pass in.
// Another id would ask for a path that has no scripted reply.
const QString kSettingsPath = QStringLiteral("/v2/pos/restaurants/5/print-settings");

// Only the right to edit, the refund route and the footer vary; the footer switch and the other
// three routes are on in each answer. With canUpdate true and refundReady false the pane offers
// its route fix, and with either one the other way round it does not.
QJsonObject settingsAnswer(bool canUpdate, bool refundReady = false,
                           const QString &footer = QStringLiteral("Thanks"))
{
    return {{"can_update", canUpdate},
            {"footer_enabled", true},
            {"footer_text", footer},
            {"customer_receipt_route_ready", true},
            {"guest_check_route_ready", true},
            {"production_route_ready", true},
            {"refund_receipt_route_ready", refundReady}};
}

// A theme controller over its real repository and a test store, after its first load.
struct ThemeRig {
    // Declared first because the repository's initializer uses it. Members are destroyed in
    // reverse order, so the controller goes before the repository it points to, and the repository
    // before the store.
    TestPreferencesStore store;
    ThemeRepository repository{std::make_unique<PlatformThemeStore>(store),
                               QStringLiteral("unpaired-terminal"),
                               QStringLiteral("unpaired-staff")};
    std::unique_ptr<ThemeController> controller;

    // Creating the controller is what begins the load, so a test has to seed the store before
    // calling this. On return the controller is idle and shows either the stored skin or the
    // default.
    void start()
    {
        controller = std::make_unique<ThemeController>(&repository);
        QTRY_VERIFY(!controller->state().isLoading);
    }
};

// The Receipts pane as the dialog owns it, against the loopback cloud.
struct ReceiptsRig {
    SettingsCloud cloud;
    Scope scope;
    // Filled in by settingsScope(). Tests seed device preferences through it and read back what
    // the pane stored.
    TestPreferencesStore *preferences = nullptr;
    QStringList said;
    // Stands for the dialog being open. The pane asks for it through a callback, so a test can
    // flip it while a load is still running.
    bool shown = true;
    std::unique_ptr<ReceiptSettingsPaneState> pane;

    explicit ReceiptsRig(qint64 restaurantId = 5, bool withClient = true)
    {
        // The scope has to be filled before the pane is built from it. Restaurant id 0 gives a
        // signed-out terminal even when a client is present.
        settingsScope(scope, withClient ? cloud.client : nullptr, restaurantId, &preferences);
        (void)scope.read(posPreferencesStoreProvider);
        // Two of the callbacks capture this, so the rig has to stay where it was built. Messages
        // the pane would show to the user collect in said, in order.
        pane = std::make_unique<ReceiptSettingsPaneState>(
            scope, [this] { return shown; }, [] { return QStringLiteral("en"); },
            [this](const QString &message) { said << message; });
    }

    // Brings the pane to its loaded state and then forgets the GET, so that a test counts only the
    // requests made by its own later steps.
    void load(const QJsonObject &answer)
    {
        cloud.cloud.on("GET", kSettingsPath, FakeReply::json(answer));
        test::await(pane->load());
        cloud.cloud.clearRequests();
    }
};

} // namespace

// The tests go from the skin to the receipt service and then to the pane that uses the service.
// The class has no fields, so no test depends on what another left behind.
class TestSettingsLogic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test mode points the standard locations at separate directories, so a run does not touch
        // the settings of the person running it.
        QStandardPaths::setTestModeEnabled(true);
        qputenv("TZ", "UTC");
    }

    // The skin store and its controller.
    void themeLoadsTheStoredSkin_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        // Tells whether loading is expected to write the key back. A missing, unknown or wrongly
        // cased key is replaced by the default in the store too, not just on screen; keys are
        // matched case-sensitively.
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("a supported key") << QVariant("violet") << "violet" << false;
        QTest::newRow("nothing stored") << QVariant() << "classic_blue" << true;
        QTest::newRow("an unknown key") << QVariant("neon") << "classic_blue" << true;
        QTest::newRow("a key in capitals") << QVariant("VIOLET") << "classic_blue" << true;
    }
    void themeLoadsTheStoredSkin()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(bool, rewritten);
        ThemeRig rig;
        // An invalid QVariant means the key is left out altogether, which is not the same as
        // storing an empty value.
        if (stored.isValid())
            rig.store.values.insert(kThemeKey, stored);
        rig.start();
        QCOMPARE(rig.controller->state().savedThemeKey, shown);
        QCOMPARE(rig.controller->state().previewThemeKey, shown);
        QCOMPARE(rig.store.values.value(kThemeKey).toString(), shown);
        // Seeding the map directly does not count as a write. The "violet" row therefore ends at
        // 0, while the "neon" row ends at 1, the write that stored "classic_blue".
        QCOMPARE(rig.store.writes, rewritten ? 1 : 0);
    }

    void themePreviewChangesOnlyTheScreen()
    {
        ThemeRig rig;
        rig.store.values.insert(kThemeKey, "graphite");
        // Built here rather than through start(), which would wait for the load to end. The
        // preview below has to arrive while the load is still pending.
        rig.controller = std::make_unique<ThemeController>(&rig.repository);
        // A preview before the stored key is read gives way to the stored key.
        rig.controller->previewTheme("amber");
        QCOMPARE(rig.controller->state().previewThemeKey, "amber");
        QTRY_VERIFY(!rig.controller->state().isLoading);
        QCOMPARE(rig.controller->state().previewThemeKey, "graphite");

        // Attached after the load, so it counts only changes caused by the previews that follow.
        QSignalSpy changes(rig.controller.get(), &ThemeController::stateChanged);
        rig.controller->previewTheme("emerald");
        QVERIFY(rig.controller->state().hasUnsavedChange());
        QCOMPARE(rig.controller->state().selectedPreset().key, "emerald");
        // Previewing the skin already shown emits nothing, so the count stays at 1 after two
        // calls.
        rig.controller->previewTheme("emerald");
        QCOMPARE(changes.count(), 1);
        // An unknown key is not ignored: the preview moves from "emerald" to the default instead
        // of staying where it was.
        rig.controller->previewTheme("no-such-skin");
        QCOMPARE(rig.controller->state().previewThemeKey, "classic_blue");
        // Back to the saved skin: nothing unsaved, and nothing was written.
        rig.controller->previewTheme("graphite");
        // Whether something is unsaved comes from comparing the preview with the saved key, not
        // from a flag set by clicking. Returning to "graphite" is enough to clear it.
        QVERIFY(!rig.controller->state().hasUnsavedChange());
        QCOMPARE(rig.store.writes, 0);
    }

    void themeSaveStoresThePreview()
    {
        ThemeRig rig;
        rig.start();
        // Saving without a change writes the same key again.
        test::await(rig.controller->savePreview());
        // The first write is the load storing the default in an empty store; the second is this
        // save.
        QCOMPARE(rig.store.writes, 2);
        QVERIFY(!rig.controller->state().isSaving);

        rig.controller->previewTheme("coral_red");
        test::await(rig.controller->savePreview());
        QCOMPARE(rig.store.values.value(kThemeKey).toString(), "coral_red");
        QCOMPARE(rig.controller->state().savedThemeKey, "coral_red");
        QVERIFY(!rig.controller->state().hasUnsavedChange());

        // Another skin previewed while the write runs is not marked saved.
        rig.store.writeDelay = std::chrono::milliseconds(30);
        rig.controller->previewTheme("violet");
        // Held rather than awaited. The call runs up to its first suspension before returning,
        // which is why isSaving can be checked on the next line.
        auto pending = rig.controller->savePreview();
        QVERIFY(rig.controller->state().isSaving);
        rig.controller->previewTheme("amber");
        test::await(std::move(pending));
        // The key to store is fixed when the save begins. "violet" is written and marked saved
        // although "amber" is on screen by then, so "amber" still counts as unsaved.
        QCOMPARE(rig.store.values.value(kThemeKey).toString(), "violet");
        QCOMPARE(rig.controller->state().savedThemeKey, "violet");
        QCOMPARE(rig.controller->state().previewThemeKey, "amber");
    }

    void themeStoreFailures()
    {
        ThemeRig rig;
        // A store that cannot be read must not leave the controller loading for ever: start()
        // still finishes, with the default skin.
        rig.store.refuseReads = true;
        rig.start();
        QCOMPARE(rig.controller->state().previewThemeKey, "classic_blue");

        rig.store.refuseReads = false;
        rig.store.refuseWrites = true;
        rig.controller->previewTheme("emerald");
        // The store's exception reaches whoever awaits the save. The saving flag is cleared all
        // the same, the saved key stays as it was and the preview stays unsaved, so the user can
        // try again.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(rig.controller->savePreview()));
        QVERIFY(!rig.controller->state().isSaving);
        QCOMPARE(rig.controller->state().savedThemeKey, "classic_blue");
        QVERIFY(rig.controller->state().hasUnsavedChange());
    }

    // The skin follows the device: a new session leaves the controller as it is.
    void themeOutlivesSessionChanges()
    {
        Scope scope;
        TestPreferencesStore *preferences = nullptr;
        settingsScope(scope, nullptr, 0, &preferences);
        ThemeController &theme = scope.read(themeControllerProvider);
        QTRY_VERIFY(!theme.state().isLoading);
        theme.previewTheme("violet");
        // If the theme provider depended on the session or the client, invalidating them would
        // rebuild the controller and lose the unsaved preview.
        scope.invalidate(posSessionStateProvider);
        scope.invalidate(posApiClientProvider);
        // Compares addresses: the scope must hand back the very same object, not an equal one.
        QCOMPARE(&scope.read(themeControllerProvider), &theme);
        QCOMPARE(theme.state().previewThemeKey, "violet");
    }

    // The receipt settings service.
    void receiptSettingsRead_data()
    {
        // Flags count only when they are the JSON value true, so the text "true" and the number 1
        // both read as false and cannot grant the right to edit. The footer is more lenient: 42
        // becomes "42", null or a missing field becomes empty, and outer white space, including a
        // line break, is trimmed.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("canUpdate");
        QTest::addColumn<bool>("footerEnabled");
        QTest::addColumn<QString>("footer");
        QTest::newRow("empty") << QByteArray("{}") << false << false << "";
        QTest::newRow("true flags")
            << QByteArray(R"({"can_update":true,"footer_enabled":true,"footer_text":"Hi"})")
            << true << true << "Hi";
        QTest::newRow("text and number flags")
            << QByteArray(R"({"can_update":"true","footer_enabled":1})") << false << false << "";
        QTest::newRow("null footer") << QByteArray(R"({"footer_text":null})") << false << false
                                     << "";
        QTest::newRow("numeric footer") << QByteArray(R"({"footer_text":42})") << false << false
                                        << "42";
        QTest::newRow("footer trimmed")
            << QByteArray(R"({"footer_text":"  Gracias por su visita \n"})") << false << false
            << "Gracias por su visita";
    }
    void receiptSettingsRead()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, canUpdate);
        QFETCH(bool, footerEnabled);
        QFETCH(QString, footer);
        const POSReceiptSettings settings =
            POSReceiptSettings::fromMap(QJsonDocument::fromJson(answer).object());
        QCOMPARE(settings.canUpdate, canUpdate);
        QCOMPARE(settings.footerEnabled, footerEnabled);
        QCOMPARE(settings.footerText, footer);
        // No row mentions this route, so each one checks that a missing flag reads as not ready.
        QVERIFY(!settings.refundReceiptRouteReady);
    }

    void receiptSettingsWrite()
    {
        SettingsCloud cloud;
        cloud.cloud.on("PUT", kSettingsPath, FakeReply::json(settingsAnswer(true, true)));
        int signedOut = 0;
        POSReceiptSettingsService service(5, cloud.client, [&signedOut] { ++signedOut; });
        // The result is read from the answer, which is where the refund route comes from; the
        // request says nothing about it.
        const POSReceiptSettings saved = test::await(service.save(true, "  Merci  "));
        QVERIFY(saved.refundReceiptRouteReady);
        // The same arguments again, to show that each save gets its own idempotency key. With a
        // shared key, the second save could be taken for a repeat of the first.
        test::await(service.save(true, "  Merci  "));
        test::await(service.save(false, "", true));

        const QList<RecordedRequest> puts = cloud.cloud.requests("PUT", kSettingsPath);
        QCOMPARE(puts.size(), 3);
        // The whole object is compared, so the route field must be absent here. It is sent only
        // when the third argument asks for it, as in the last save.
        QCOMPARE(puts[0].json(), (QJsonObject{{"footer_enabled", true}, {"footer_text", "Merci"}}));
        QVERIFY(puts[0].header("Idempotency-Key").startsWith("pos-receipt-settings-save-"));
        QVERIFY(puts[0].header("Idempotency-Key") != puts[1].header("Idempotency-Key"));
        QCOMPARE(puts[2].json().value("ensure_refund_receipt_route"), QJsonValue(true));
        QCOMPARE(signedOut, 0);
    }

    void receiptSettingsFailures_data()
    {
        QTest::addColumn<qint64>("restaurantId");
        QTest::addColumn<bool>("withClient");
        // Status 0 means the service has to refuse by itself, before anything is sent.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("signOuts");
        QTest::newRow("no restaurant") << qint64(0) << true << 0
                                       << "This terminal is not signed into a restaurant." << 0;
        QTest::newRow("no client") << qint64(5) << false << 0
                                   << "This terminal is not signed into a restaurant." << 0;
        // This row and the next get the same error code and text. Only the HTTP status differs,
        // and only 401 runs the sign-out callback.
        QTest::newRow("401") << qint64(5) << true << 401 << "Session ended" << 1;
        QTest::newRow("403") << qint64(5) << true << 403 << "Session ended" << 0;
    }
    void receiptSettingsFailures()
    {
        QFETCH(qint64, restaurantId);
        QFETCH(bool, withClient);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, signOuts);
        SettingsCloud cloud;
        if (status)
            cloud.cloud.on("GET", kSettingsPath,
                           FakeReply::error(status, "forbidden", "Session ended"));
        int signedOut = 0;
        POSReceiptSettingsService service(restaurantId, withClient ? cloud.client : nullptr,
                                          [&signedOut] { ++signedOut; });
        // Catches just the service's own failure type. Any other exception leaves the test
        // function and fails the test.
        try {
            test::await(service.load());
            QFAIL("the load succeeded");
        } catch (const POSReceiptSettingsFailure &failure) {
            QCOMPARE(failure.message(), message);
        }
        QCOMPARE(signedOut, signOuts);
        QCOMPARE(cloud.cloud.requests().size(), status ? 1 : 0);
    }

    // The Receipts pane.
    void receiptsPaneSignedOut()
    {
        // The reprint switch belongs to the device and not to the restaurant, so the stored false
        // is still loaded while the restaurant part reports its error.
        ReceiptsRig rig(0);
        rig.preferences->values.insert(kReprintKey, false);
        test::await(rig.pane->load());
        QVERIFY(!rig.pane->loading());
        QCOMPARE(rig.pane->error(),
                 "This terminal is not signed into a restaurant. Sign in and retry.");
        QVERIFY(!rig.pane->reprintEnabled());
        QVERIFY(!rig.pane->canSave());
        QVERIFY(rig.cloud.cloud.requests().isEmpty());
    }

    void receiptsPaneLoadFailureAndRetry()
    {
        ReceiptsRig rig;
        rig.cloud.cloud.on("GET", kSettingsPath, FakeReply::error(500, "boom", "Service down"));
        test::await(rig.pane->load());
        QCOMPARE(rig.pane->error(), "Service down");
        QVERIFY(!rig.pane->canSave());

        // Replaces the failing reply for the same path, so the retry gets the good one.
        rig.cloud.cloud.on("GET", kSettingsPath, FakeReply::json(settingsAnswer(true)));
        rig.pane->retry();
        // retry() returns nothing to await. It marks the pane as loading and clears the old error
        // before it returns, so both can be checked at once and the end is polled for.
        QVERIFY(rig.pane->loading());
        QVERIFY(rig.pane->error().isEmpty());
        QTRY_VERIFY(!rig.pane->loading());
        QVERIFY(rig.pane->canSave());
        QCOMPARE(rig.pane->footer()->text(), "Thanks");
        QVERIFY(rig.pane->showsRouteFix());
    }

    // A load failure that is not the service's own (an unreadable preference) still ends the
    // progress and shows its text.
    void receiptsPaneUnreadablePreference()
    {
        ReceiptsRig rig;
        rig.preferences->refuseReads = true;
        test::await(rig.pane->load());
        QVERIFY(!rig.pane->loading());
        QCOMPARE(rig.pane->error(), "The settings file cannot be read.");
    }

    void receiptsPaneCashierSavesOnlyTheReprintSwitch()
    {
        ReceiptsRig rig;
        rig.load(settingsAnswer(false));
        QVERIFY(!rig.pane->showsRouteFix());
        QVERIFY(!rig.pane->footerFieldEnabled());
        // Ignored without the right to edit, so the footer stays on as the service reported it.
        rig.pane->setFooterEnabled(false);
        QVERIFY(rig.pane->footerEnabled());
        rig.pane->setReprintEnabled(false);
        test::await(rig.pane->save());
        // A cashier's save sends nothing to the cloud. It stores the device preference alone and
        // says so in its own message.
        QVERIFY(rig.cloud.cloud.requests().isEmpty());
        QCOMPARE(rig.preferences->values.value(kReprintKey), QVariant(false));
        QCOMPARE(rig.said, QStringList{"This terminal reprint preference was saved"});
        QVERIFY(!rig.pane->saving());
    }

    void receiptsPaneManagerSaves()
    {
        ReceiptsRig rig;
        rig.load(settingsAnswer(true, true));
        QVERIFY(!rig.pane->showsRouteFix());
        rig.pane->setFooterEnabled(false);
        rig.pane->footer()->setText("  Vuelva pronto ");
        rig.pane->setReprintEnabled(false);
        QVERIFY(!rig.pane->footerFieldEnabled());
        // The answer deliberately says the footer is on although the pane sends it off. That is
        // how the last check can tell that the pane takes over the answer rather than its own
        // values.
        rig.cloud.cloud.on("PUT", kSettingsPath,
                           FakeReply::json(settingsAnswer(true, true, "Vuelva pronto")));
        test::await(rig.pane->save());
        const QList<RecordedRequest> puts = rig.cloud.cloud.requests("PUT", kSettingsPath);
        QCOMPARE(puts.size(), 1);
        // The note of a switched-off footer is kept and sent.
        QCOMPARE(puts[0].json(),
                 (QJsonObject{{"footer_enabled", false}, {"footer_text", "Vuelva pronto"}}));
        QCOMPARE(rig.preferences->values.value(kReprintKey), QVariant(false));
        QCOMPARE(rig.said, QStringList{"Restaurant receipt settings saved"});
        QVERIFY(rig.pane->footerEnabled()); // as the service answered
    }

    void receiptsPaneFailedWriteKeepsThePreference()
    {
        ReceiptsRig rig;
        rig.load(settingsAnswer(true));
        // Seeded after the load, so that the store and the screen disagree. If the failed save had
        // written the switch, this true would have become false.
        rig.preferences->values.insert(kReprintKey, true);
        rig.pane->setReprintEnabled(false);
        rig.pane->footer()->setText("Edited");
        rig.cloud.cloud.on("PUT", kSettingsPath, FakeReply::error(422, "invalid", "Too long"));
        test::await(rig.pane->save());
        QCOMPARE(rig.preferences->values.value(kReprintKey), QVariant(true));
        QCOMPARE(rig.said, QStringList{"Too long"});
        QVERIFY(!rig.pane->saving());
        // The edits stay on screen after a failure, so the user can correct them and save again.
        QCOMPARE(rig.pane->footer()->text(), "Edited");
        QVERIFY(!rig.pane->reprintEnabled());
    }

    void receiptsPaneRouteFixSendsTheEditedFooter()
    {
        ReceiptsRig rig;
        rig.load(settingsAnswer(true, false));
        QVERIFY(rig.pane->showsRouteFix());
        rig.pane->footer()->setText("Typed, not saved");
        // Differs from the screen in two places the fix must leave alone: another footer text and
        // a production route that is no longer ready.
        QJsonObject fixed = settingsAnswer(true, true, "Other");
        fixed.insert("production_route_ready", false);
        rig.cloud.cloud.on("PUT", kSettingsPath, FakeReply::json(fixed));
        test::await(rig.pane->enableRefundReceiptRoute());
        const QList<RecordedRequest> puts = rig.cloud.cloud.requests("PUT", kSettingsPath);
        QCOMPARE(puts.size(), 1);
        // The footer goes out as typed, not as last loaded ("Thanks"), along with the request for
        // the route.
        QCOMPARE(puts[0].json(), (QJsonObject{{"footer_enabled", true},
                                              {"footer_text", "Typed, not saved"},
                                              {"ensure_refund_receipt_route", true}}));
        QVERIFY(rig.pane->refundReceiptRouteReady());
        QVERIFY(!rig.pane->showsRouteFix());
        // Only the three routes the fix touches change on screen.
        QVERIFY(rig.pane->productionRouteReady());
        QCOMPARE(rig.pane->footer()->text(), "Typed, not saved");
        QCOMPARE(rig.said.size(), 1);
        QVERIFY(rig.said[0].startsWith("Refund receipts now use"));

        // Cleared so that the failure's message is compared on its own.
        rig.said.clear();
        rig.cloud.cloud.on("PUT", kSettingsPath, FakeReply::error(403, "forbidden", "No access"));
        test::await(rig.pane->enableRefundReceiptRoute());
        QCOMPARE(rig.said, QStringList{"No access"});
        QVERIFY(!rig.pane->saving());
    }

    // Once the dialog is closed an answer changes nothing and says nothing.
    void receiptsPaneClosedMeanwhile()
    {
        ReceiptsRig rig;
        rig.cloud.cloud.on("GET", kSettingsPath, FakeReply::json(settingsAnswer(true)));
        // Left pending so that the dialog can close between the request and its answer.
        auto loading = rig.pane->load();
        rig.shown = false;
        test::await(std::move(loading));
        // Still loading because the answer was dropped whole: not even the progress flag is
        // touched once the dialog is gone.
        QVERIFY(rig.pane->loading());
        QVERIFY(rig.pane->footer()->text().isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc code has to be included after it.
QTEST_MAIN(TestSettingsLogic)
#include "tst_settings_logic.moc"
