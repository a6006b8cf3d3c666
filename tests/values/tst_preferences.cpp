/*
 * Tests a store that keeps typed preferences in an INI file, the document class that edits such
 * files, and the choice of a device class. Each test works in a temporary directory that init()
 * renews, and test::await runs every store call to its end before the next line. Values written by
 * the store carry their type as a prefix, such as text:de, int:7 or bool:true. QSettings serves as
 * the reference: files must read the same through it, and foreign content must survive an edit.
 * Storage failures have to arrive as exceptions and leave the file as it was.
 */
#include "shared/platform/pos_device_capabilities.h"
#include "shared/preferences/platform_pos_preferences_store.h"
#include "shared/preferences/pos_ini_document.h"
#include "support/file_modes.h"
#include "support/nearly_full_disk.h"
#include "support/qcoro_test.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace quorvale;

// Both enums are column types in the device table, which stores its cells as metatypes.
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
    void aMalformedFileIsNeitherReadNorRewritten();
    void aFullDiskLeavesTheFileWhole();
    void valuesReadAsQSettingsWritesThem_data();
    void valuesReadAsQSettingsWritesThem();
    void editsKeepEverythingElseTheFileHolds();
    void filesEditedFaithfullyOrNotAtAll_data();
    void filesEditedFaithfullyOrNotAtAll();
    void brokenTextIsWrittenAsQSettingsWritesIt_data();
    void brokenTextIsWrittenAsQSettingsWritesIt();
    void removingAKeyWithoutANameRemovesNothing_data();
    void removingAKeyWithoutANameRemovesNothing();
    void settingsAreTheUsersAlone_data();
    void settingsAreTheUsersAlone();
    void providerGivesOneStore();

    void deviceClass_data();
    void deviceClass();
    void currentPlatformIsTheHost();

private:
    // Built from m_dir, so it may be called only after init() has run for the current test.
    QString settingsFile() const { return m_dir->filePath(QStringLiteral("prefs.ini")); }
    // What QSettings of a fresh process finds under `key`: the file is read through a copy of
    // its own, past the settings cache of this process.
    QVariant readByQSettings(const QString &file, const QString &key) const;
    QVariantMap allByQSettings(const QString &file) const;

    // Owns the directory of the current test. Replacing or destroying the object deletes the
    // directory with all files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPreferences::initTestCase()
{
    // Turns the standard locations into Qt's test locations, so a path taken from them does not
    // touch the settings of whoever runs the suite.
    QStandardPaths::setTestModeEnabled(true);
}

void TestPreferences::init()
{
    // init() runs before each test and each data row, so no row sees a file left by another. The
    // new directory is made before the assignment deletes the old one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// A key that was never written reads as nullopt and not as false, 0 or an empty string. Choosing a
// default is thus left to the caller. The file does not exist yet when the store is opened, and
// that is no error either.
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

// Writes with one store, then reads a copy of the file with another, so a value can only have come
// from the disk. The inner block ends the first store before the copy is made.
void TestPreferences::roundTripKeepsTypesAfterReopening()
{
    {
        PlatformPOSPreferencesStore store(settingsFile());
        test::await(store.setBool("pos.realtime.alert_sound_enabled", false));
        test::await(store.setBool("pos.receipt.reprint_enabled", true));
        test::await(store.setInt("quorvale.pos.session.restaurant_id", 42));
        // The smallest qint64 checks that the sign and all 19 digits survive the trip through
        // text.
        test::await(store.setInt("big", std::numeric_limits<qint64>::min()));
        test::await(store.setString("quorvale.pos.language", "zh-TW"));
        // This string and the next look like a number and a flag. The stored type prefix keeps
        // them strings: the file holds text:42, not int:42.
        test::await(store.setString("looks.like.number", "42"));
        test::await(store.setString("looks.like.flag", "true"));
        // Packs characters with a meaning in INI files into one value: a leading at sign, a comma,
        // a semicolon, a line break, quotes and an equals sign, plus one letter beyond ASCII.
        test::await(store.setString("tricky", QStringLiteral("@a, b;\n\"c\" = é")));
        test::await(store.setString("empty", QString()));
    }

    // A terminal started again finds the file on disk; a copy under a new name is read afresh,
    // past the settings cache of this process.
    const QString reopened = m_dir->filePath(QStringLiteral("reopened.ini"));
    // QFile::copy does not overwrite, so the target name must be unused in this directory.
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
    // Stored from a null QString, yet it reads back as a value that is present and empty. An unset
    // key would give nullopt and fail here.
    QCOMPARE(test::await(store.getString("empty")), QString(""));

    // A key holds one value of one type: reading it as another type finds nothing.
    QCOMPARE(test::await(store.getString("pos.receipt.reprint_enabled")), std::nullopt);
    QCOMPARE(test::await(store.getInt("pos.receipt.reprint_enabled")), std::nullopt);
    QCOMPARE(test::await(store.getString("quorvale.pos.session.restaurant_id")), std::nullopt);
    QCOMPARE(test::await(store.getBool("quorvale.pos.session.restaurant_id")), std::nullopt);
    // The text "42" is not converted on request; the type it was written with decides.
    QCOMPARE(test::await(store.getInt("looks.like.number")), std::nullopt);
    QCOMPARE(test::await(store.getBool("looks.like.flag")), std::nullopt);
}

// Two stores share one path, and the reader must see each write, change of type and removal at
// once. A store that kept values from its first read would fail the checks after the second write.
void TestPreferences::laterWritesReplaceAndRemoveForgets()
{
    PlatformPOSPreferencesStore writer(settingsFile());
    PlatformPOSPreferencesStore reader(settingsFile());

    test::await(writer.setInt("quorvale.pos.update.installed_display_build", 7));
    QCOMPARE(test::await(reader.getInt("quorvale.pos.update.installed_display_build")), qint64(7));

    // Writing the same key as text replaces the number. Were the two types kept side by side,
    // getInt would still find 7.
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

    // A read must throw here. Returning nullopt would make an unreadable file look like one in
    // which the key was never set.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.getBool("flag")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.getInt("number")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.getString("text")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.setBool("flag", true)));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.setInt("number", 1)));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.setString("text", "x")));
    // Removing fails as well, although the key was never stored: with the file unreadable, its
    // absence cannot be known.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.remove("text")));
}

QVariant TestPreferences::readByQSettings(const QString &file, const QString &key) const
{
    // A random name makes each copy new to QSettings, which shares its cached data between objects
    // opened on the same path. The Id128 form is plain hex digits without braces or dashes. The
    // copies are deleted together with m_dir.
    const QString copy = m_dir->filePath(QUuid::createUuid().toString(QUuid::Id128) + ".ini");
    if (!QFile::copy(file, copy))
        return {};
    // A failed copy above and a key that is not there both give an invalid QVariant, which
    // toString() turns into an empty string.
    return QSettings(copy, QSettings::IniFormat).value(key);
}

// Collects the whole file as QSettings sees it, so two states can be compared in one step. Keys in
// a section carry its name, as in group/key, while those under [General] stand alone. A failed
// copy gives an empty map, so callers should check that the map holds something.
QVariantMap TestPreferences::allByQSettings(const QString &file) const
{
    const QString copy = m_dir->filePath(QUuid::createUuid().toString(QUuid::Id128) + ".ini");
    if (!QFile::copy(file, copy))
        return {};
    const QSettings settings(copy, QSettings::IniFormat);
    QVariantMap all;
    for (const QString &key : settings.allKeys())
        all.insert(key, settings.value(key));
    return all;
}

void TestPreferences::aMalformedFileIsNeitherReadNorRewritten()
{
    // The second line is a good entry and the third has no equals sign. One bad line is enough to
    // refuse the whole file.
    const QByteArray malformed = "[General]\nquorvale.pos.language=text:de\nno equals sign\n";
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(malformed);
    file.close();
    PlatformPOSPreferencesStore store(settingsFile());
    // Even the intact key is not returned, so the caller learns of the damage instead of working
    // with part of the settings.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.getString("quorvale.pos.language")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(store.setString("quorvale.pos.language", "en")));
    // The refused write must not have touched the file. Comparing bytes also rules out a rewrite
    // with the same meaning.
    QCOMPARE(test::bytesOf(settingsFile()), malformed);
}

// A write that the disk cuts short fails, and the file keeps every key it held; it does not
// pass for stored with the file cut at a page.
void TestPreferences::aFullDiskLeavesTheFileWhole()
{
    test::NearlyFullDisk disk;
    // The small disk cannot be set up everywhere. The test is then skipped with the reason given,
    // and does not count as failed.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString file = disk.filePath(QStringLiteral("config/quorvale_pos.conf"));
    PlatformPOSPreferencesStore store(file);
    for (int i = 0; i < 40; ++i) {
        test::await(store.setString(QStringLiteral("quorvale.pos.session.item_%1").arg(i),
                                    QStringLiteral("value %1").arg(i)));
    }
    const QByteArray before = test::bytesOf(file);
    // The 40 short entries must take less than one page, so that it is the long value below that
    // needs a second one.
    QVERIFY(before.size() < test::NearlyFullDisk::pageSize);
    // One page left: the new file's first page is written, its second is not.
    QVERIFY(disk.leaveFree(1));

    // With 6000 characters the new content no longer fits the space left. The failure has to
    // surface from this call and must not be swallowed.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             test::await(store.setString(QStringLiteral("quorvale.pos.update.notes"),
                                                         QString(6000, 'x'))));

    QCOMPARE(test::bytesOf(file), before);
    // Hidden files are listed too, so a half-written helper file beside the settings would show up
    // whatever its name.
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("quorvale_pos.conf")});
    // A store opened after the failure must find every old entry, as a terminal started again
    // would.
    PlatformPOSPreferencesStore restarted(file);
    for (int i = 0; i < 40; ++i) {
        QCOMPARE(test::await(restarted.getString(QStringLiteral("quorvale.pos.session.item_%1").arg(i))),
                 QStringLiteral("value %1").arg(i));
    }
    QCOMPARE(test::await(restarted.getString(QStringLiteral("quorvale.pos.update.notes"))),
             std::nullopt);

    // With room again the same write is stored.
    disk.release();
    // Uses the store whose write has just failed: the failure must not leave it unable to write.
    test::await(store.setString(QStringLiteral("quorvale.pos.update.notes"), QString(6000, 'x')));
    // This store was opened before the write and still sees the new value, so it cannot be
    // answering from an earlier read.
    QCOMPARE(test::await(restarted.getString(QStringLiteral("quorvale.pos.update.notes"))),
             QString(6000, 'x'));
    QCOMPARE(test::await(restarted.getString(QStringLiteral("quorvale.pos.session.item_39"))),
             QStringLiteral("value 39"));
}

void TestPreferences::valuesReadAsQSettingsWritesThem_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("zh-TW");
    QTest::newRow("empty") << QString("");
    // Blanks around an unquoted INI value are dropped on reading, so this one survives only if it
    // is quoted.
    QTest::newRow("blanks around") << QStringLiteral("  padded\t ");
    // Without quotes QSettings would split the value at the comma into a list and take the
    // semicolon for the start of a comment.
    QTest::newRow("separators") << QStringLiteral("a, b; c = d");
    QTest::newRow("json list") << QStringLiteral(R"(["order.created:order:815","waiter-call:4"])");
    // In a raw string the backslashes are ordinary characters. They must be escaped in the file,
    // or \x41 would come back as the letter A.
    QTest::newRow("quotes and backslashes") << QStringLiteral(R"(say "hi" \ \n \x41)");
    QTest::newRow("line breaks and tabs") << QStringLiteral("one\ntwo\r\nthree\tfour");
    // A hex escape has no fixed length: character 1 written as \x1 and followed by a plain f would
    // read as the one character \x1f. A hex digit right after such an escape therefore needs
    // escaping as well.
    QTest::newRow("control characters before digits")
        << QString(QChar(0)) + "12" + QChar(1) + "f" + QChar(0x1b) + "9a";
    // The four bytes make one character beyond the 16-bit range, which QString holds as two
    // halves; they have to be written as one.
    QTest::newRow("beyond ASCII") << QString::fromUtf8("café 中文 \xF0\x9F\x8D\x95 \x7F");
    QTest::newRow("a leading at sign") << QStringLiteral("@Variant(nothing)");
    // A leading at sign marks typed values in QSettings files and is escaped by doubling. Text
    // that already starts with two must come back with both.
    QTest::newRow("two leading at signs") << QStringLiteral("@@x");
}

// The file stays one that QSettings reads as it wrote it, both ways.
void TestPreferences::valuesReadAsQSettingsWritesThem()
{
    QFETCH(QString, value);
    // Empty input is a valid document without keys, not a parse error.
    std::optional<PosIniDocument> written = PosIniDocument::parse({});
    QVERIFY(written);
    QVERIFY(written->setText(QStringLiteral("quorvale.pos.key"), value));
    // The slash puts this key into a section, and the blank in its name must be encoded in the
    // file.
    QVERIFY(written->setText(QStringLiteral("printers/kitchen host"), value));
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(written->bytes());
    file.close();
    QCOMPARE(readByQSettings(settingsFile(), "quorvale.pos.key").toString(), value);
    QCOMPARE(readByQSettings(settingsFile(), "printers/kitchen host").toString(), value);

    const QString byQt = m_dir->filePath(QStringLiteral("qt.ini"));
    {
        // The block matters: QSettings writes its changes to disk when it is destroyed, and the
        // file is parsed straight after.
        QSettings settings(byQt, QSettings::IniFormat);
        settings.setValue(QStringLiteral("quorvale.pos.key"), value);
        settings.setValue(QStringLiteral("printers/kitchen host"), value);
    }
    const std::optional<PosIniDocument> read = PosIniDocument::parse(test::bytesOf(byQt));
    QVERIFY(read);
    // The document class knows no type prefixes; they belong to the store. Here the text must
    // match as it stands.
    QCOMPARE(read->text(QStringLiteral("quorvale.pos.key")), value);
    QCOMPARE(read->text(QStringLiteral("printers/kitchen host")), value);
}

// A file that QSettings wrote (the printer settings share it) keeps every other key, list,
// typed value and comment when the store changes its own keys.
void TestPreferences::editsKeepEverythingElseTheFileHolds()
{
    {
        // The file starts out written by QSettings itself. The first five keys carry no type
        // prefix and so are foreign to the store; the last two look like its own.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("pos.printer.network.profiles"),
                          QStringLiteral(R"([{"id":"12","host":"127.0.0.1"}])"));
        settings.setValue(QStringLiteral("pos.printer.network.timeout_ms"), 8000);
        settings.setValue(QStringLiteral("list"), QStringList{"a", "b c"});
        settings.setValue(QStringLiteral("bytes"), QByteArray("\x01\x02"));
        settings.setValue(QStringLiteral("group/key"), QStringLiteral("in a section"));
        settings.setValue(QStringLiteral("quorvale.pos.language"), QStringLiteral("text:de"));
        settings.setValue(QStringLiteral("pos.receipt.reprint_enabled"), QStringLiteral("bool:true"));
    }
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::Append));
    // Adds a second [General] section that repeats a key already in the file. Reading must take
    // the later line, giving fr, and leave the trailing comment out of the value.
    file.write("; a note someone left\n[General]\nquorvale.pos.language=text:fr ; later wins\n");
    file.close();

    PlatformPOSPreferencesStore store(settingsFile());
    QCOMPARE(test::await(store.getString("quorvale.pos.language")), QStringLiteral("fr"));
    // The key exists, but its value has no type prefix, so the store reports nothing rather than
    // guess a type.
    QCOMPARE(test::await(store.getString("list")), std::nullopt);
    // The key now stands in the file twice. The new value must win whichever line is changed, so
    // an older one may not remain in force after it.
    test::await(store.setString("quorvale.pos.language", "es"));
    test::await(store.remove("pos.receipt.reprint_enabled"));
    test::await(store.setInt("pos.realtime.last_event_id.r12.t7", 7));
    // Belongs to a section the file already has, next to group/key.
    test::await(store.setString("group/added", "new"));

    const QString copy = m_dir->filePath(QStringLiteral("after.ini"));
    QVERIFY(QFile::copy(settingsFile(), copy));
    QSettings after(copy, QSettings::IniFormat);
    // QSettings must still accept the edited file as well-formed; the value checks below mean
    // little otherwise.
    QCOMPARE(after.status(), QSettings::NoError);
    QCOMPARE(after.value("pos.printer.network.profiles").toString(),
             QStringLiteral(R"([{"id":"12","host":"127.0.0.1"}])"));
    QCOMPARE(after.value("pos.printer.network.timeout_ms").toInt(), 8000);
    QCOMPARE(after.value("list").toStringList(), (QStringList{"a", "b c"}));
    QCOMPARE(after.value("bytes").toByteArray(), QByteArray("\x01\x02"));
    QCOMPARE(after.value("group/key").toString(), QStringLiteral("in a section"));
    QCOMPARE(after.value("group/added").toString(), QStringLiteral("text:new"));
    QCOMPARE(after.value("quorvale.pos.language").toString(), QStringLiteral("text:es"));
    QCOMPARE(after.value("pos.realtime.last_event_id.r12.t7").toString(), QStringLiteral("int:7"));
    QVERIFY(!after.contains("pos.receipt.reprint_enabled"));
    // QSettings does not hand out comments, so this one has to be looked for in the raw bytes.
    QVERIFY(test::bytesOf(settingsFile()).contains("; a note someone left"));
}

// Each row gives a file, a key, whether to remove or to set it, and whether that edit is possible
// without changing what QSettings reads for other keys.
void TestPreferences::filesEditedFaithfullyOrNotAtAll_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("editable");

    // %2F is an encoded slash, so this entry under [General] is the key a/b. Setting a/b must
    // change this line; adding b to a new section [a] would leave two entries for one key.
    const QByteArray slashed = "[General]\na%2Fb=1\nc=2\n";
    QTest::newRow("encoded slash in a key without a section") << slashed << "a/b" << false << true;
    QTest::newRow("encoded slash in a key without a section, removed")
        << slashed << "a/b" << true << true;
    // The file holds a\b, and QSettings reads a backslash in a key as a slash, so this too is a/b.
    QTest::newRow("backslash in a key without a section")
        << QByteArray("[General]\na\\b=1\n") << "a/b" << false << true;
    QTest::newRow("encoded slash in a section's key")
        << QByteArray("[a]\nb%2Fc=1\n") << "a/b/c" << false << true;

    // QSettings reads everything after a quote that is never closed as part of that value.
    const QByteArray open = "[General]\nfirst=1\nnote=\"never closed\nlater=1\n";
    // Text put at the end of the file would become part of the open value, so QSettings would
    // never see the new key.
    QTest::newRow("a new key after an unterminated quote") << open << "added" << false << false;
    QTest::newRow("a new section after an unterminated quote")
        << open << "group/added" << false << false;
    // The open value reaches to the end of the file and already contains the line later=1.
    // Replacing the value replaces that text too, and no other key is lost.
    QTest::newRow("the key of the unterminated quote") << open << "note" << false << true;
    QTest::newRow("the key of the unterminated quote, removed") << open << "note" << true << true;
    QTest::newRow("a key before an unterminated quote") << open << "first" << false << true;
    // There is room here: section [s] ends before the open quote in [t], so the new key can go in
    // front of it.
    QTest::newRow("a section before an unterminated quote")
        << QByteArray("[s]\nk=1\n\n[t]\nnote=\"open\n") << "s/added" << false << true;
}

// A settings file someone else wrote is changed only where the edit means it: QSettings reads
// every other key as before. Where that cannot be done, the write fails and the file stays.
void TestPreferences::filesEditedFaithfullyOrNotAtAll()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(bool, remove);
    QFETCH(bool, editable);
    QFile written(settingsFile());
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(file);
    written.close();
    const QVariantMap before = allByQSettings(settingsFile());
    // A failed copy would give an empty map and make the later comparison meaningless.
    QVERIFY(!before.isEmpty());

    PlatformPOSPreferencesStore store(settingsFile());
    // The lambda delays the call, so it starts only inside the exception check or the await that
    // uses it.
    auto edit = [&] { return remove ? store.remove(key) : store.setString(key, "new"); };
    if (!editable) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(edit()));
        // A refused edit must leave every byte alone, not just the meaning.
        QCOMPARE(test::bytesOf(settingsFile()), file);
        return;
    }
    test::await(edit());
    QVariantMap expected = before;
    if (remove)
        expected.remove(key);
    else
        expected.insert(key, QStringLiteral("text:new"));
    // Comparing whole maps shows any other key that was changed, lost or added along with the
    // edited one.
    QCOMPARE(allByQSettings(settingsFile()), expected);
    QCOMPARE(test::await(store.getString(key)),
             remove ? std::nullopt : std::optional<QString>(QStringLiteral("new")));
}

void TestPreferences::brokenTextIsWrittenAsQSettingsWritesIt_data()
{
    QTest::addColumn<QString>("value");
    // Together the two halves form one character in UTF-16; neither is valid without the other.
    const QChar high(0xD83C);
    const QChar low(0xDF55);
    // The control case, since this text is valid. The rows after it break the pair in different
    // places.
    QTest::newRow("a whole pair") << QString(high) + low;
    QTest::newRow("a lone first half") << QString(high) + "x";
    QTest::newRow("a lone second half") << QString(low) + "x";
    // The first half stays alone, and the second one must still join with the half that follows
    // it.
    QTest::newRow("a first half twice") << QString(high) + high + low;
    QTest::newRow("a lone half before wide text") << QString(high) + QString::fromUtf8("é");
    // The quote has to be escaped, so the unpaired half is followed by an escape sequence instead
    // of plain text.
    QTest::newRow("a lone half before an escaped character") << QString(high) + "\"q";
    QTest::newRow("a lone half at the end") << QStringLiteral("x") + high;
    QTest::newRow("a lone half before a blank") << QString(high) + " ";
}

// Text that is not valid UTF-16 is stored in the bytes that QSettings would write for it.
void TestPreferences::brokenTextIsWrittenAsQSettingsWritesIt()
{
    QFETCH(QString, value);
    std::optional<PosIniDocument> written = PosIniDocument::parse({});
    QVERIFY(written);
    QVERIFY(written->setText(QStringLiteral("key"), value));
    const QString byQt = m_dir->filePath(QStringLiteral("qt.ini"));
    {
        QSettings settings(byQt, QSettings::IniFormat);
        settings.setValue(QStringLiteral("key"), value);
    }
    // Compares bytes and not values, because a lone half has no valid UTF-8 form and could not be
    // read back unchanged. The header and line ends that the document class produces must match as
    // well.
    QCOMPARE(written->bytes(), test::bytesOf(byQt));
}

// Each of these keys is empty once its separators are taken away. QSettings takes the removal of
// an empty key as a request to delete everything, which a caller's unset variable must not bring
// about.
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
    // std::invalid_argument is not a std::runtime_error, so a bad key can be told apart from a
    // storage failure.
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
    // Held until the end of the test so that each file below is created under it. Access for the
    // owner alone then has to come from the store and not from the environment.
    const test::WorldReadableUmask umask;
    // In the new-file row this folder does not exist yet, so the store has to create it, and with
    // the right permissions.
    const QString folder = m_dir->filePath(QStringLiteral("config"));
    const QString file = QDir(folder).filePath(QStringLiteral("prefs.ini"));
    if (leftOpenBefore) {
        QVERIFY(QDir().mkpath(folder));
        QFile open(file);
        QVERIFY(open.open(QIODevice::WriteOnly));
        // Adds reading by others to whatever the file already allows. The store must take it away
        // on its next write.
        QVERIFY(open.setPermissions(open.permissions() | QFileDevice::ReadOther));
    }
    PlatformPOSPreferencesStore store(file);
    test::await(store.setString(QStringLiteral("quorvale.pos.session.terminal_name"), "Till"));
    QVERIFY(test::isOwnersAlone(file));
    QVERIFY(test::isOwnersAlone(folder));
    test::await(store.remove(QStringLiteral("quorvale.pos.session.terminal_name")));
    // Removing a key rewrites the file too, and the permissions must hold after that as well.
    QVERIFY(test::isOwnersAlone(file));
}

void TestPreferences::providerGivesOneStore()
{
    Scope scope;
    POSPreferencesStore &first = scope.read(posPreferencesStoreProvider);
    // Checks the concrete type behind the interface, so another implementation in its place would
    // be noticed.
    QVERIFY(dynamic_cast<PlatformPOSPreferencesStore *>(&first));
    // Addresses are compared, not contents: a second read in the same scope must return the object
    // made by the first.
    QCOMPARE(&scope.read(posPreferencesStoreProvider), &first);
}

void TestPreferences::deviceClass_data()
{
    QTest::addColumn<POSRuntimePlatform>("platform");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<POSDeviceClass>("expected");

    using P = POSRuntimePlatform;
    using C = POSDeviceClass;
    // On the three desktop systems the size plays no part; even a window as small as a phone is a
    // desktop.
    QTest::newRow("linux small window") << P::linux << QSizeF(300, 500) << C::desktop;
    QTest::newRow("windows small window") << P::windows << QSizeF(300, 500) << C::desktop;
    QTest::newRow("macos large") << P::macos << QSizeF(2560, 1440) << C::desktop;
    // On Android and iOS the shorter side decides, and 600 itself already counts as a tablet.
    QTest::newRow("android tablet at the limit") << P::android << QSizeF(600, 960) << C::tablet;
    QTest::newRow("android tablet landscape") << P::android << QSizeF(1280, 800) << C::tablet;
    // The long side of 1280 does not help: 599 is below the limit. This also keeps the class the
    // same when the device is turned.
    QTest::newRow("android phone") << P::android << QSizeF(599, 1280) << C::phone;
    // Sizes can be fractional. 599.5 is compared as it is; rounded up to 600 it would become a
    // tablet.
    QTest::newRow("ios phone landscape") << P::ios << QSizeF(1280, 599.5) << C::phone;
    QTest::newRow("ios tablet") << P::ios << QSizeF(768, 1024) << C::tablet;
    QTest::newRow("browser wide") << P::web << QSizeF(1280, 800) << C::web;
    // A narrow browser is treated as a phone, while a wide one has a class of its own and is
    // neither tablet nor desktop.
    QTest::newRow("browser narrow") << P::web << QSizeF(400, 800) << C::phone;
    // An unknown platform has the same limit of 600, but from there on it is a desktop and not a
    // tablet.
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
    // fromSize takes no platform and uses the current one, which is why 300 by 500 gives a desktop
    // here and not a phone.
    QCOMPARE(POSDeviceCapabilities::fromSize(QSizeF(300, 500)).deviceClass,
             POSDeviceClass::desktop);
}

// Runs on a QCoreApplication without a window system. The device tests need none, as sizes and
// platforms are passed in as plain values.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
