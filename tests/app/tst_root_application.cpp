/*
 * Checks the parts that make up a running terminal: the guard that decides whether an update may
 * be installed, the screens and window of the root application, its languages, the instance lock,
 * the loadable modules and the privacy of stored data. Tests that need application objects build a
 * Scope, override providers with scripted or in-memory versions, and only then read from it or
 * start PosApplication on it. Scripted controllers are reached again by casting what the scope
 * returns, so the override and the cast must name the same type. The program has a second role:
 * started with the hold argument, main() runs no tests and keeps an instance lock for the parent
 * test.
 */
#include "app/app_localizations.h"
#include "app/pos_application.h"
#include "app/pos_install_readiness.h"
#include "app/pos_instance_lock.h"
#include "features/auth/data/pos_keychain.h"
#include "features/realtime/data/pos_media_module.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/checkout/application/refund_controller.h"
#include "features/checkout/application/settlement_controller.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/platform/pos_module.h"
#include "support/file_modes.h"
#include "support/in_memory_preferences_store.h"
#include "support/qcoro_test.h"
#include "support/quick_window_driver.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin has to be imported by name, or the engine can't find its types.
// The macro belongs outside any namespace.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;
using Reason = POSUpdateInstallBlockReason;

namespace {

// The parent test passes this argument and main() looks for it, so both sides share the one
// constant.
const QString kHoldLockArgument = QStringLiteral("--hold-instance-lock");

// The child side of the instance lock test: another terminal process that holds the folder.
int holdInstanceLock(const QString &folder)
{
    // The lock is a local object, so it is held for as long as this function is running.
    PosInstanceLock lock(folder);
    // On refusal nothing is printed and the exit code is 2, so the parent's wait for "held" fails.
    if (lock.tryAcquire() != PosInstanceLock::Outcome::acquired)
        return 2;
    // The parent waits for this word before it tries the lock itself. Standard output is buffered
    // when it goes to a pipe, so without the flush the word could stay in this process while
    // exec() runs.
    std::printf("held\n");
    std::fflush(stdout);
    // The event loop keeps the lock in scope until the parent kills the process.
    return QCoreApplication::exec();
}

// Lets a test move the session to a phase directly, without pairing or signing in.
class ScriptedSession : public PosSessionController
{
public:
    using PosSessionController::PosSessionController;
    void setPhase(PosSessionPhase phase)
    {
        // Starts from a copy of the current state, so fields other than the phase and address keep
        // their values.
        PosSessionState next = state();
        next.phase = phase;
        next.baseUrl = QStringLiteral("http://127.0.0.1:1"); // never past this machine
        setState(std::move(next));
    }
};

// Makes the cashier look busy with an order without sending one. The flag can be changed after
// construction, as the tests need the object from the scope first.
class ScriptedCashier : public CashierController
{
public:
    using CashierController::CashierController;
    void setSubmitting(bool submitting)
    {
        CashierState next = state();
        next.submitting = submitting;
        setState(std::move(next));
    }
};

// The phase is fixed at construction, inside the provider's factory, so a test has no need to
// fetch the controller before the guard looks at it.
class ScriptedSettlement : public SettlementController
{
public:
    explicit ScriptedSettlement(SettlementPhase phase) { setState(SettlementState{phase}); }
};

class ScriptedRefund : public RefundController
{
public:
    explicit ScriptedRefund(RefundPhase phase) { setState(RefundState{phase}); }
};

// A queue whose summary is scripted; `failing` makes it unreadable.
class ScriptedQueue : public POSLocalQueueRepository
{
public:
    // Returned as it stands by summary(); a test fills in the counts it cares about before handing
    // the queue to the scope.
    POSLocalQueueSummary result;
    bool failing = false;
    QCoro::Task<POSLocalQueueSummary> summary() override
    {
        // The function is a coroutine, so the exception is stored in the task and reaches the
        // caller when it awaits the result, as a failed read would.
        if (failing)
            throw std::runtime_error("disk gone");
        co_return result;
    }
    // From here down the overrides do nothing and return zero or an empty list; the tests in this
    // class of queue depend on summary() alone.
    QCoro::Task<qint64> enqueuePrintJob(qint64, qint64, QString) override { co_return 0; }
    QCoro::Task<qint64> enqueueSyncAction(QString, QString, QString, QString, QString, int) override
    {
        co_return 0;
    }
    QCoro::Task<qint64> enqueueRealtimeAck(qint64) override { co_return 0; }
    QCoro::Task<QList<POSLocalQueueTask>> claimDue(int, QDateTime, POSLocalQueueType,
                                                   std::optional<QSet<QString>>) override
    {
        co_return {};
    }
    QCoro::Task<> markSucceeded(qint64) override { co_return; }
    QCoro::Task<> markFailed(qint64, QString, QDateTime, int) override { co_return; }
    QCoro::Task<> markUncertain(qint64, QString) override { co_return; }
    QCoro::Task<int> recoverStaleProcessing(POSLocalQueueType, QDateTime) override { co_return 0; }
    QCoro::Task<int> discardInactiveRemotePrintJobs(QSet<QString>, QDateTime) override
    {
        co_return 0;
    }
    QCoro::Task<int> closeRealtimeAcksOfResetLog() override { co_return 0; }
};

// Preferences in memory, and a service address on loopback where nothing listens: the sign-in
// screens check the service as soon as they show, and a test never reaches past this machine.
void useMemoryPreferences(Scope &scope)
{
    scope.override(posPreferencesStoreProvider,
                   [](Scope &) { return std::make_unique<InMemoryPreferencesStore>(); });
    scope.override(posDefaultApiBaseUrlProvider, [](Scope &) {
        return std::make_unique<QString>(QStringLiteral("http://127.0.0.1:1"));
    });
}

// The above, and a session whose phase the test sets.
void useScriptedSession(Scope &scope)
{
    useMemoryPreferences(scope);
    // Tests that call this may cast the session controller to ScriptedSession; with
    // useMemoryPreferences() alone that cast would be wrong.
    scope.override(posSessionControllerProvider,
                   [](Scope &) { return std::make_unique<ScriptedSession>(); });
}

} // namespace

// Qt Test stores column values as QVariant, so these types must be declared as metatypes, at
// global scope and before addColumn or QFETCH uses them.
Q_DECLARE_METATYPE(SettlementPhase)
Q_DECLARE_METATYPE(RefundPhase)
Q_DECLARE_METATYPE(POSUpdateInstallReadiness)

class TestRootApplication : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set before anything else, so that standard paths asked for from here on lead to Qt's
        // test locations and not to the user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        PosApplication::prepareProcess();
    }

    // One factor changes at a time from the all-idle row, so a failing row names its cause. The
    // last row combines two factors to fix which is decided first.
    void installReadiness_data()
    {
        QTest::addColumn<bool>("submitting");
        QTest::addColumn<SettlementPhase>("settlement");
        QTest::addColumn<RefundPhase>("refund");
        // The counts are qint64, so the rows write 0LL: Qt Test requires the exact column type,
        // and a plain 0 would be an int.
        QTest::addColumn<qint64>("processing");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<bool>("queueFails");
        QTest::addColumn<POSUpdateInstallReadiness>("expected");

        const POSUpdateInstallReadiness ready{true, Reason::none};
        const POSUpdateInstallReadiness risky{false, Reason::highRiskOperation};
        using S = SettlementPhase;
        using R = RefundPhase;
        QTest::newRow("all idle") << false << S::idle << R::idle << 0LL << 0LL << false << ready;
        QTest::newRow("submitting order") << true << S::idle << R::idle << 0LL << 0LL << false << risky;
        QTest::newRow("settlement preparing") << false << S::preparing << R::idle << 0LL << 0LL << false << risky;
        QTest::newRow("settlement submitting") << false << S::submitting << R::idle << 0LL << 0LL << false << risky;
        // Waiting for a payment blocks an install even though the queue has no work at all.
        QTest::newRow("awaiting payment, idle queue")
            << false << S::awaitingPayment << R::idle << 0LL << 0LL << false << risky;
        QTest::newRow("settlement reconciling") << false << S::reconciliationRequired << R::idle << 0LL << 0LL << false << risky;
        // A settlement that is ready or failed has nothing in flight, so neither phase blocks.
        // Reconciling does, as does reconciling a refund below.
        QTest::newRow("settlement ready") << false << S::ready << R::idle << 0LL << 0LL << false << ready;
        QTest::newRow("settlement failed") << false << S::failed << R::idle << 0LL << 0LL << false << ready;
        QTest::newRow("refund submitting") << false << S::idle << R::submitting << 0LL << 0LL << false << risky;
        QTest::newRow("refund reconciling") << false << S::idle << R::reconciliationRequired << 0LL << 0LL << false << risky;
        QTest::newRow("refund failed") << false << S::idle << R::failed << 0LL << 0LL << false << ready;
        // A single row being processed is enough to block, and it has its own reason, separate
        // from a high-risk operation.
        QTest::newRow("one row processing")
            << false << S::idle << R::idle << 1LL << 0LL << false
            << POSUpdateInstallReadiness{false, Reason::localQueueProcessing};
        // Waiting rows don't block, however many there are; compare the one processing row above,
        // which does.
        QTest::newRow("fifty pending rows") << false << S::idle << R::idle << 0LL << 50LL << false << ready;
        // If the queue can't be read the answer is no, so a failed check never passes for an idle
        // queue.
        QTest::newRow("queue unreadable")
            << false << S::idle << R::idle << 0LL << 0LL << true
            << POSUpdateInstallReadiness{false, Reason::safetyCheckUnavailable};
        // The queue would throw here, yet the expected reason is highRiskOperation and not
        // safetyCheckUnavailable. The guard must therefore let the controllers decide before a
        // queue failure can change the reason.
        QTest::newRow("high risk decides before the queue")
            << false << S::awaitingPayment << R::idle << 0LL << 0LL << true << risky;
    }

    void installReadiness()
    {
        QFETCH(bool, submitting);
        QFETCH(SettlementPhase, settlement);
        QFETCH(RefundPhase, refund);
        QFETCH(qint64, processing);
        QFETCH(qint64, pending);
        QFETCH(bool, queueFails);
        QFETCH(POSUpdateInstallReadiness, expected);

        Scope scope;
        useMemoryPreferences(scope);
        // The cashier takes its preferences store from the same scope, which is why
        // useMemoryPreferences() is applied as well.
        scope.override(cashierControllerProvider, [](Scope &s) {
            return std::make_unique<ScriptedCashier>(s.read(posPreferencesStoreProvider));
        });
        scope.override(settlementControllerProvider,
                       [=](Scope &) { return std::make_shared<ScriptedSettlement>(settlement); });
        scope.override(refundControllerProvider,
                       [=](Scope &) { return std::make_shared<ScriptedRefund>(refund); });
        // The values are captured by copy and the queue is filled inside the factory, so it is
        // complete when the guard first gets it.
        scope.override(posLocalQueueRepositoryProvider, [=](Scope &) {
            auto queue = std::make_unique<ScriptedQueue>();
            queue->result.processing = processing;
            queue->result.pendingPrintJobs = pending;
            queue->failing = queueFails;
            return queue;
        });
        // Reading the provider creates the cashier, and the flag is then set on that object. This
        // comes before the check so that the guard sees the submitting state.
        static_cast<ScriptedCashier &>(scope.read(cashierControllerProvider)).setSubmitting(submitting);

        // Installed after the overrides and before the guard is read from the scope, so the check
        // works on the scripted objects.
        installPosUpdateInstallGuard(scope);
        auto &guard = scope.read(posUpdateInstallGuardProvider);
        QCOMPARE(await(guard.checkInstallReadiness()), expected);
    }

    // Here the factory itself throws, whereas the "queue unreadable" row has a queue whose summary
    // fails. Both must end in the same refusal, and the exception must not escape the check.
    void queueThatCannotBeCreatedIsNotReady()
    {
        // The real queue is not built yet in this scope's factory: reading it fails.
        Scope scope;
        useMemoryPreferences(scope);
        scope.override(posLocalQueueRepositoryProvider,
                       [](Scope &) -> std::unique_ptr<POSLocalQueueRepository> {
                           throw std::runtime_error("cannot open");
                       });
        installPosUpdateInstallGuard(scope);
        // The outer parentheses keep the comma inside the braces from being read as a further
        // macro argument.
        QCOMPARE(await(scope.read(posUpdateInstallGuardProvider).checkInstallReadiness()),
                 (POSUpdateInstallReadiness{false, Reason::safetyCheckUnavailable}));
    }

    void supportedLocales()
    {
        // The order of the list is part of what is checked: the indexes below point at fixed
        // places, so inserting or moving a language means changing them.
        const QList<QLocale> locales = posSupportedLocales();
        QCOMPARE(locales.size(), 31);
        QCOMPARE(locales.first().language(), QLocale::Spanish);
        QCOMPARE(locales[2].language(), QLocale::Chinese);
        // Index 2 is plain Chinese and index 3 is Chinese in the traditional script. Lookup has to
        // consider the script, or both would give "zh" and the traditional texts would never be
        // used.
        QCOMPARE(locales[3].script(), QLocale::TraditionalChineseScript);
        QCOMPARE(lookupAppLocalizations(locales[3]).localeName, QStringLiteral("zh_Hant"));
        QCOMPARE(lookupAppLocalizations(locales[2]).localeName, QStringLiteral("zh"));
        QCOMPARE(lookupAppLocalizations(locales[28]).localeName, QStringLiteral("fil"));
        QCOMPARE(lookupAppLocalizations(locales[29]).localeName, QStringLiteral("mi"));
        QCOMPARE(lookupAppLocalizations(locales[22]).localeName, QStringLiteral("no"));
        // Every listed locale must also be accepted by the support check, so the list and the
        // check can't drift apart.
        for (const QLocale &locale : locales)
            QVERIFY2(appLocalizationsIsSupported(locale), qPrintable(locale.name()));
        // A language outside the list is refused in both ways: the check says no, and lookup
        // throws instead of falling back to another language.
        QVERIFY(!appLocalizationsIsSupported(QLocale(QLocale::Swahili)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 lookupAppLocalizations(QLocale(QLocale::Swahili)));
    }

    // Six phases lead to four screens: locked and selecting share the login page, and
    // authenticated and demo share the shell.
    void gateShowsTheScreenOfEachPhase_data()
    {
        QTest::addColumn<PosSessionPhase>("phase");
        QTest::addColumn<QString>("screen");
        QTest::newRow("loading") << PosSessionPhase::loading << "session-loading";
        QTest::newRow("unpaired") << PosSessionPhase::unpaired << "terminal-activation-page";
        QTest::newRow("locked") << PosSessionPhase::locked << "pos-login-page";
        QTest::newRow("selecting") << PosSessionPhase::selectingRestaurant << "pos-login-page";
        QTest::newRow("authenticated") << PosSessionPhase::authenticated << "pos-shell";
        QTest::newRow("demo") << PosSessionPhase::demo << "pos-shell";
    }

    void gateShowsTheScreenOfEachPhase()
    {
        QFETCH(PosSessionPhase, phase);
        QFETCH(QString, screen);

        {
            // Declared before the scope and the application, so it is destroyed after them and
            // also catches warnings given while they are torn down. The inner block ends all three
            // before the warnings are checked.
            WarningRecorder recorder; // until the application is gone
            Scope scope;
            useScriptedSession(scope);
            PosApplication app(scope);
            QVERIFY(app.start());
            auto &session = static_cast<ScriptedSession &>(scope.read(posSessionControllerProvider));
            // The phase changes after start, so the test covers the switch from the first screen
            // to another and not just the initial choice.
            session.setPhase(phase);
            QObject *root = app.rootObject();
            // Screens may be created or removed over several turns of the event loop, so both this
            // search and the one for absent screens keep trying until they succeed or time out.
            QTRY_VERIFY(root->findChild<QQuickItem *>(screen));
            // Finding the right screen is not enough: the other three must be gone, or an old page
            // could stay loaded behind the new one.
            for (const char *other : {"session-loading", "terminal-activation-page",
                                      "pos-login-page", "pos-shell"}) {
                if (screen != QLatin1String(other))
                    QTRY_VERIFY(!root->findChild<QQuickItem *>(QLatin1String(other)));
            }
        }
        QVERIFY2(WarningRecorder::warnings().isEmpty(),
                 qPrintable(WarningRecorder::warnings().join('\n')));
    }

    // The window opens with the screen it shows first, not with the loading screen before it,
    // unless reading the saved session takes longer than a moment.
    void windowOpensWithItsFirstScreen_data()
    {
        QTest::addColumn<bool>("sessionRead");
        QTest::addColumn<QString>("screen");
        QTest::newRow("session read") << true << "terminal-activation-page";
        QTest::newRow("reading takes long") << false << "session-loading";
    }

    void windowOpensWithItsFirstScreen()
    {
        QFETCH(bool, sessionRead);
        QFETCH(QString, screen);

        Scope scope;
        useScriptedSession(scope);
        PosApplication app(scope);
        QVERIFY(app.start());
        auto *window = qobject_cast<QWindow *>(app.rootObject());
        QVERIFY(window);
        // Even after pending events have run the window must still be hidden, which shows that
        // start() builds it without showing it.
        QCoreApplication::processEvents();
        QVERIFY(!window->isVisible());

        if (sessionRead) {
            auto &session =
                static_cast<ScriptedSession &>(scope.read(posSessionControllerProvider));
            session.setPhase(PosSessionPhase::unpaired);
            // Checked at once, without waiting: leaving the loading phase must show the window
            // within the setPhase() call itself.
            QVERIFY(window->isVisible());
        } else {
            // The session stays in its initial phase here, so the window has to appear by itself
            // after a delay, and with the loading screen in it.
            QTRY_VERIFY(window->isVisible());
        }
        QVERIFY(app.rootObject()->findChild<QQuickItem *>(screen));
    }

    void languageReachesTheRootWindow()
    {
        Scope scope;
        useMemoryPreferences(scope);
        PosApplication app(scope);
        QVERIFY(app.start());
        auto &cashier = scope.read(cashierControllerProvider);
        // The region is dropped, so "ar-EG" becomes "ar", and that short code is also what is
        // stored, as checked at the end.
        await(cashier.setLanguage(QStringLiteral("ar-EG")));
        QCOMPARE(cashier.langCode(), QStringLiteral("ar"));
        // The window's locale follows the controller through the event loop, so the comparison is
        // retried instead of made once.
        QTRY_COMPARE(app.rootObject()->property("locale").value<QLocale>().language(),
                     QLocale::Arabic);
        // A different code is stored for the next start; the same code again does nothing.
        auto &prefs = static_cast<InMemoryPreferencesStore &>(scope.read(posPreferencesStoreProvider));
        QCOMPARE(prefs.values.value(CashierController::languagePreferenceKey).toString(),
                 QStringLiteral("ar"));
    }

    void oneTerminalPerUserAndDataFolder()
    {
        using Outcome = PosInstanceLock::Outcome;
        // Declared first and so removed last, after the locks and the child process that use
        // folders inside it.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("quorvale_pos"));
        QProcess other;
        // Starts this same program in its other role. A separate process is needed because the
        // test later kills the holder, which can't be done to a lock in its own process.
        other.start(QCoreApplication::applicationFilePath(), {kHoldLockArgument, folder});
        QVERIFY(other.waitForStarted());
        // Being started is not yet holding the lock, so the test waits up to 20 seconds for the
        // child to say so. Trying earlier could win the lock and make the next check fail.
        QVERIFY(QTest::qWaitFor([&] { return other.readAllStandardOutput().contains("held"); },
                                20000));

        PosInstanceLock second(folder);
        QCOMPARE(second.tryAcquire(), Outcome::heldElsewhere);
        QCOMPARE(second.refusalMessage(Outcome::heldElsewhere),
                 QStringLiteral("Quorvale POS is already running for this user and data folder."));
        // Another data folder is another terminal.
        PosInstanceLock elsewhere(dir.filePath(QStringLiteral("other")));
        QCOMPARE(elsewhere.tryAcquire(), Outcome::acquired);

        // A holder that was killed leaves its lock to the next start.
        other.kill();
        // The process must really have ended before the next attempt, since kill() returns without
        // waiting for that.
        QVERIFY(other.waitForFinished());
        // The same object that was refused before can try again and succeed; a refusal leaves it
        // usable.
        QCOMPARE(second.tryAcquire(), Outcome::acquired);
        // The lock also holds between two objects in one process, so the test doesn't depend on
        // the process id alone.
        PosInstanceLock third(folder);
        QCOMPARE(third.tryAcquire(), Outcome::heldElsewhere);
    }

    // Sound, speech and the keychain come from modules built beside the program and loaded on
    // first use: each must be found there with its entry point, or the terminal silently runs
    // without them.
    void modulesAreFoundWithTheirEntryPoints_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("alert sounds") << posMediaModule << QByteArray(posMakeAlertSoundSinkEntry);
        QTest::newRow("speech") << posMediaModule << QByteArray(posMakeSpeechSinkEntry);
        QTest::newRow("keychain") << posKeychainModule << QByteArray(posMakeKeychainEntry);
    }

    void modulesAreFoundWithTheirEntryPoints()
    {
        QFETCH(QString, module);
        QFETCH(QByteArray, entry);
        QVERIFY(posModuleEntry(module, entry.constData()));
        // The same module asked for an unknown name must give nothing, which shows that the check
        // above depends on the entry and not just on the module being loaded.
        QVERIFY(!posModuleEntry(module, "quorvalePosNoSuchEntry"));
    }

    // A module missing from the program's folder is named in the log once, and its objects are
    // simply not there: the feature goes without them.
    void aMissingModuleLeavesItsFeatureWithout()
    {
        const QString absent = QStringLiteral("quorvale_pos_absent");
        // The order of the two rules matters in effect: ignoreMessage accepts one matching warning
        // and fails the test if none comes, and failOnWarning then turns a second one into a
        // failure.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("module quorvale_pos_absent cannot be loaded")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("quorvale_pos_absent")));
        PosModuleObject<POSKeychain> keychain(absent, posMakeKeychainEntry);
        QCOMPARE(keychain.get(), nullptr);
        // The second call must give null again without another warning, so the failed load has to
        // be remembered.
        QCOMPARE(keychain.get(), nullptr);
        // Asks the same absent module for a different entry, by another route. Silence is expected
        // here too, so the single warning belongs to the module and not to one object or entry.
        QVERIFY(!posModuleEntry(absent, posMakeSpeechSinkEntry));
    }

    // Folders and files an earlier version left open to others are closed at start, before
    // anything opens them; a link is neither changed nor followed.
    void startMakesEarlierDataPrivate()
    {
        // In force before any folder or file is made. Under a strict umask they would start out
        // private and the test would prove nothing.
        const WorldReadableUmask umask;
        QTemporaryDir home;
        const QString maker = home.filePath(QStringLiteral("data/quorvale"));
        const QString data = maker + QStringLiteral("/quorvale_pos");
        const QString config = home.filePath(QStringLiteral("config/quorvale"));
        const QString outside = home.filePath(QStringLiteral("elsewhere.txt"));
        // The file outside must stay last, because the check below takes all entries but the last:
        // the first five of six.
        const QStringList files { data + "/pos_local_queue.sqlite", data + "/pos_local_queue.sqlite-wal",
            data + "/credentials.json", data + "/catalog_cache/menu.json",
            config + "/quorvale_pos.conf", outside };
        for (const QString &path : files) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The link sits inside the data folder and points out of it, so a pass that followed links
        // would change the outside file.
        QVERIFY(QFile::link(outside, data + "/link"));
        // Confirms the starting point: the folder and a file are open to others before the call.
        QVERIFY(!isOwnersAlone(maker) && !isOwnersAlone(data + "/credentials.json"));

        PosApplication::keepDataPrivate(data, config + "/quorvale_pos.conf");

        for (const QString &path : files.mid(0, files.size() - 1))
            QVERIFY2(isOwnersAlone(path), qPrintable(path));
        // Folders are covered as well as files, from the one above the data folder down to the
        // cache inside it.
        for (const QString &folder : { maker, data, data + "/catalog_cache", config })
            QVERIFY2(isOwnersAlone(folder), qPrintable(folder));
        QVERIFY(!isOwnersAlone(outside));
        // The pass stops at the maker's folder: "data" above it may belong to other programs and
        // keeps its permissions.
        QVERIFY(!isOwnersAlone(home.filePath(QStringLiteral("data"))));
    }

    void storedLanguageIsTakenShortlyAfterStart()
    {
        Scope scope;
        auto prefs = std::make_unique<InMemoryPreferencesStore>();
        prefs->values.insert(CashierController::languagePreferenceKey, QStringLiteral("de"));
        // Ownership passes through a raw pointer into the factory, which wraps it again when the
        // provider is read. The factory may run once only, as a second run would make two owners
        // of one store.
        auto *raw = prefs.release();
        scope.override(posPreferencesStoreProvider,
                       [raw](Scope &) { return std::unique_ptr<POSPreferencesStore>(raw); });
        auto &cashier = scope.read(cashierControllerProvider);
        // Right after creation the cashier still has its starting language, "zh-CN". The stored
        // "de" arrives later through the event loop, so code that reads the language at once must
        // cope with the change.
        QCOMPARE(cashier.langCode(), QStringLiteral("zh-CN"));
        QTRY_COMPARE(cashier.langCode(), QStringLiteral("de"));
    }
};

int main(int argc, char *argv[])
{
    // The role is chosen before any application object exists, since each role makes its own kind
    // and a process can have just one at a time. Other arguments go on to Qt Test as usual.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kHoldLockArgument) {
        // Named as the terminal names itself, which is not its file name.
        PosApplication::prepareProcess();
        // Holding a lock needs an event loop but no display, so the child does without the GUI
        // application.
        QCoreApplication app(argc, argv);
        return holdInstanceLock(QString::fromLocal8Bit(argv[2]));
    }
    // The tests open real Quick windows, which need a GUI application that exists before the first
    // of them and outlives the last.
    QGuiApplication app(argc, argv);
    TestRootApplication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_root_application.moc"
