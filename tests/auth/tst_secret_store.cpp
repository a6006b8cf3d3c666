/*
 * Exercises the credential store against a keychain that can be switched off and a JSON file that
 * takes over when the keychain does not answer. Opening a second store over the same fixture
 * stands for a restart, because the keychain contents and the file outlive the store object. The
 * store settles on a holder at its first read or write, so holder() is checked after such a call.
 * The last test takes a whole device through pairing and a second start with both kinds of
 * storage.
 */
#include "features/auth/data/secure_pos_secret_store.h"
#include "session_test_fixture.h"
#include "support/fake_keychain.h"
#include "support/file_modes.h"
#include "support/nearly_full_disk.h"

#include <QFileInfo>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Group and other bits together: a file is private to its owner when its permissions masked with
// this are empty.
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
    | QFileDevice::ExeOther;

// A keychain that the test switches on and off, and a credentials file in a folder of its own
// that does not exist yet.
struct StoreFixture {
    // Has to stay above path, whose initialiser uses it; members are initialised in the order of
    // their declaration.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("data/quorvale_pos/credentials.json"));
    // Shared with the keychains that open() creates, so a test can flip availability or inspect
    // values while a store is in use, and the values survive the store.
    std::shared_ptr<FakeKeychain::Contents> keychain = std::make_shared<FakeKeychain::Contents>();

    // Builds a new store over the same contents and path, so two calls behave like two runs of the
    // terminal.
    std::unique_ptr<SecurePOSSecretStore> open()
    {
        return std::make_unique<SecurePOSSecretStore>(
            std::make_unique<FakeKeychain>(keychain), PosCredentialsFile(path));
    }
    // A missing file gives empty bytes, the same as an empty one. A contains() check on the result
    // is then simply false.
    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

class TestSecretStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { prepareSessionTests(m_settingsDir); }

    void withoutKeychainCredentialsGoToAPrivateFile()
    {
        StoreFixture f;
        f.keychain->available = false;
        auto store = f.open();
        // Opening does not settle the holder. The read below does, even though it finds no value.
        QCOMPARE(store->holder(), POSCredentialHolder::unknown);
        QCOMPARE(await(store->read("k.token")), std::nullopt);
        QCOMPARE(store->holder(), POSCredentialHolder::credentialsFile);

        await(store->write("k.token", "secret-1"));
        await(store->write("k.other", "secret-2"));
        const QFileInfo file(f.path);
        QVERIFY(file.exists());
        QCOMPARE(file.permissions() & kOthers, QFileDevice::Permissions());
        // The folder did not exist before the write, so the store created it and is answerable for
        // its permissions as well.
        QCOMPARE(QFileInfo(file.absolutePath()).permissions() & kOthers,
            QFileDevice::Permissions());
        QVERIFY(f.fileBytes().contains("secret-1"));

        // The next start of the terminal finds them.
        store.reset();
        store = f.open();
        QCOMPARE(await(store->read("k.token")), std::optional<QString>("secret-1"));
        await(store->write("k.token", "secret-3"));
        // A second store, opened while the first still exists, sees the new value: the write has
        // reached the file by the time await() returns.
        QCOMPARE(await(f.open()->read("k.token")), std::optional<QString>("secret-3"));

        // The file goes with its last entry.
        await(store->remove("k.token"));
        await(store->remove("k.other"));
        QVERIFY(!QFileInfo::exists(f.path));
        // With the file gone, a read gives no value and does not fail.
        QCOMPARE(await(store->read("k.other")), std::nullopt);
    }

    void keychainThatAnswersKeepsPriority()
    {
        StoreFixture f;
        auto store = f.open();
        await(store->write("k.token", "secret-1"));
        QCOMPARE(store->holder(), POSCredentialHolder::keychain);
        QCOMPARE(f.keychain->values.value("k.token"), QStringLiteral("secret-1"));
        // While the keychain answers, no second copy is left on disk.
        QVERIFY(!QFileInfo::exists(f.path));
        QCOMPARE(await(f.open()->read("k.token")), std::optional<QString>("secret-1"));
    }

    void fileMovesIntoKeychainThatAppearsAtTheNextWrite()
    {
        StoreFixture f;
        f.keychain->values.insert("k.token", "old"); // from before the keychain went away
        f.keychain->available = false;
        auto store = f.open();
        // With the keychain off, the new value goes to the file while "old" stays behind in the
        // keychain, so the two now disagree about k.token.
        await(store->write("k.token", "newer"));
        await(store->write("k.password", "pw"));

        // The keychain is back: until the next write, the file's copy is the newer one.
        f.keychain->available = true;
        store = f.open();
        QCOMPARE(await(store->read("k.token")), std::optional<QString>("newer"));
        QCOMPARE(store->holder(), POSCredentialHolder::credentialsFile);

        // Writing one unrelated key moves the whole file: k.token and k.password go along with
        // k.staff, "newer" replaces the stale "old", and the file is removed.
        await(store->write("k.staff", "s"));
        QCOMPARE(f.keychain->values,
            (QHash<QString, QString> { { "k.token", "newer" }, { "k.password", "pw" },
                { "k.staff", "s" } }));
        QVERIFY(!QFileInfo::exists(f.path));
        QCOMPARE(store->holder(), POSCredentialHolder::keychain);
        QCOMPARE(await(store->read("k.token")), std::optional<QString>("newer"));
    }

    void unwritableFileLeavesCredentialsToTheRun()
    {
        StoreFixture f;
        f.keychain->available = false;
        // A file where the data folder should be: nothing can be created below it.
        QFile blocker(f.dir.filePath(QStringLiteral("data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto store = f.open();
        // The caller learns of the failure through the exception, and the holder changes to memory
        // to show that nothing was stored on disk.
        QVERIFY_THROWS_EXCEPTION(POSSecretStoreException, await(store->write("k.token", "s")));
        QCOMPARE(store->holder(), POSCredentialHolder::memory);
    }

    // A write the disk cuts short fails and leaves the file as it was: the terminal keeps its
    // pairing.
    void aFullDiskKeepsTheStoredCredentials()
    {
        // Needs a small disk of its own to fill up. Where that cannot be mounted, the test is
        // skipped with the reason instead of failing.
        NearlyFullDisk disk;
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.reason()));
        auto keychain = std::make_shared<FakeKeychain::Contents>();
        keychain->available = false;
        const QString path = disk.filePath(QStringLiteral("data/quorvale_pos/credentials.json"));
        SecurePOSSecretStore store(std::make_unique<FakeKeychain>(keychain), PosCredentialsFile(path));
        await(store.write("quorvale.pos.session.terminal_token", "tok-paired-7"));
        await(store.write("quorvale.pos.session.staff_token", "staff-1"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The exact bytes before the failing write, to be compared with what is on disk
        // afterwards.
        const QByteArray before = file.readAll();
        file.close();

        // Space is taken away only now, after the two tokens were stored. The password of 6000
        // characters then makes the new content too large for what is left.
        QVERIFY(disk.leaveFree(1));
        QVERIFY_THROWS_EXCEPTION(POSSecretStoreException,
            await(store.write("quorvale.pos.session.remembered_password", QString(6000, 'p'))));
        QCOMPARE(store.holder(), POSCredentialHolder::memory);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // Hidden files are listed too, so a partly written temporary file left in the folder would
        // be noticed.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("credentials.json") });
        // Reads the file directly and not through the store, whose values in memory could
        // otherwise hide a damaged file.
        const PosCredentialsFile restarted(path);
        QCOMPARE(restarted.read("quorvale.pos.session.terminal_token"),
            std::optional<QString>("tok-paired-7"));
        QCOMPARE(restarted.read("quorvale.pos.session.staff_token"),
            std::optional<QString>("staff-1"));
    }

    // A file and folder an earlier version left open to others are closed before the file is
    // read, and the log says so only then.
    void anOpenFileIsMadePrivateBeforeUse()
    {
        // Has to come before the folder and file are created, because the umask shapes the
        // permission bits they get.
        const WorldReadableUmask umask;
        StoreFixture f;
        f.keychain->available = false;
        QVERIFY(QDir().mkpath(QFileInfo(f.path).absolutePath()));
        QFile file(f.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"k.token":"secret-1"})");
        file.close();
        // Confirms the starting point: if the file and folder were private already, the checks at
        // the end would prove nothing.
        QVERIFY(!isOwnersAlone(f.path));
        QVERIFY(!isOwnersAlone(QFileInfo(f.path).absolutePath()));

        auto store = f.open();
        // Must be registered before the read that logs the message. Qt Test also fails the test if
        // the message does not arrive, so this line checks the logging.
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(QStringLiteral("No system keychain answered; terminal credentials are kept in "
                                      "%1 (readable by this user only).")
                           .arg(f.path)));
        QCOMPARE(await(store->read("k.token")), std::optional<QString>("secret-1"));
        QVERIFY(isOwnersAlone(f.path));
        QVERIFY(isOwnersAlone(QFileInfo(f.path).absolutePath()));
    }

    // The whole terminal: paired once, then started again on the same device.
    void pairingSurvivesRestart_data()
    {
        QTest::addColumn<bool>("keychain");
        QTest::newRow("system keychain") << true;
        QTest::newRow("no keychain: credentials file") << false;
    }

    void pairingSurvivesRestart()
    {
        QFETCH(bool, keychain);
        StoreFixture f;
        f.keychain->available = keychain;
        SessionDevice device;
        // Gives the device's scope a store over the fixture's keychain and path. The lambdas hold
        // f by reference, so f has to be declared before device in order to be destroyed after it.
        device.overrides = [&f](Scope &scope) {
            scope.override(posSecretStoreProvider, [&f](Scope &) { return f.open(); });
        };
        device.cloud.on("POST", "/v2/pos/terminals/pair",
            FakeReply::json({ { "terminal_token", "tok-paired-7" },
                { "terminal", terminalJson(7, 3, "Front till", "Casa Lola") } }));
        device.acceptEveryTerminal();

        device.start();
        QCOMPARE(device.state().phase, PosSessionPhase::unpaired);
        await(device.session().pair("en", "123456"));
        QCOMPARE(device.state().phase, PosSessionPhase::locked);

        // The second start stands for the restart. Reaching the locked phase without another
        // pair() call means that the pairing was read back from storage.
        device.start();
        QCOMPARE(device.state().phase, PosSessionPhase::locked);
        QCOMPARE(device.state().terminalId, 7);
        const auto bootstrap = device.cloud.requests("GET", "/v2/pos/terminals/7/bootstrap");
        QVERIFY(!bootstrap.isEmpty());
        // The last request belongs to the latest start, so its token came from the credential
        // store.
        QCOMPARE(bootstrap.last().header("X-Terminal-Token"), QByteArray("tok-paired-7"));
        QVERIFY(!device.settingsFileContains("tok-paired-7"));
        // The token is in the file exactly when there is no keychain, and the settings file does
        // not hold it in either case.
        QCOMPARE(f.fileBytes().contains("tok-paired-7"), !keychain);
        QCOMPARE(device.scope->read(posSecretStoreProvider).holder(),
            keychain ? POSCredentialHolder::keychain : POSCredentialHolder::credentialsFile);
    }

private:
    // A member, so that the folder lasts as long as the test object and is not removed after
    // initTestCase().
    QTemporaryDir m_settingsDir;
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secret_store.moc"
