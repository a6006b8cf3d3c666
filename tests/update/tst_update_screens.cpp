// The update prompt host in the real root application (offers, the menu channel, leaving the
// dialog) and the Updates pane on screen, over a scripted gateway on the Android path.

#include "core/pos_async.h"
#include "features/cashier/application/cashier_controller.h"
#include "update_app_harness.h"
#include "support/settled.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Each test builds its own scripted scope, and all but the dialog text test put the whole
// application on top of it. The gateway's manifest decides what the check at start finds. The
// tests then act through clicks, keys, channel calls or states set on the controller, and read the
// outcome from the open dialogs, the controller's phase and the gateway's recorded calls. Effects
// that come later are polled with the QTRY macros, while a dialog that must not change is checked
// after the spawned tasks have settled.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;
using Phase = POSUpdatePhase;

// Qt Test runs the private slots in order, initTestCase once before the others, and runs
// leavingTheDialog once for each row of its _data slot.
class TestUpdateScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode moves the standard paths to separate locations, so a run leaves the user's own
        // settings alone.
        QStandardPaths::setTestModeEnabled(true);
        PosApplication::prepareProcess();
    }

    void offersEachVersionOnce()
    {
        UpdateApp a(androidManifest("2.4.0", 240));
        QVERIFY(a.window());
        QTRY_COMPARE(a.dialogs().size(), 1);
        QCOMPARE(a.host()->lastPromptedVersion(), QString("2.4.0"));
        QVERIFY(a.click("pos-dialog-close"));
        QTRY_COMPARE(a.dialogs().size(), 0);

        // Still 2.4.0 on offer after a change: not offered again.
        const int running = posSpawnedTasksInFlight();
        // Leaving the available phase and coming back gives the host a fresh change to react to,
        // with the version unchanged.
        a.controller().setState(a.controller().state().copyWith({.phase = Phase::downloading}));
        a.controller().setState(a.controller().state().copyWith({.phase = Phase::available}));
        // Zero dialogs would also be true before the host had reacted, so the count is compared
        // only after the tasks started since the baseline have settled.
        QVERIFY(settled(running));
        QCOMPARE(a.dialogs().size(), 0);

        // The manifest has to be replaced before the check, which reads it from the gateway.
        a.updates.gateway->manifest = androidManifest("2.5.0", 250);
        await(a.controller().checkForUpdates(false));
        QTRY_COMPARE(a.dialogs().size(), 1);
        QCOMPARE(a.host()->lastPromptedVersion(), QString("2.5.0"));
        QVERIFY2(a.warnings.warnings().isEmpty(), qPrintable(a.warnings.warnings().join('\n')));
    }

    void remindLaterClosesTheDialog()
    {
        UpdateApp a(androidManifest("2.4.0", 240, false, 0, "Faster receipts"));
        QTRY_COMPARE(a.dialogs().size(), 1);
        QVERIFY(a.shows("pos-update-notes"));
        QTRY_VERIFY(a.shows("pos-update-remind-later"));
        QVERIFY(a.click("pos-update-remind-later"));
        QTRY_COMPARE(a.dialogs().size(), 0);
        QCOMPARE(a.controller().state().phase, Phase::idle);
        // The button does more than close the dialog: the version put off is also stored in the
        // preferences, under the controller's own key.
        QCOMPARE(a.updates.prefs->values.value(PosUpdateController::dismissedVersionKey).toString(),
                 QString("2.4.0"));
    }

    void leavingTheDialog_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<POSUpdatePhase>("phase");
        // The outside tap is tried only where Escape leaves the dialog open. In the "optional,
        // downloading" row Escape does nothing and the tap then closes it; in the "optional" row
        // Escape has already closed it.
        QTest::addColumn<bool>("escapeCloses");
        QTest::addColumn<bool>("outsideTapCloses");
        QTest::newRow("optional") << false << Phase::available << true << true;
        QTest::newRow("optional, downloading") << false << Phase::downloading << false << true;
        QTest::newRow("optional, verifying") << false << Phase::verifying << false << true;
        QTest::newRow("optional, failed") << false << Phase::failed << true << true;
        QTest::newRow("required") << true << Phase::available << false << false;
        QTest::newRow("required, failed") << true << Phase::failed << false << false;
    }

    void leavingTheDialog()
    {
        QFETCH(bool, required);
        QFETCH(POSUpdatePhase, phase);
        QFETCH(bool, escapeCloses);
        QFETCH(bool, outsideTapCloses);

        UpdateApp a(androidManifest("2.4.0", 240, required));
        QTRY_COMPARE(a.dialogs().size(), 1);
        // The phase is set only once the dialog is open, and directly, so no real download or
        // failure is needed.
        a.controller().setState(a.controller().state().copyWith({.phase = phase}));
        const int running = posSpawnedTasksInFlight();
        a.key(Qt::Key_Escape);
        QVERIFY(settled(running));
        QCOMPARE(a.dialogs().isEmpty(), escapeCloses);
        if (!escapeCloses) {
            // A point 4 pixels in from the window's top left corner lies outside the dialog.
            a.clickAt(QPointF(4, 4));
            QVERIFY(settled(running));
            QCOMPARE(a.dialogs().isEmpty(), outsideTapCloses);
        }
        // The header's close button always closes it.
        if (!a.dialogs().isEmpty()) {
            QVERIFY(a.click("pos-dialog-close"));
            QTRY_COMPARE(a.dialogs().size(), 0);
        }
    }

    void menuRequestUpdatesAtOnce()
    {
        UpdateApp a(androidManifest("1.4.2", 57)); // nothing newer at start
        QTRY_COMPARE(a.controller().state().phase, Phase::upToDate);

        // The newer version appears only after the check at start has found nothing, so no dialog
        // has been opened by the time the menu asks.
        a.updates.gateway->manifest = androidManifest("2.4.0", 240);
        Gate gate;
        a.updates.gateway->downloadGate = &gate;
        bool firstDone = false;
        // The pointers are passed as parameters, which the coroutine keeps in its own frame.
        // Captures would live in the temporary lambda, which is gone once the coroutine suspends.
        posSpawn([](UpdateApp *a, bool *done) -> QCoro::Task<> {
            auto call = a->updates.scope.read(posUpdateMenuChannelProvider)
                            .invokeMethod(QStringLiteral("requestUpdateCheck"));
            co_await std::move(call);
            *done = true;
        }(&a, &firstDone));
        // The closed gate holds the download here, which keeps the first request in progress for
        // the checks below.
        QTRY_COMPARE(a.controller().state().phase, Phase::downloading);
        QVERIFY(a.host()->handlingMenuRequest());

        // A second request while the first runs returns at once and changes nothing.
        const QStringList before = a.updates.gateway->calls;
        QCOMPARE(a.menuCall("requestUpdateCheck"), QVariant());
        QCOMPARE(a.menuCall("somethingElse"), QVariant());
        QCOMPARE(a.updates.gateway->calls, before);

        gate.open();
        // The flag is set only when the channel call has completed, so the reply comes after the
        // installer phase is reached. The wait also keeps the locals alive while the coroutine
        // points at them.
        QTRY_VERIFY(firstDone);
        QCOMPARE(a.controller().state().phase, Phase::openingInstaller);
        QVERIFY(!a.host()->handlingMenuRequest());
        // A menu request installs without the dialog.
        QCOMPARE(a.dialogs().size(), 0);
    }

    void menuRequestWhileTheDialogIsOpen()
    {
        UpdateApp a(androidManifest("2.4.0", 240));
        QTRY_COMPARE(a.dialogs().size(), 1);
        a.menuCall("requestUpdateCheck");
        // One fetch comes from the check at start and one from the menu request, which checks
        // again even with an offer on screen.
        QCOMPARE(a.updates.gateway->count("fetchManifestJson"), 2);
        QCOMPARE(a.updates.gateway->count("downloadArtifact"), 1);
        QCOMPARE(a.controller().state().phase, Phase::openingInstaller);
        QCOMPARE(a.dialogs().size(), 1);
    }

    void channelHasNoHandlerOnceTheHostIsGone()
    {
        auto a = std::make_unique<UpdateApp>(androidManifest("1.4.2", 57));
        QVERIFY(a->updates.scope.read(posUpdateMenuChannelProvider).hasHandler());
        // Only the application is destroyed; the scope and its channel live on in the harness, so
        // the channel can still be asked.
        a->app.reset();
        QVERIFY(!a->updates.scope.read(posUpdateMenuChannelProvider).hasHandler());
        QVERIFY_THROWS_EXCEPTION(POSPlatformChannelException, a->menuCall("requestUpdateCheck"));
    }

    void dialogTexts()
    {
        UpdateScope u("windows");
        auto &c = u.controller();
        POSUpdateDialogState dialog;
        dialog.setController(&c);
        QCOMPARE(dialog.currentVersionValue(), QString("Unknown"));
        // The offer is set by hand, without a gateway check. It stays the same when the language
        // changes, so the second set of texts differs through the language alone.
        PosUpdateState offer;
        offer.phase = Phase::available;
        offer.required = true;
        offer.latestVersion = "2.4.0";
        c.setState(offer);
        QCOMPARE(dialog.title(), QString("POS update required"));
        QCOMPARE(dialog.headerIcon(), QString("warning"));
        dialog.setLangCode("zh-CN");
        QCOMPARE(dialog.currentVersionValue(), QString("未知"));
        QCOMPARE(dialog.title(), QString("需要更新收银台"));
    }

    void updatesPaneOnScreen()
    {
        UpdateApp a(androidManifest("1.4.2", 57));
        // The status is compared as English text, so the language is fixed first.
        await(a.updates.scope.read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
        // Waiting for the check at start makes its fetch the first, so the count of 2 below proves
        // that the button started another.
        QTRY_COMPARE(a.controller().state().phase, Phase::upToDate);
        QQmlComponent component(&a.app->engine());
        component.setData("import QtQuick\nimport Quorvale.Pos\n"
                          "UpdateSettingsPane { width: 760; height: 600 }",
                          QUrl(QStringLiteral("qrc:/tst_update_screens/Pane.qml")));
        std::unique_ptr<QObject> pane(component.create());
        QVERIFY2(pane, qPrintable(component.errorString()));
        // A created item has no visual parent; until it is placed in the window it is neither
        // drawn nor clickable.
        qobject_cast<QQuickItem *>(pane.get())->setParentItem(a.window()->contentItem());
        // The pane joins version and build number: 1.4.2 and 57 give 1.4.2.57.
        QTRY_COMPARE(a.item("update-settings-current-version-value")->property("text").toString(),
                     QString("1.4.2.57"));
        QCOMPARE(a.item("update-settings-status-value")->property("text").toString(),
                 QString("Up to date"));
        QTRY_VERIFY(a.shows("pos-update-primary-action"));
        QVERIFY(a.click("pos-update-primary-action"));
        QTRY_COMPARE(a.updates.gateway->count("fetchManifestJson"), 2);
        QVERIFY2(a.warnings.warnings().isEmpty(), qPrintable(a.warnings.warnings().join('\n')));
    }
};

QTEST_MAIN(TestUpdateScreens)
#include "tst_update_screens.moc"
