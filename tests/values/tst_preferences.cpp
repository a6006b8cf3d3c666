#include "shared/platform/pos_device_capabilities.h"
#include "shared/preferences/platform_pos_preferences_store.h"
#include "support/file_modes.h"
#include "support/qcoro_test.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvale;

Q_DECLARE_METATYPE(POSRuntimePlatform)
Q_DECLARE_METATYPE(POSDeviceClass)

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void unsetKeysReadAsAbsent();
    void roundTripKeepsTypesAfterReopening();
    void laterWritesReplaceAndRemoveForgets();
    void storageFailuresAreReported();
    void removingAKeyWithoutANameRemovesNothing_data();
    void removingAKeyWithoutANameRemovesNothing();
    void settingsAreTheUsersAlone_data();
    void settingsAreTheUsersAlone();
    void providerGivesOneStore();

    void deviceClass_data();
    void deviceClass();
    void currentPlatformIsTheHost();

private:
    QString settingsFile() const { return m_dir->filePath(QStringLiteral("prefs.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPreferences::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestPreferences::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPreferences::unsetKeysReadAsAbsent()
{
    PlatformPOSPreferencesStore store(settingsFile());
    QCOMPARE(test::await(store.getBool("pos.receipt.reprint_enabled")), std::nullopt);
    QCOMPARE(test::await(store.getInt("quorvale.pos.session.user_id")), std::nullopt);
    QCOMPARE(test::await(store.getString("quorvale.pos.language")), std::nullopt);

    // Removing what was never written is no error and writes nothing harmful.
    test::await(store.remove("pos.realtime.popup_enabled"));
    QCOMPARE(test::await(store.getBool("pos.realtime.popup_enabled")), std::nullopt);
}

void TestPreferences::roundTripKeepsTypesAfterReopening()
{
    {
        PlatformPOSPreferencesStore store(settingsFile());
        test::await(store.setBool("pos.realtime.alert_sound_enabled", false));
        test::await(store.setBool("pos.receipt.reprint_enabled", true));
        test::await(store.setInt("quorvale.pos.session.restaurant_id", 42));
        test::await(store.setInt("big", std::numeric_limits<qint64>::min()));
        test::await(store.setString("quorvale.pos.language", "zh-TW"));
        test::await(store.setString("looks.like.number", "42"));
        test::await(store.setString("looks.like.flag", "true"));
        test::await(store.setString("tricky", QStringLiteral("@a, b;\n\"c\" = é")));
        test::await(store.setString("empty", QString()));
    }

    // A terminal started again finds the file on disk; a copy under a new name is read afresh,
    // past the settings cache of this process.
    const QString reopened = m_dir->filePath(QStringLiteral("reopened.ini"));
    QVERIFY(QFile::copy(settingsFile(), reopened));

    PlatformPOSPreferencesStore store(reopened);
    QCOMPARE(test::await(store.getBool("pos.realtime.alert_sound_enabled")), false);
    QCOMPARE(test::await(store.getBool("pos.receipt.reprint_enabled")), true);
    QCOMPARE(test::await(store.getInt("quorvale.pos.session.restaurant_id")), qint64(42));
    QCOMPARE(test::await(store.getInt("big")), std::numeric_limits<qint64>::min());
    QCOMPARE(test::await(store.getString("quorvale.pos.language")), QStringLiteral("zh-TW"));
    QCOMPARE(test::await(store.getString("looks.like.number")), QStringLiteral("42"));
    QCOMPARE(test::await(store.getString("looks.like.flag")), QStringLiteral("true"));
    QCOMPARE(test::await(store.getString("tricky")), QStringLiteral("@a, b;\n\"c\" = é"));
    QCOMPARE(test::await(store.getString("empty")), QString(""));

    // A key holds one value of one type: reading it as another type finds nothing.
    QCOMPARE(test::await(store.getString("pos.receipt.reprint_enabled")), std::nullopt);
    QCOMPARE(test::await(store.getInt("pos.receipt.reprint_enabled")), std::nullopt);
    QCOMPARE(test::await(store.getString("quorvale.pos.session.restaurant_id")), std::nullopt);
    QCOMPARE(test::await(store.getBool("quorvale.pos.session.restaurant_id")), std::nullopt);
    QCOMPARE(test::await(store.getInt("looks.like.number")), std::nullopt);
    QCOMPARE(test::await(store.getBool("looks.like.flag")), std::nullopt);
}

void TestPreferences::laterWritesReplaceAndRemoveForgets()
{
    PlatformPOSPreferencesStore writer(settingsFile());
    PlatformPOSPreferencesStore reader(settingsFile());

    test::await(writer.setInt("quorvale.pos.update.installed_display_build", 7));
    QCOMPARE(test::await(reader.getInt("quorvale.pos.update.installed_display_build")), qint64(7));

    test::await(writer.setString("quorvale.pos.update.installed_display_build", "7b"));
    QCOMPARE(test::await(reader.getInt("quorvale.pos.update.installed_display_build")),
             std::nullopt);
    QCOMPARE(test::await(reader.getString("quorvale.pos.update.installed_display_build")),
             QStringLiteral("7b"));

    test::await(writer.remove("quorvale.pos.update.installed_display_build"));
    QCOMPARE(test::await(reader.getString("quorvale.pos.update.installed_display_build")),
             std::nullopt);

    PlatformPOSPreferencesStore afterRestart(settingsFile());
    QCOMPARE(test::await(afterRestart.getString("quorvale.pos.update.installed_display_build")),
             std::nullopt);
}

void TestPreferences::storageFailuresAreReported()
{
    // A directory where the settings file should be: the file can be neither read nor written.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("prefs.ini")));
    PlatformPOSPreferencesStore store(settingsFile());

    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.getBool("flag")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.getInt("number")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.getString("text")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.setBool("flag", true)));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.setInt("number", 1)));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.setString("text", "x")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.remove("text")));
}

void TestPreferences::removingAKeyWithoutANameRemovesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    QTest::newRow("slash") << QStringLiteral("/");
    QTest::newRow("slashes and a backslash") << QStringLiteral("/\\/");
}

void TestPreferences::removingAKeyWithoutANameRemovesNothing()
{
    QFETCH(QString, key);
    PlatformPOSPreferencesStore store(settingsFile());
    test::await(store.setString(QStringLiteral("quorvale.pos.session.terminal_name"), "Till"));
    test::await(store.setInt(QStringLiteral("pos.printer.network.port"), 9100));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(store.remove(key)));
    QCOMPARE(test::await(store.getString(QStringLiteral("quorvale.pos.session.terminal_name"))),
             QStringLiteral("Till"));
    QCOMPARE(test::await(store.getInt(QStringLiteral("pos.printer.network.port"))), qint64(9100));
}

void TestPreferences::settingsAreTheUsersAlone_data()
{
    QTest::addColumn<bool>("leftOpenBefore");
    QTest::newRow("new file") << false;
    QTest::newRow("file an earlier version left readable by others") << true;
}

void TestPreferences::settingsAreTheUsersAlone()
{
    QFETCH(bool, leftOpenBefore);
    const test::WorldReadableUmask umask;
    const QString folder = m_dir->filePath(QStringLiteral("config"));
    const QString file = QDir(folder).filePath(QStringLiteral("prefs.ini"));
    if (leftOpenBefore) {
        QVERIFY(QDir().mkpath(folder));
        QFile open(file);
        QVERIFY(open.open(QIODevice::WriteOnly));
        QVERIFY(open.setPermissions(open.permissions() | QFileDevice::ReadOther));
    }
    PlatformPOSPreferencesStore store(file);
    test::await(store.setString(QStringLiteral("quorvale.pos.session.terminal_name"), "Till"));
    QVERIFY(test::isOwnersAlone(file));
    QVERIFY(test::isOwnersAlone(folder));
    test::await(store.remove(QStringLiteral("quorvale.pos.session.terminal_name")));
    QVERIFY(test::isOwnersAlone(file));
}

void TestPreferences::providerGivesOneStore()
{
    Scope scope;
    POSPreferencesStore &first = scope.read(posPreferencesStoreProvider);
    QVERIFY(dynamic_cast<PlatformPOSPreferencesStore *>(&first));
    QCOMPARE(&scope.read(posPreferencesStoreProvider), &first);
}

void TestPreferences::deviceClass_data()
{
    QTest::addColumn<POSRuntimePlatform>("platform");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<POSDeviceClass>("expected");

    using P = POSRuntimePlatform;
    using C = POSDeviceClass;
    QTest::newRow("linux small window") << P::linux << QSizeF(300, 500) << C::desktop;
    QTest::newRow("windows small window") << P::windows << QSizeF(300, 500) << C::desktop;
    QTest::newRow("macos large") << P::macos << QSizeF(2560, 1440) << C::desktop;
    QTest::newRow("android tablet at the limit") << P::android << QSizeF(600, 960) << C::tablet;
    QTest::newRow("android tablet landscape") << P::android << QSizeF(1280, 800) << C::tablet;
    QTest::newRow("android phone") << P::android << QSizeF(599, 1280) << C::phone;
    QTest::newRow("ios phone landscape") << P::ios << QSizeF(1280, 599.5) << C::phone;
    QTest::newRow("ios tablet") << P::ios << QSizeF(768, 1024) << C::tablet;
    QTest::newRow("browser wide") << P::web << QSizeF(1280, 800) << C::web;
    QTest::newRow("browser narrow") << P::web << QSizeF(400, 800) << C::phone;
    QTest::newRow("unknown large") << P::unknown << QSizeF(600, 600) << C::desktop;
    QTest::newRow("unknown small") << P::unknown << QSizeF(599, 2000) << C::phone;
}

void TestPreferences::deviceClass()
{
    QFETCH(POSRuntimePlatform, platform);
    QFETCH(QSizeF, size);
    QFETCH(POSDeviceClass, expected);
    QCOMPARE(POSDeviceCapabilities::fromSizeAndPlatform(size, platform).deviceClass, expected);
}

void TestPreferences::currentPlatformIsTheHost()
{
    // This suite builds and runs on Linux, where any window is a desktop.
    QCOMPARE(POSDeviceCapabilities::currentPlatform(), POSRuntimePlatform::linux);
    QCOMPARE(POSDeviceCapabilities::fromSize(QSizeF(300, 500)).deviceClass,
             POSDeviceClass::desktop);
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
