// The update controller over a scripted gateway (Android and macOS paths, with an injected
// platform key), the real gateway for this platform, and the update controls' rules.

#include "core/pos_async.h"
#include "features/update/application/pos_update_install_guard.h"
#include "features/update/presentation/pos_update_controls_state.h"
#include "features/update/presentation/pos_update_texts.h"
#include "features/update/presentation/update_settings_pane_state.h"
#include "scripted_update_gateway.h"
#include "support/fake_update_server.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;
using Phase = POSUpdatePhase;
using Failure = POSUpdateFailureCode;

// Drives the update controller from check to installer and compares the state it publishes with
// what a scripted gateway was asked to do. A typical test builds an UpdateScope, lets the
// automatic first check end through checked(), changes a script field, awaits a controller method,
// then reads phase, error code and call counts. Those counts include the first check's own calls.
// The later tests put hand-made states in front of the controls and the settings pane, which turn
// a state into labels and visibility. The two metatypes let phases and failure codes be columns of
// data-driven tests.
Q_DECLARE_METATYPE(POSUpdatePhase)
Q_DECLARE_METATYPE(POSUpdateFailureCode)

namespace {

// The controller once its automatic first check has ended.
ScriptedUpdateController &checked(UpdateScope &u)
{
    ScriptedUpdateController &c = u.controller();
    (void)QTest::qWaitFor([&] {
        // Both conditions are needed. A new controller is not in the checking phase yet, so
        // testing the phase alone would return before the check began; the call count shows that
        // it did begin. The wait's result is dropped: after a time-out the caller gets the
        // controller as it stands and its own comparison fails.
        return u.gateway->count("currentVersion") > 0 && c.state().phase != Phase::checking;
    });
    return c;
}

// The guard answers from `answer`, asked anew each time; a throwing `answer` is a broken check.
void scriptGuard(Scope &scope, std::function<POSUpdateInstallReadiness()> answer)
{
    // The lambda holds its own copy of `answer`, since it is called long after scriptGuard has
    // returned. What `answer` itself captured by reference, such as the `busy` flag in
    // installGuard, must live as long as the guard can be asked.
    scope.override(posUpdateInstallGuardProvider, [answer](Scope &) {
        // The inner lambda is a coroutine, so an exception from `answer` is kept in the task and
        // comes out where the controller awaits the guard, as a failure of the check itself would.
        return std::make_unique<CallbackPOSUpdateInstallGuard>(
            [answer]() -> QCoro::Task<POSUpdateInstallReadiness> { co_return answer(); });
    });
}

// Preferences whose write of the installed build's name waits on `gate`.
struct HeldNameStore : InMemoryPreferencesStore {
    // Not owned, and used without a null check: it has to be set before the installed name is
    // first written.
    Gate *gate = nullptr;
    // Set just before the write suspends and not cleared again, so a test can wait for the moment
    // the controller is held inside it.
    bool waiting = false;
    // Key and value are taken by value because the coroutine still needs them after the gate
    // opens, when the caller's own strings may be gone.
    QCoro::Task<> setString(QString key, QString value) override
    {
        // Writes of other keys go straight through, so a check runs undisturbed up to the
        // installed name.
        if (key == QLatin1String(PosUpdateController::installedDisplayVersionKey)) {
            waiting = true;
            co_await gate->wait();
        }
        // For the held key this runs after the gate opens, even if the controller that asked for
        // the write has been disposed of by then.
        values.insert(key, value);
    }
};

// The counterpart, an answer that lets the installation go on, is {true, Reason::none}.
POSUpdateInstallReadiness refused(POSUpdateInstallBlockReason reason)
{
    return {false, reason};
}

} // namespace

// QtTest runs the private slots as tests and pairs a slot named x_data with x, which then runs
// once per row. A test builds its own scope, so stored preferences, overrides and call counts do
// not carry over to the next one.
class TestUpdateController : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests and points QStandardPaths at test locations, away from the user's
    // own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void thisPlatformChecksWithoutTheNetwork()
    {
        // The real gateway, pointed at a loopback server that must hear nothing.
        FakeUpdateServer server;
        QVERIFY(server.listen());
        Scope scope;
        // The overrides must be in place before the controller is read below, because that read
        // builds it and sets off the first check with whatever providers it finds.
        scope.override(posPreferencesStoreProvider,
                       [](Scope &) { return std::make_unique<InMemoryPreferencesStore>(); });
        scope.override(posUpdateServersProvider,
                       [&](Scope &) { return std::make_unique<POSUpdateServers>(server.servers()); });
        PosUpdateController &controller = scope.read(posUpdateControllerProvider);
        // Ties this test to a Linux build: the key comes from the real gateway here, not from a
        // script.
        QCOMPARE(controller.platformKey(), QString("linux"));
        QTRY_COMPARE(controller.state().phase, Phase::upToDate);
        QCOMPARE(controller.state().currentVersion, QString("1.0.0"));
        await(controller.checkForUpdates(true));
        QCOMPARE(controller.state().phase, Phase::upToDate);
        await(controller.downloadAndInstall()); // nothing to install
        QCOMPARE(controller.state().phase, Phase::upToDate);
        // Looked at last, so it covers the automatic check, the manual one and the attempt to
        // install.
        QVERIFY(server.requests().isEmpty());
    }

    void platformsWithoutUpdates_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("windows") << "windows";
        QTest::newRow("ios") << "ios";
        QTest::newRow("web") << "";
    }

    void platformsWithoutUpdates()
    {
        QFETCH(QString, key);
        UpdateScope u(key);
        auto &c = checked(u);
        QCOMPARE(c.state().phase, Phase::upToDate);
        QCOMPARE(c.state().currentVersion, QString("1.4.2.57"));
        // The platform key alone settles the answer: the check ends as up to date without asking
        // for a manifest.
        QCOMPARE(u.gateway->count("fetchManifestJson"), 0);
    }

    void judgement_data()
    {
        QTest::addColumn<QString>("dismissed");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("required");
        // Values for this column are written as 0LL or 58LL because QtTest compares a value's type
        // with the column's; a plain 0 is an int and would be rejected at run time.
        QTest::addColumn<qint64>("minSupported");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<POSUpdatePhase>("phase");
        QTest::addColumn<bool>("mandatory");

        QTest::newRow("newer") << "" << false << false << 0LL << "1.5.0" << Phase::available << false;
        // The running build is 57. The name's suffix makes the offered build 57 as well, and an
        // equal build is no update, even for a manual check.
        QTest::newRow("same build") << "" << true << false << 0LL << "1.4.2+57" << Phase::upToDate << false;
        // Build 40 is below 57, so nothing is offered, yet `required` is still taken over from the
        // manifest. A reader of the state has to look at the phase before acting on that flag.
        QTest::newRow("older") << "" << true << true << 0LL << "1.3.0+40" << Phase::upToDate << true;
        // This row and the next differ only in `manual`: a postponed version stays hidden from an
        // automatic check and shows up again when the user asks.
        QTest::newRow("postponed, automatic") << "1.5.0" << false << false << 0LL << "1.5.0" << Phase::upToDate << false;
        QTest::newRow("postponed, manual") << "1.5.0" << true << false << 0LL << "1.5.0" << Phase::available << false;
        QTest::newRow("postponed, now required") << "1.5.0" << false << true << 0LL << "1.5.0" << Phase::available << true;
        // A minimum of 58 is above the running 57, which makes the update mandatory and overrides
        // the postponement. The next row has a minimum of 57, which the running build still meets,
        // so the postponement holds.
        QTest::newRow("postponed, minimum raised") << "1.5.0" << false << false << 58LL << "1.5.0" << Phase::available << true;
        QTest::newRow("minimum at the running build") << "1.5.0" << false << false << 57LL << "1.5.0" << Phase::upToDate << false;
        // A postponement counts for the exact version it was stored for; "1.4.9" does not hide
        // "1.5.0".
        QTest::newRow("other version postponed") << "1.4.9" << false << false << 0LL << "1.5.0" << Phase::available << false;
    }

    void judgement()
    {
        QFETCH(QString, dismissed);
        QFETCH(bool, manual);
        QFETCH(bool, required);
        QFETCH(qint64, minSupported);
        QFETCH(QString, latest);
        QFETCH(POSUpdatePhase, phase);
        QFETCH(bool, mandatory);

        UpdateScope u;
        // The offered build is taken from the name when it carries one, so "1.3.0+40" offers 40.
        // When the parse yields 0 the build is 60, above the running 57.
        u.gateway->manifest = androidManifest(latest, parsePOSBuildNumber(latest) ? parsePOSBuildNumber(latest) : 60,
                                              required, minSupported, "Faster printing");
        // Stored before checked() builds the controller, so that the automatic check sees the
        // postponement too. For rows without one the key stays absent.
        if (!dismissed.isEmpty())
            u.prefs->values.insert(PosUpdateController::dismissedVersionKey, dismissed);
        auto &c = checked(u);
        // checked() has already let an automatic check pass; the state compared below comes from
        // this second one, which uses the row's `manual`.
        await(c.checkForUpdates(manual));
        QVERIFY2(c.state().phase == phase, qPrintable(posUpdatePhaseName(c.state().phase) + ' '
                                                      + c.state().error()));
        QCOMPARE(c.state().required, mandatory);
        QCOMPARE(c.state().latestVersion, latest);
        QCOMPARE(c.state().notes, QString("Faster printing"));
        // The package is kept in the state even when the phase says up to date.
        QVERIFY(c.state().artifact.has_value());
    }

    void installedNameIsRememberedForItsBuild()
    {
        UpdateScope u;
        // The manifest describes the very build that is running, which is how the controller
        // learns that build's proper name.
        u.gateway->manifest = androidManifest("1.4.2", 57);
        auto &c = checked(u);
        QCOMPARE(c.state().phase, Phase::upToDate);
        QCOMPARE(c.state().currentVersion, QString("1.4.2.57")); // this check still shows its own
        QCOMPARE(u.prefs->values.value(PosUpdateController::installedDisplayVersionKey).toString(), QString("1.4.2"));
        // The build is stored next to the name so that a later check can tell whether the name
        // still belongs to the running build.
        QCOMPARE(u.prefs->values.value(PosUpdateController::installedDisplayBuildKey).toString(), QString("57"));
        await(c.checkForUpdates(false));
        QCOMPARE(c.state().currentVersion, QString("1.4.2"));
        // Another running build does not take that name.
        u.gateway->version = {"1.4.3", "61"};
        await(c.checkForUpdates(false));
        // The stored pair is for build 57 while 61 is running now, so the display falls back to
        // name and build joined by a dot.
        QCOMPARE(c.state().currentVersion, QString("1.4.3.61"));
    }

    // A session change disposes the controller while it writes down the name of the build it
    // runs; the check that resumes afterwards writes nothing more and touches nothing of it.
    void goneWhileRememberingTheInstalledName()
    {
        UpdateScope u;
        u.gateway->manifest = androidManifest("1.4.2", 57);
        Gate written;
        auto store = std::make_unique<HeldNameStore>();
        // Ownership moves on to the scope below; this pointer stays usable because the test
        // invalidates the controller and not the store.
        HeldNameStore *held = store.get();
        held->gate = &written;
        // A provider's factory has to be copyable, which a lambda holding a unique_ptr is not,
        // hence the shared_ptr around it. The store can be handed out once; a second call of the
        // factory would return null.
        auto owned = std::make_shared<std::unique_ptr<HeldNameStore>>(std::move(store));
        u.scope.override(posPreferencesStoreProvider,
                         [owned](Scope &) -> std::unique_ptr<POSPreferencesStore> {
                             return std::move(*owned);
                         });
        u.scope.read(posPreferencesStoreProvider);
        // Counted before the controller exists, so that settled(running) below waits for the tasks
        // this controller starts and not for older ones.
        const int running = posSpawnedTasksInFlight();
        u.controller();
        // Disposing earlier would miss the case: the check has to be suspended inside the write of
        // the name when its controller goes away.
        QTRY_VERIFY(held->waiting);
        u.scope.invalidate(posUpdateControllerProvider);
        written.open();
        QVERIFY(settled(running));
        // The build is written after the name, so its absence shows that the resumed check stopped
        // right after the write it was held in.
        QVERIFY(!held->values.contains(PosUpdateController::installedDisplayBuildKey));
    }

    void checkFailures()
    {
        UpdateScope u;
        u.gateway->manifestUnreachable = true;
        auto &c = checked(u);
        QCOMPARE(c.state().phase, Phase::failed);
        QCOMPARE(c.state().errorCode, Failure::checkFailed);
        QCOMPARE(c.state().currentVersion, QString()); // read before the failure, kept from before
        // Without details, error() returns the name of the failure code; the refused manifest
        // further down has details and shows those instead.
        QCOMPARE(c.state().error(), QString("checkFailed"));

        u.gateway->manifestUnreachable = false;
        // QJsonObject is a value type and toObject() returns a copy. The changed URL therefore has
        // to be put back level by level: android into platforms, platforms into the manifest.
        QJsonObject untrusted = androidManifest("1.5.0", 60);
        QJsonObject platforms = untrusted["platforms"].toObject();
        QJsonObject android = platforms["android"].toObject();
        android["download_url"] = "https://elsewhere.example/pos/a-60.apk";
        platforms["android"] = android;
        untrusted["platforms"] = platforms;
        u.gateway->manifest = untrusted;
        await(c.checkForUpdates(true));
        QCOMPARE(c.state().errorCode, Failure::invalidManifest);
        QCOMPARE(c.state().error(), QString("Untrusted update URL"));
        // A refused manifest leaves no package behind that a later install could pick up.
        QVERIFY(!c.state().artifact);
    }

    void androidDownloadAndInstall()
    {
        UpdateScope u;
        auto &c = checked(u);
        QList<PosUpdateState> seen;
        // Phases such as verifying are over before downloadAndInstall() returns, so they are
        // recorded as they are published.
        connect(&c, &PosUpdateController::stateChanged, this, [&] { seen.append(c.state()); });
        await(c.downloadAndInstall());
        QCOMPARE(c.state().phase, Phase::openingInstaller);
        QCOMPARE(c.state().downloadedArtifact->path, QString("/updates/pos-60.apk"));
        // The first two calls belong to the automatic check, the version and the manifest. The
        // order of the rest matters: permission is asked for after the download and before the
        // installer.
        QCOMPARE(u.gateway->calls.mid(2), (QStringList{"downloadArtifact", "canRequestPackageInstalls",
                                                       "installAndroidArtifact"}));
        // The first state published already has the full size from the manifest, before a byte has
        // arrived.
        QCOMPARE(seen.first().phase, Phase::downloading);
        QCOMPARE(seen.first().totalBytes, 12 * 1048576);
        QVERIFY(std::any_of(seen.begin(), seen.end(), [](const PosUpdateState &s) {
            return s.phase == Phase::verifying && s.receivedBytes == s.totalBytes;
        }));
        // Back in front with the installer done: the offer stands again.
        await(c.resumeInstallation());
        QCOMPARE(c.state().phase, Phase::available);
    }

    void downloadFailures_data()
    {
        // Separates a transfer that breaks off from one that arrives whole and is then rejected;
        // the controller reports them with different codes.
        QTest::addColumn<bool>("afterLastByte");
        QTest::addColumn<POSUpdateFailureCode>("failure");
        QTest::newRow("connection drops") << false << Failure::downloadFailed;
        QTest::newRow("checksum mismatch") << true << Failure::verificationFailed;
    }

    void downloadFailures()
    {
        QFETCH(bool, afterLastByte);
        QFETCH(POSUpdateFailureCode, failure);
        UpdateScope u;
        auto &c = checked(u);
        if (afterLastByte) {
            u.gateway->failAfterLastByte = true;
        } else {
            u.gateway->download = [](POSUpdateArtifact a, POSUpdateGateway::Progress p)
                -> QCoro::Task<POSDownloadedArtifact> {
                // Reports a third of the package, 4 of 12 MiB, so the failure strikes in the
                // middle of the transfer.
                p({a.sizeBytes / 3, a.sizeBytes, false});
                throw POSUpdateHttpError(POSUpdateHttpError::Kind::network, "reset");
                // Not reached, but it makes the lambda a coroutine. Without it the exception would
                // leave the call itself instead of being stored in the task and thrown at the
                // await.
                co_return POSDownloadedArtifact{};
            };
        }
        await(c.downloadAndInstall());
        QCOMPARE(c.state().phase, Phase::failed);
        QCOMPARE(c.state().errorCode, failure);
        QCOMPARE(c.state().errorDetails, QString());
        QVERIFY(!c.state().downloadedArtifact);
    }

    void cancelDropsTheOldDownload()
    {
        UpdateScope u;
        auto &c = checked(u);
        Gate gate;
        u.gateway->downloadGate = &gate;
        // Spawned rather than awaited: the download stops at the gate, which this same function
        // opens further down, so awaiting it here would not end.
        posSpawn(c.downloadAndInstall());
        QTRY_COMPARE(c.state().receivedBytes, 6 * 1048576);
        const int generation = c.generation();
        await(c.cancelDownload());
        // The generation is what sets the cancelled download apart from the current one; a cancel
        // moves it on by one.
        QCOMPARE(c.generation(), generation + 1);
        QCOMPARE(c.state().phase, Phase::available);
        QCOMPARE(c.state().receivedBytes, 0);
        // The received bytes go back to 0 while the total stays, since the offer still stands with
        // its known size.
        QCOMPARE(c.state().totalBytes, 12 * 1048576);
        QCOMPARE(u.gateway->count("cancelDownload"), 1);
        // The old download's last report and result arrive and change nothing.
        gate.open();
        QVERIFY(settled());
        QCOMPARE(c.state().phase, Phase::available);
        QCOMPARE(c.state().receivedBytes, 0);
        QVERIFY(!c.state().downloadedArtifact);
        // The old download did finish, yet the step that follows a download was not taken for it.
        QCOMPARE(u.gateway->count("canRequestPackageInstalls"), 0);

        u.gateway->downloadGate = nullptr;
        await(c.downloadAndInstall());
        QCOMPARE(u.gateway->count("downloadArtifact"), 2);
        QCOMPARE(c.state().phase, Phase::openingInstaller);
    }

    void installPermission()
    {
        UpdateScope u;
        auto &c = checked(u);
        u.gateway->canInstall = false;
        await(c.downloadAndInstall());
        QCOMPARE(c.state().phase, Phase::waitingForInstallPermission);
        // The page is opened once by the install itself; the counts below tell a silent second
        // look at the permission from another visit to the page.
        QCOMPARE(u.gateway->count("openInstallPermissionSettings"), 1);

        // Back in front, still not allowed: checked again, the page not opened again.
        await(c.resumeInstallation());
        QCOMPARE(c.state().phase, Phase::waitingForInstallPermission);
        QCOMPARE(u.gateway->count("canRequestPackageInstalls"), 2);
        QCOMPARE(u.gateway->count("openInstallPermissionSettings"), 1);

        // "Continue install" asks again; a page that does not open is a refusal.
        u.gateway->settingsOpened = false;
        POSUpdateControlsState controls;
        controls.setController(&c);
        QCOMPARE(controls.primaryLabel(), QString("Continue install"));
        controls.pressPrimary();
        // pressPrimary() does not hand back a task to await, so the outcome is polled for.
        QTRY_COMPARE(c.state().phase, Phase::failed);
        QCOMPARE(c.state().errorCode, Failure::installPermissionDenied);
        QCOMPARE(u.gateway->count("openInstallPermissionSettings"), 2);

        // Allowed now: the installer opens.
        u.gateway->canInstall = true;
        // Puts the controller back to waiting after the refusal. Only the phase is replaced, so
        // the package downloaded earlier is still there to resume with.
        c.setState(c.state().copyWith({.phase = Phase::waitingForInstallPermission}));
        await(c.resumeInstallation());
        QCOMPARE(c.state().phase, Phase::openingInstaller);
        QCOMPARE(u.gateway->count("installAndroidArtifact"), 1);
    }

    void newCheckForgetsTheWaitingPackage()
    {
        UpdateScope u;
        auto &c = checked(u);
        u.gateway->canInstall = false;
        await(c.downloadAndInstall());
        QCOMPARE(c.state().phase, Phase::waitingForInstallPermission);
        await(c.checkForUpdates(false));
        QCOMPARE(c.state().phase, Phase::available);
        QVERIFY(!c.state().downloadedArtifact);
        await(c.resumeInstallation(true));
        // The one request dates from the download. With the package forgotten, resuming does not
        // get as far as asking for permission.
        QCOMPARE(u.gateway->count("canRequestPackageInstalls"), 1);
    }

    void installerAnswers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<POSUpdateFailureCode>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("signature") << "SIGNATURE_MISMATCH" << false << Failure::incompatiblePackage << "Signed by someone else";
        QTest::newRow("package name") << "PACKAGE_NAME_MISMATCH" << false << Failure::incompatiblePackage << "Signed by someone else";
        QTest::newRow("version") << "VERSION_MISMATCH" << false << Failure::incompatiblePackage << "Signed by someone else";
        QTest::newRow("incompatible") << "INCOMPATIBLE_PACKAGE" << false << Failure::incompatiblePackage << "Signed by someone else";
        QTest::newRow("permission") << "INSTALL_PERMISSION_DENIED" << false << Failure::installPermissionDenied << "Signed by someone else";
        // A code the controller does not know falls back to installerUnavailable but keeps the
        // installer's message.
        QTest::newRow("other code") << "BUSY" << false << Failure::installerUnavailable << "Signed by someone else";
        QTest::newRow("no handler") << "" << true << Failure::installerUnavailable << "installerUnavailable";
    }

    void installerAnswers()
    {
        QFETCH(QString, code);
        QFETCH(bool, throws);
        QFETCH(POSUpdateFailureCode, failure);
        QFETCH(QString, error);
        UpdateScope u;
        auto &c = checked(u);
        u.gateway->installResult = {false, code, "Signed by someone else"};
        // When this is set the scripted result does not count: the last row expects the code's
        // name and not the message set above.
        u.gateway->installThrows = throws;
        await(c.downloadAndInstall());
        QCOMPARE(c.state().phase, Phase::failed);
        QCOMPARE(c.state().errorCode, failure);
        QCOMPARE(c.state().error(), error);
    }

    void macOSHandsOverToTheDesktopUpdater()
    {
        UpdateScope u("macos");
        auto &c = checked(u);
        QCOMPARE(c.state().phase, Phase::available);
        QVERIFY(c.state().artifact->appcastUrl.has_value());
        await(c.downloadAndInstall());
        // The desktop updater takes over from here, so the controller goes back to offering the
        // update instead of following the installation.
        QCOMPARE(c.state().phase, Phase::available);
        QCOMPARE(u.gateway->count("startMacOSUpdate"), 1);
        QCOMPARE(u.gateway->count("downloadArtifact"), 0);

        // An empty code with a message: the failure falls back to installerUnavailable and the
        // message is what the user sees.
        u.gateway->macResult = {false, {}, "Updater missing"};
        await(c.downloadAndInstall());
        QCOMPARE(c.state().errorCode, Failure::installerUnavailable);
        QCOMPARE(c.state().error(), QString("Updater missing"));
    }

    void installGuard()
    {
        using Reason = POSUpdateInstallBlockReason;
        UpdateScope u;
        auto &c = checked(u);
        // Overridden after the controller was built and still effective, so the controller has to
        // look the guard up when it needs it and not keep one from its construction.
        scriptGuard(u.scope, []() -> POSUpdateInstallReadiness { throw std::runtime_error("queue"); });
        await(c.downloadAndInstall());
        QCOMPARE(c.state().phase, Phase::failed);
        QCOMPARE(c.state().errorCode, Failure::operationsInProgress);
        QCOMPARE(c.state().error(), QString("safetyCheckUnavailable"));
        // A check that breaks counts as a refusal, and it comes before the download, so no bytes
        // are fetched.
        QCOMPARE(u.gateway->count("downloadArtifact"), 0);

        // Captured by reference, so clearing it later changes the guard's answer without another
        // override.
        bool busy = true;
        scriptGuard(u.scope, [&] {
            return busy ? refused(Reason::localQueueProcessing) : POSUpdateInstallReadiness{true, Reason::none};
        });
        await(c.downloadAndInstall());
        QCOMPARE(c.state().error(), QString("localQueueProcessing"));
        POSUpdateControlsState controls;
        controls.setController(&c);
        QCOMPARE(controls.primaryLabel(), QString("Retry update"));
        QVERIFY(!controls.showManualDownload());

        // Cleared: the retry runs the whole download and installation.
        busy = false;
        controls.pressPrimary();
        QTRY_COMPARE(c.state().phase, Phase::openingInstaller);
        QCOMPARE(u.gateway->count("downloadArtifact"), 1);
        QCOMPARE(c.state().errorCode, Failure::none);

        // Asked again right before the installer: work started meanwhile stops it there.
        int asked = 0;
        // The first question, before the download, is answered with yes and the second, before the
        // installer, with no.
        scriptGuard(u.scope, [&] {
            return ++asked == 1 ? POSUpdateInstallReadiness{true, Reason::none}
                                : refused(Reason::highRiskOperation);
        });
        c.setState(c.state().copyWith({.phase = Phase::available}));
        await(c.downloadAndInstall());
        QCOMPARE(u.gateway->count("downloadArtifact"), 2);
        // Still the one from the successful retry: the second download completed, but its package
        // did not reach the installer.
        QCOMPARE(u.gateway->count("installAndroidArtifact"), 1);
        QCOMPARE(c.state().error(), QString("highRiskOperation"));
    }

    void manualDownloadAndRemindLater()
    {
        UpdateScope u;
        auto &c = checked(u);
        await(c.openManualDownload());
        QCOMPARE(u.opened, QList<QUrl>{QUrl("https://downloads.quorvale.example/pos/android/pos-60.apk")});
        QCOMPARE(c.state().phase, Phase::available);
        u.browserOpens = false;
        await(c.openManualDownload());
        QCOMPARE(c.state().errorCode, Failure::installerUnavailable);

        await(c.remindLater());
        QCOMPARE(c.state().phase, Phase::idle);
        // Postponing also works from the failed state, because the offered version is still known
        // there.
        QCOMPARE(u.prefs->values.value(PosUpdateController::dismissedVersionKey).toString(), QString("1.5.0"));

        UpdateScope none("windows");
        auto &plain = checked(none);
        await(plain.remindLater());
        QCOMPARE(plain.state().phase, Phase::idle);
        // Without an offered version there is nothing to postpone: the phase changes but no key is
        // written.
        QVERIFY(!none.prefs->values.contains(PosUpdateController::dismissedVersionKey));
        await(plain.openManualDownload());
        QCOMPARE(plain.state().errorCode, Failure::invalidManifest);
        QVERIFY(none.opened.isEmpty());
    }

    void controls_data()
    {
        QTest::addColumn<POSUpdatePhase>("phase");
        QTest::addColumn<bool>("artifact");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        // Held as an int because the nested enum is not registered as a metatype here.
        QTest::addColumn<int>("action");

        using A = POSUpdateControlsState::PrimaryAction;
        QTest::newRow("idle") << Phase::idle << false << "Check updates" << "sync" << int(A::checkManually);
        QTest::newRow("up to date") << Phase::upToDate << false << "Check updates" << "sync" << int(A::checkManually);
        QTest::newRow("checking") << Phase::checking << false << "Checking..." << "spinner" << int(A::none);
        QTest::newRow("available") << Phase::available << true << "Download and install" << "download" << int(A::downloadAndInstall);
        // The label follows the phase, the action also depends on the package: without one the
        // same button has to run a check first. The two failed rows differ in the same way.
        QTest::newRow("available, no package") << Phase::available << false << "Download and install" << "download" << int(A::checkManually);
        QTest::newRow("downloading") << Phase::downloading << true << "Downloading..." << "spinner" << int(A::none);
        QTest::newRow("verifying") << Phase::verifying << true << "Verifying..." << "spinner" << int(A::none);
        QTest::newRow("permission") << Phase::waitingForInstallPermission << true << "Continue install" << "system_update" << int(A::continueInstall);
        QTest::newRow("opening") << Phase::openingInstaller << true << "Opening installer..." << "spinner" << int(A::none);
        QTest::newRow("failed") << Phase::failed << true << "Retry update" << "download" << int(A::downloadAndInstall);
        QTest::newRow("failed check") << Phase::failed << false << "Retry update" << "download" << int(A::checkManually);
    }

    void controls()
    {
        QFETCH(POSUpdatePhase, phase);
        QFETCH(bool, artifact);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QFETCH(int, action);
        PosUpdateState state;
        state.phase = phase;
        // An empty package is enough, since the rules look at whether there is one and not at its
        // contents.
        if (artifact)
            state.artifact = POSUpdateArtifact{};
        QCOMPARE(POSUpdateControlsState::primaryLabel("en", state), label);
        QCOMPARE(POSUpdateControlsState::primaryIcon(state), icon);
        QCOMPARE(int(POSUpdateControlsState::primaryAction(state)), action);
    }

    void controlsShowWhatThePhaseAllows()
    {
        UpdateScope u("windows");
        auto &c = checked(u);
        POSUpdateControlsState controls;
        controls.setController(&c);
        controls.setAllowRemindLater(true);
        // Starts from a fresh state on each call, so no flag or package from the previous case
        // leaks into the next.
        auto set = [&](Phase phase, bool required, Failure failure, bool artifact) {
            PosUpdateState s;
            s.phase = phase;
            s.required = required;
            s.errorCode = failure;
            if (artifact)
                s.artifact = POSUpdateArtifact{};
            c.setState(s);
        };

        set(Phase::available, false, Failure::none, true);
        QVERIFY(controls.showRemindLater());
        set(Phase::available, true, Failure::none, true);
        QVERIFY(!controls.showRemindLater()); // never for a required update
        for (Phase busy : {Phase::checking, Phase::downloading, Phase::verifying,
                           Phase::openingInstaller, Phase::waitingForInstallPermission}) {
            set(busy, false, Failure::none, true);
            QVERIFY(!controls.showRemindLater());
        }
        controls.setAllowRemindLater(false);
        set(Phase::failed, false, Failure::downloadFailed, true);
        QVERIFY(!controls.showRemindLater());

        QVERIFY(controls.showManualDownload());
        QVERIFY(controls.showErrorNotice());
        QCOMPARE(controls.errorText(), QString("The download failed. Retry to resume it."));
        set(Phase::failed, false, Failure::checkFailed, false);
        QVERIFY(!controls.showManualDownload());
        set(Phase::failed, false, Failure::operationsInProgress, true);
        // Here a package is present, unlike in the case before, and the failure code alone hides
        // the manual download.
        QVERIFY(!controls.showManualDownload());

        set(Phase::waitingForInstallPermission, false, Failure::none, true);
        QVERIFY(controls.showPermissionNotice());
        QVERIFY(!controls.showErrorNotice());
        QVERIFY(!controls.showProgress());

        PosUpdateState downloading;
        downloading.phase = Phase::downloading;
        downloading.receivedBytes = 5 * 1048576;
        downloading.totalBytes = 12 * 1048576;
        c.setState(downloading);
        QVERIFY(controls.showProgress() && controls.showCancel());
        QCOMPARE(controls.progressLine(), QString("Downloading 5.0 MB / 12.0 MB"));
        QVERIFY(qAbs(controls.progress() - 5.0 / 12.0) < 1e-9);
        QVERIFY(!controls.progressIndeterminate());
        controls.setLangCode("zh-CN");
        QCOMPARE(controls.progressLine(), QString("正在下载 5.0 MB / 12.0 MB"));
        controls.setLangCode("en");
        // With a total of 0 there is no fraction to show, so the bar turns indeterminate and the
        // amounts lose their decimals.
        downloading.receivedBytes = 0;
        downloading.totalBytes = 0;
        c.setState(downloading);
        QCOMPARE(controls.progressLine(), QString("Downloading 0 MB / 0 MB"));
        QVERIFY(controls.progressIndeterminate());
        downloading.phase = Phase::verifying;
        c.setState(downloading);
        QCOMPARE(controls.progressLine(), QString("Verifying update security..."));
        QVERIFY(!controls.showCancel());

        // 13107200 / 1048576 is exactly 12.5; negative sizes are shown as zero.
        QCOMPARE(POSUpdateControlsState::formatBytes(13107200), QString("12.5 MB"));
        QCOMPARE(POSUpdateControlsState::formatBytes(-1), QString("0 MB"));
    }

    void texts()
    {
        PosUpdateState s;
        s.phase = Phase::available;
        s.latestVersion = "2.4.0";
        QCOMPARE(posUpdatePhaseText("en", s), QString("New version 2.4.0"));
        QCOMPARE(posUpdatePhaseText("es", s), QString("Nueva versión 2.4.0"));
        s.required = true;
        QCOMPARE(posUpdatePhaseText("zh-CN", s), QString("必须更新 2.4.0"));
        // There are no German texts, so an unknown language falls back to English.
        QCOMPARE(posUpdatePhaseText("de", s), QString("Update required 2.4.0"));
        QCOMPARE(posUpdateFailureText("en", Failure::untrustedDownload),
                 posUpdateFailureText("en", Failure::invalidManifest));
        QCOMPARE(posUpdateFailureText("en", Failure::none), QString());
    }

    void settingsPane()
    {
        UpdateScope u("windows");
        // Not checked(): the pane has to be seen before the first check, which cannot run until
        // the QTRY_COMPARE below turns the event loop.
        auto &c = u.controller();
        UpdateSettingsPaneState pane;
        pane.setController(&c);
        QCOMPARE(pane.currentVersionValue(), QString("Unknown")); // before the first check
        QCOMPARE(pane.statusValue(), QString("Not checked"));
        QTRY_COMPARE(c.state().phase, Phase::upToDate);
        QCOMPARE(pane.currentVersionValue(), QString("1.4.2.57"));
        QCOMPARE(pane.statusValue(), QString("Up to date"));
        QVERIFY(pane.statusOk());
        QCOMPARE(pane.statusIcon(), QString("verified_user"));
        // Shown while there are no release notes; the notes of an offer take this place further
        // down.
        QCOMPARE(pane.statusDetail(),
                 QString("The app downloads and verifies updates securely; manual download is only a fallback."));

        PosUpdateState offer;
        offer.phase = Phase::available;
        offer.latestVersion = "2.4.0";
        offer.notes = "Faster receipts";
        c.setState(offer);
        QVERIFY(!pane.statusOk());
        QCOMPARE(pane.statusIcon(), QString("new_releases"));
        QCOMPARE(pane.statusDetail(), QString("Faster receipts"));
        PosUpdateState failed;
        failed.phase = Phase::failed;
        failed.errorCode = Failure::checkFailed;
        c.setState(failed);
        QVERIFY(!pane.statusOk());
        pane.setLangCode("es");
        QCOMPARE(pane.title(), QString("Actualizaciones"));
    }
};

// The generated file included below holds the meta-object of a Q_OBJECT class declared in a source
// file; QtTest finds the test slots through it.
QTEST_MAIN(TestUpdateController)
#include "tst_update_controller.moc"
