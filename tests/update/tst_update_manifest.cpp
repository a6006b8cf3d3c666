// The update manifest reader, its trust rules, the version arithmetic, the update state record
// and the install guard as the updater asks it.

#include "features/update/application/pos_update_install_guard.h"
#include "features/update/domain/pos_update_models.h"
#include "support/qcoro_test.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Sixty-four lower-case hex digits, the length the reader accepts; the "63 digits" row shows that
// one fewer is refused.
const QString kSha = QString(64, QLatin1Char('a'));

// Both hosts here count as trusted: the rows accept downloads from either one. The port is 443, so
// an address that spells out 443 passes and 8443 does not.
POSUpdateServers servers()
{
    return {QStringLiteral("files.quorvale.example"), QStringLiteral("dl.quorvale.example"), 443, {}};
}

// A valid manifest for "android" and "macos"; a row's patches change it (null removes a key).
QJsonObject manifestWith(const QString &rootPatch, const QString &platformPatch,
                         const QString &platformKey)
{
    // The sections are complete and valid before patching, so a row that breaks one key shows the
    // effect of that key alone.
    QJsonObject android{{"version_name", "2.4.0"},
                        {"build_number", 240},
                        {"download_url", "https://dl.quorvale.example/pos/android/pos-2.4.0-240.apk"},
                        {"sha256", kSha},
                        {"size_bytes", 1048576}};
    // QJsonObject copies by value, so replacing the address for macos leaves the android section
    // as it was. The other four keys stay equal on both platforms.
    QJsonObject macos = android;
    macos.insert("download_url", "https://dl.quorvale.example/pos/macos/pos-2.4.0-240.zip");
    QJsonObject platforms{{"android", android}, {"macos", macos}};

    // This is a copy, so the patched section has to be put back into platforms below. A key with
    // no section would yield an empty object here and add a new section there.
    QJsonObject section = platforms.value(platformKey).toObject();
    // Patches are written with single quotes to keep the table readable.
    const QJsonObject ownPatch =
        QJsonDocument::fromJson(QString(platformPatch).replace('\'', '"').toUtf8()).object();
    // The merge is shallow: a patched key replaces the whole old value. Since null is taken as
    // "remove", a row cannot place a literal JSON null in the manifest.
    for (auto it = ownPatch.begin(); it != ownPatch.end(); ++it) {
        if (it.value().isNull())
            section.remove(it.key());
        else
            section.insert(it.key(), it.value());
    }
    platforms.insert(platformKey, section);
    // The root starts with platforms alone. Version, build, size, notes and flags at the root
    // exist only when a row's root patch adds them.
    QJsonObject root{{"platforms", platforms}};
    // Text that does not parse as JSON gives an empty object, and the row would then run on the
    // unpatched manifest without any warning. Each single quote becomes a double quote, so a value
    // cannot contain an apostrophe.
    const QJsonObject patch =
        QJsonDocument::fromJson(QString(rootPatch).replace('\'', '"').toUtf8()).object();
    // The root patch comes last, so it can remove or replace platforms as a whole, including a
    // section patched just before.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().isNull())
            root.remove(it.key());
        else
            root.insert(it.key(), it.value());
    }
    return root;
}

// Turns the chosen field into text so that one expected column serves numbers, flags and addresses
// alike. A misspelled field name gives "?", which makes the row's comparison fail instead of
// passing unnoticed.
QString fieldOf(const POSUpdateManifest &m, const QString &field)
{
    if (field == "versionName") return m.versionName;
    if (field == "buildNumber") return QString::number(m.buildNumber);
    if (field == "artifactBuild") return QString::number(m.artifact.buildNumber);
    if (field == "sha256") return m.artifact.sha256;
    if (field == "sizeBytes") return QString::number(m.artifact.sizeBytes);
    if (field == "required") return m.required ? "true" : "false";
    if (field == "notes") return m.notes;
    if (field == "minSupported") return QString::number(m.minSupportedBuildNumber);
    if (field == "downloadUrl") return m.artifact.downloadUrl.toString();
    // The appcast address is optional; "none" keeps an absent one apart from one that is present
    // but empty.
    if (field == "appcastUrl") return m.artifact.appcastUrl ? m.artifact.appcastUrl->toString() : "none";
    return "?";
}

} // namespace

// Qt Test runs the private slots as tests and pairs each name with its _data slot, so manifest()
// runs once per row of manifest_data(). A new table needs both slots with matching names.
class TestUpdateManifest : public QObject
{
    Q_OBJECT
private slots:
    // An empty error means the manifest must be accepted; otherwise it is the exact refusal text.
    // An empty field means acceptance alone is tested.
    void manifest_data()
    {
        QTest::addColumn<QString>("rootPatch");
        QTest::addColumn<QString>("platformPatch");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        const QString untrusted = "Untrusted update URL";
        const QString noPlatform = "Missing platform update metadata";
        // The arguments are ordered for short rows, with key last because android is the usual
        // case. The stream inside must instead follow the column order declared above, and as
        // those columns are all QString, a swap would not be caught by type.
        auto row = [](const char *name, QString root, QString own, QString error,
                      QString field = {}, QString expected = {}, QString key = "android") {
            QTest::newRow(name) << root << own << key << error << field << expected;
        };

        row("valid", "{}", "{}", "", "downloadUrl",
            "https://dl.quorvale.example/pos/android/pos-2.4.0-240.apk");
        row("artifact carries the build", "{}", "{}", "", "artifactBuild", "240");
        // The root carries a flat set of version, build, size, checksum and address, yet the
        // manifest is refused: root values can fill gaps in a platform section but do not stand in
        // for platforms itself.
        row("no platforms member",
            "{'platforms':null,'version_name':'2.4.0','build_number':240,'size_bytes':5,"
            "'sha256':'aa','download_url':'https://dl.quorvale.example/pos/a.apk'}",
            "{}", noPlatform);
        row("platform section not an object", "{'platforms':{'android':'2.4.0'}}", "{}", noPlatform);
        row("platforms not an object", "{'platforms':[1]}", "{}", noPlatform);
        // The manifest still holds android and macos; only the key asked for is absent from it.
        row("other platform only", "{}", "{}", noPlatform, {}, {}, "ios");
        // With version_name gone from the section, the root's "version" is used. The next row puts
        // the same key inside the section, where it is not read, and the manifest is refused.
        row("root version read", "{'version':'3.0.1'}", "{'version_name':null}", "",
            "versionName", "3.0.1");
        row("platform version not read", "{}", "{'version_name':null,'version':'3.0.1'}",
            "Invalid update version");
        // Without build_number the build comes out of the version name, either after the plus sign
        // or as the fourth dotted part; both spellings give 88.
        row("build from version name", "{}", "{'version_name':'2.1.0+88','build_number':null}", "",
            "buildNumber", "88");
        row("build from four parts", "{}", "{'version_name':'2.1.0.88','build_number':null}", "",
            "buildNumber", "88");
        // Zero does not count as a build, and "2.1.0" has neither a plus sign nor a fourth part to
        // supply one, so nothing is left to use.
        row("build zero", "{}", "{'version_name':'2.1.0','build_number':0}", "Invalid update version");
        // The fraction is dropped, not rounded: 57.9 gives 57, where rounding would give 58.
        row("fractional build cut", "{}", "{'build_number':57.9}", "", "buildNumber", "57");
        // A negative build is treated as absent rather than as an error, so the search moves on to
        // the root and finds 12.
        row("negative build falls through", "{'build_number':12}", "{'build_number':-5}", "",
            "buildNumber", "12");
        row("build as text", "{}", "{'build_number':' 61 '}", "", "buildNumber", "61");
        // Upper-case digits are accepted but stored in lower case.
        row("upper-case checksum", "{}", QString("{'sha256':'%1'}").arg(QString(64, 'A')), "",
            "sha256", QString(64, 'a'));
        row("63 digits", "{}", QString("{'sha256':'%1'}").arg(QString(63, 'a')), "Invalid update checksum");
        // Sixty-three digits plus "g" make 64 characters, so the length is right and only the last
        // character can cause the refusal.
        row("non-hex checksum", "{}", QString("{'sha256':'%1g'}").arg(QString(63, 'a')),
            "Invalid update checksum");
        // The limit is inclusive and equals 300 × 1024 × 1024 bytes; one byte more is refused two
        // rows below.
        row("size at the limit", "{}", "{'size_bytes':314572800}", "", "sizeBytes", "314572800");
        row("size as text", "{}", "{'size_bytes':'314572800'}", "", "sizeBytes", "314572800");
        row("size over the limit", "{}", "{'size_bytes':314572801}", "Invalid update size");
        row("size zero", "{}", "{'size_bytes':0}", "Invalid update size");
        // Neither level has a size here, as the root has none unless a patch adds it. The next row
        // adds 77 at the root, and that value is taken.
        row("size missing", "{}", "{'size_bytes':null}", "Invalid update size");
        row("root size", "{'size_bytes':77}", "{'size_bytes':null}", "", "sizeBytes", "77");
        // Both faults are present, so the message shows which check comes first: the address is
        // judged before the version.
        row("missing address before missing version", "{}",
            "{'download_url':null,'version_name':null}", untrusted);
        // The ending is matched without regard to case. No field is named, so the row only asks
        // for acceptance.
        row("upper-case APK", "{}",
            "{'download_url':'https://dl.quorvale.example/pos/android/POS-240.APK'}", "");
        // The permitted ending depends on the platform: .apk for android and .zip for macos. The
        // same host and folder do not help a file of the other kind.
        row("zip on android", "{}",
            "{'download_url':'https://dl.quorvale.example/pos/android/pos-240.zip'}", untrusted);
        // The name passes the host, folder and ending rules, and is refused with a message of its
        // own because what "latest" points to can change.
        row("latest.apk alias", "{}",
            "{'download_url':'https://dl.quorvale.example/pos/android/latest.apk'}",
            "Mutable update aliases are not installable");
        row("latest.zip alias on macos", "{}",
            "{'download_url':'https://dl.quorvale.example/pos/latest.zip'}",
            "Mutable update aliases are not installable", {}, {}, "macos");
        row("apk on macos", "{}", "{'download_url':'https://dl.quorvale.example/pos/a.apk'}",
            untrusted, {}, {}, "macos");
        row("root address", "{'download_url':'https://files.quorvale.example/pos/r-1.apk'}",
            "{'download_url':null}", "", "downloadUrl", "https://files.quorvale.example/pos/r-1.apk");
        // Unlike the download address, the appcast has no root fallback. The root value is not
        // even checked: the same .json address inside the section is refused two rows below.
        row("appcast at the root ignored",
            "{'appcast_url':'https://dl.quorvale.example/pos/feed.json'}", "{}", "", "appcastUrl",
            "none", "macos");
        // The feed ending is also matched without regard to case, and the path keeps its own
        // spelling.
        row("appcast feed", "{}", "{'appcast_url':'https://dl.quorvale.example/pos/mac/feed.XML'}",
            "", "appcastUrl", "https://dl.quorvale.example/pos/mac/feed.XML", "macos");
        row("appcast json untrusted", "{}",
            "{'appcast_url':'https://dl.quorvale.example/pos/feed.json'}", untrusted, {}, {}, "macos");
        row("appcast blank means none", "{}", "{'appcast_url':'  '}", "", "appcastUrl", "none", "macos");
        // The flag may be a boolean, a number or a word, under several key names. "YES", 1 and
        // "required" all read as true, while "no" reads as false.
        row("force_update YES", "{'force_update':'YES'}", "{}", "", "required", "true");
        row("mandatory 1", "{'mandatory':1}", "{}", "", "required", "true");
        row("required as text", "{'required':'required'}", "{}", "", "required", "true");
        row("required no", "{'required':'no'}", "{}", "", "required", "false");
        // One true flag is enough; an explicit false under another key does not cancel it.
        row("required false, mandatory true", "{'required':false,'mandatory':true}", "{}", "",
            "required", "true");
        // The flag is read from the root only, so a platform section cannot make an update
        // required.
        row("platform required ignored", "{}", "{'required':true}", "", "required", "false");
        row("min supported", "{'min_supported_build':'230'}", "{}", "", "minSupported", "230");
        // Both spellings of the key are known. When both are present the longer one decides,
        // giving 231 and not 9.
        row("min supported first key wins", "{'min_supported_build_number':231,'min_supported_build':9}",
            "{}", "", "minSupported", "231");
        // Notes go the other way from the required flag: the section's own text comes before the
        // root's, with outer spaces trimmed.
        row("platform notes first", "{'notes':'root'}", "{'notes':' Faster printing '}", "",
            "notes", "Faster printing");
        row("root notes", "{'notes':'root'}", "{}", "", "notes", "root");
        row("notes as number", "{'notes':42}", "{}", "", "notes", "42");
    }

    void manifest()
    {
        QFETCH(QString, rootPatch);
        QFETCH(QString, platformPatch);
        QFETCH(QString, key);
        QFETCH(QString, error);
        QFETCH(QString, field);
        QFETCH(QString, expected);

        // The "ios" row has no section to patch. Patching under that key would create an ios
        // section and spoil the case, so its patch goes to android while the reader is still asked
        // for ios.
        const QJsonObject json = manifestWith(rootPatch, platformPatch, key == "ios" ? "android" : key);
        try {
            const POSUpdateManifest manifest = POSUpdateManifest::fromJson(json, key, servers());
            // Getting this far means no exception was thrown, so a row that names an error has to
            // fail here.
            QVERIFY2(error.isEmpty(), qPrintable("accepted, expected: " + error));
            if (!field.isEmpty())
                QCOMPARE(fieldOf(manifest, field), expected);
        } catch (const POSUpdateFormatError &e) {
            // A row meant to pass has an empty error, so an unwanted refusal fails this comparison
            // and prints the message received. Other exception types are not caught and surface as
            // test failures.
            QCOMPARE(e.message(), error);
        }
    }

    void trustRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("result"); // the accepted address, or the refusal

        const QString no = "Untrusted update URL";
        QTest::newRow("plain") << "https://dl.quorvale.example/pos/a/b-1.apk"
                               << "https://dl.quorvale.example/pos/a/b-1.apk";
        QTest::newRow("file server") << "https://files.quorvale.example/pos/b-1.apk"
                                     << "https://files.quorvale.example/pos/b-1.apk";
        // Scheme and host are lowered to match the configured names; the path is left alone.
        QTest::newRow("host and scheme case") << "HTTPS://DL.Quorvale.Example/pos/b-1.apk"
                                              << "https://dl.quorvale.example/pos/b-1.apk";
        // Plain dot segments are resolved before the /pos/ rule is applied. This one ends up
        // inside /pos/ and passes; "leaves through .." below becomes /b-1.apk and is refused.
        QTest::newRow("dot segments resolved") << "https://dl.quorvale.example/pos/a/../b-1.apk"
                                               << "https://dl.quorvale.example/pos/b-1.apk";
        QTest::newRow("port 443") << "https://dl.quorvale.example:443/pos/b-1.apk"
                                  << "https://dl.quorvale.example:443/pos/b-1.apk";
        // The .apk ending is looked for in the path, so a query after it neither breaks the match
        // nor gets lost.
        QTest::newRow("query kept") << "https://dl.quorvale.example/pos/b-1.apk?sig=x"
                                    << "https://dl.quorvale.example/pos/b-1.apk?sig=x";
        QTest::newRow("port 8443") << "https://dl.quorvale.example:8443/pos/b-1.apk" << no;
        QTest::newRow("user name") << "https://admin@dl.quorvale.example/pos/b-1.apk" << no;
        // The bare @ is enough for a refusal, even with no name in front of it.
        QTest::newRow("empty user info") << "https://@dl.quorvale.example/pos/b-1.apk" << no;
        QTest::newRow("plain http") << "http://dl.quorvale.example/pos/b-1.apk" << no;
        QTest::newRow("other host") << "https://evil.example/pos/b-1.apk" << no;
        // Hosts must match exactly; being below a configured host gives no right to pass.
        QTest::newRow("subdomain") << "https://x.dl.quorvale.example/pos/b-1.apk" << no;
        QTest::newRow("single dot resolved") << "https://dl.quorvale.example/pos/./a/./b-1.apk"
                                             << "https://dl.quorvale.example/pos/a/b-1.apk";
        // A dot segment written with percent-escapes is refused wherever it would lead.
        QTest::newRow("encoded dot-dot") << "https://dl.quorvale.example/pos/%2E%2E/b-1.apk" << no;
        QTest::newRow("encoded dot-dot inside") << "https://dl.quorvale.example/pos/x/%2e%2e/%2e%2e/b-1.apk" << no;
        QTest::newRow("encoded dot") << "https://dl.quorvale.example/pos/%2e/b-1.apk" << no;
        QTest::newRow("encoded dot, upper case") << "https://dl.quorvale.example/pos/%2E/b-1.apk" << no;
        // Resolved, this would be /pos/b-1.apk, a path that is accepted when written plainly. The
        // escaped form alone causes the refusal.
        QTest::newRow("encoded dot-dot staying inside")
            << "https://dl.quorvale.example/pos/x/%2E%2E/b-1.apk" << no;
        QTest::newRow("encoded dot-dot, mixed case") << "https://dl.quorvale.example/pos/x/%2e%2E/b-1.apk" << no;
        // Half-escaped pairs decode to ".." as well, so the test has to look at the decoded
        // segment and not search for one fixed spelling.
        QTest::newRow("dot then encoded dot") << "https://dl.quorvale.example/pos/x/.%2e/b-1.apk" << no;
        QTest::newRow("encoded dot then dot") << "https://dl.quorvale.example/pos/x/%2E./b-1.apk" << no;
        QTest::newRow("encoded dot last but one")
            << "https://dl.quorvale.example/pos/a/%2e/b-1.apk" << no;
        // Only one or two dots make a dot segment; "..." is an ordinary folder name. The expected
        // text shows plain dots because toString() decodes them.
        QTest::newRow("three encoded dots are a name")
            << "https://dl.quorvale.example/pos/%2e%2e%2e/b-1.apk"
            << "https://dl.quorvale.example/pos/.../b-1.apk";
        // The dot segment rule covers the path only, so the same characters in a query are
        // harmless to it.
        QTest::newRow("encoded dots in the query") << "https://dl.quorvale.example/pos/b-1.apk?p=/%2e%2e/"
                                                   << "https://dl.quorvale.example/pos/b-1.apk?p=/../";
        // A segment that decodes to a slash, a backslash or NUL, or that a server may read as a
        // dot segment, could lead out of /pos/ on the far side.
        QTest::newRow("encoded slashes in the first segment")
            << "https://dl.quorvale.example/pos%2f..%2f..%2fetc/app-88.apk" << no;
        QTest::newRow("encoded slash, upper case")
            << "https://dl.quorvale.example/pos%2F..%2Fetc/app-88.apk" << no;
        QTest::newRow("encoded slashes after /pos/")
            << "https://dl.quorvale.example/pos/..%2f..%2fetc/app-88.apk" << no;
        QTest::newRow("encoded slash before dots")
            << "https://dl.quorvale.example/pos/%2f../etc/app-88.apk" << no;
        QTest::newRow("encoded backslashes")
            << "https://dl.quorvale.example/pos/..%5c..%5cetc/app-88.apk" << no;
        // Cutting the segment at the semicolon leaves "..", hence the refusal. "v2;build=88"
        // further down leaves "v2" and is accepted.
        QTest::newRow("encoded dot-dot with a parameter")
            << "https://dl.quorvale.example/pos/%2e%2e;/etc/app-88.apk" << no;
        QTest::newRow("dot-dot with a parameter")
            << "https://dl.quorvale.example/pos/..;x=1/etc/app-88.apk" << no;
        // The path still ends in .apk, so the ending rule alone would let it through.
        QTest::newRow("encoded NUL") << "https://dl.quorvale.example/pos/app-88.apk%00.apk" << no;
        // An escaped space is accepted and toString() shows it decoded, whereas a raw space in the
        // address, as in "space not allowed", is refused.
        QTest::newRow("encoded space is a name")
            << "https://dl.quorvale.example/pos/Quorvale%20POS/b-1.apk"
            << "https://dl.quorvale.example/pos/Quorvale POS/b-1.apk";
        QTest::newRow("parameter in a name")
            << "https://dl.quorvale.example/pos/v2;build=88/b-1.apk"
            << "https://dl.quorvale.example/pos/v2;build=88/b-1.apk";
        // toString() keeps %2B escaped, unlike the space above, so the expected text equals the
        // input.
        QTest::newRow("encoded plus in the name")
            << "https://dl.quorvale.example/pos/b-1%2B88.apk"
            << "https://dl.quorvale.example/pos/b-1%2B88.apk";
        QTest::newRow("outside /pos/") << "https://dl.quorvale.example/files/b-1.apk" << no;
        QTest::newRow("leaves through ..") << "https://dl.quorvale.example/pos/../b-1.apk" << no;
        // The path starts with "/pos" but not with "/pos/", so the prefix has to be compared with
        // its closing slash.
        QTest::newRow("only /pos") << "https://dl.quorvale.example/pos.apk" << no;
        QTest::newRow("wrong ending") << "https://dl.quorvale.example/pos/b-1.apk.exe" << no;
        QTest::newRow("space not allowed") << "https://dl.quorvale.example/pos/b 1.apk" << no;
        QTest::newRow("not an address") << "dl.quorvale.example/pos/b-1.apk" << no;
        QTest::newRow("empty") << "" << no;
    }

    void trustRules()
    {
        QFETCH(QString, url);
        QFETCH(QString, result);
        try {
            // One column serves both outcomes. An address accepted by mistake is compared with the
            // refusal text, and a wrong refusal is compared with the address, so either mistake
            // fails the row.
            QCOMPARE(trustedArtifactUri(url, "android", servers()).toString(), result);
        } catch (const POSUpdateFormatError &e) {
            QCOMPARE(e.message(), result);
        }
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("last segment") << "https://h/pos/a/pos-1.apk" << "pos-1.apk";
        QTest::newRow("decoded") << "https://h/pos/Quorvale%20POS.apk" << "Quorvale POS.apk";
        // With no path there is no last segment, and a fixed name is returned in its place.
        QTest::newRow("no path") << "https://h" << "quorvale-pos-update";
    }

    void fileName()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        // The address is set directly, without the trust check, which is why the host "h" can be
        // used here.
        POSUpdateArtifact artifact;
        artifact.downloadUrl = QUrl(url);
        QCOMPARE(artifact.fileName(), name);
    }

    void versions()
    {
        QCOMPARE(formatPOSDisplayVersion(" 1.4.2 ", "57"), QString("1.4.2.57"));
        // A build of "0" or an empty one means no build, so no ".0" is added to the version.
        QCOMPARE(formatPOSDisplayVersion("1.4.2", "0"), QString("1.4.2"));
        QCOMPARE(formatPOSDisplayVersion("1.4.2", ""), QString("1.4.2"));
        QCOMPARE(formatPOSDisplayVersion("", "57"), QString("57"));

        QCOMPARE(parsePOSBuildNumber("1.4.2.57"), 57);
        QCOMPARE(parsePOSBuildNumber("1.4.2+58"), 58);
        QCOMPARE(parsePOSBuildNumber(" 57 "), 57);
        // Zero is the answer for text that holds no usable build: nothing after the plus sign, a
        // word, or empty input.
        QCOMPARE(parsePOSBuildNumber("1.4.2+"), 0);
        QCOMPARE(parsePOSBuildNumber("beta"), 0);
        QCOMPARE(parsePOSBuildNumber(""), 0);
        QCOMPARE(parsePOSBuildNumber("99999999999999999999"), 0); // does not fit: not a number

        // The build fills the fourth place when the version has three parts and no build of its
        // own.
        QCOMPARE(parsePOSVersionParts("1.4.2", 57), (QList<qint64>{1, 4, 2, 57}));
        // A build written in the version beats the one passed in: 58 is kept and 57 dropped. In
        // the next line the fourth part is already there, so 57 is not added twice.
        QCOMPARE(parsePOSVersionParts("1.4.2+58", 57), (QList<qint64>{1, 4, 2, 58}));
        QCOMPARE(parsePOSVersionParts("1.4.2.57", 57), (QList<qint64>{1, 4, 2, 57}));
        // An unreadable part counts as 0, and a build of 0 adds no part, so the list stays at two.
        QCOMPARE(parsePOSVersionParts("1.x", 0), (QList<qint64>{1, 0}));
        QCOMPARE(parsePOSVersionParts("", 0), QList<qint64>{});
        // The zeros keep the build in the fourth place, where it is compared with other builds and
        // not with a major version.
        QCOMPARE(parsePOSVersionParts("", 7), (QList<qint64>{0, 0, 0, 7}));
        // The plus sign claims the build even though "x" is unreadable, so the last part is 0 and
        // the 9 passed in is not used.
        QCOMPARE(parsePOSVersionParts("1.2.3.4.5+x", 9), (QList<qint64>{1, 2, 3, 4, 5, 0}));
    }

    void compare_data()
    {
        QTest::addColumn<QString>("left");
        // Qt Test checks the streamed type against the column, which is why the build values carry
        // the LL suffix; a plain int would not match qint64.
        QTest::addColumn<qint64>("leftBuild");
        QTest::addColumn<QString>("right");
        QTest::addColumn<qint64>("rightBuild");
        QTest::addColumn<int>("sign");
        // The installed side is the display version and the running build.
        QTest::newRow("same build") << "1.4.2" << 57LL << "1.4.2.57" << 57LL << 0;
        // Parts are compared as numbers, 10 against 2. As text, "1.4.10" would sort before
        // "1.4.2".
        QTest::newRow("1.4.10 newer than 1.4.2") << "1.4.10" << 60LL << "1.4.2.57" << 57LL << 1;
        QTest::newRow("+58 newer") << "1.4.2+58" << 58LL << "1.4.2.57" << 57LL << 1;
        // The second part decides, 3 against 4, before the builds are reached, so the higher build
        // 70 does not make this side newer.
        QTest::newRow("older") << "1.3.9" << 70LL << "1.4.2.57" << 57LL << -1;
        QTest::newRow("missing parts count 0") << "1.4" << 0LL << "1.4.0.0" << 0LL << 0;
    }

    void compare()
    {
        QFETCH(QString, left);
        QFETCH(qint64, leftBuild);
        QFETCH(QString, right);
        QFETCH(qint64, rightBuild);
        QFETCH(int, sign);
        const int result = comparePOSVersionNames(left, leftBuild, right, rightBuild);
        // Reduces the result to -1, 0 or 1, so the test depends on its sign and not on its size.
        QCOMPARE((result > 0) - (result < 0), sign);
    }

    void platformKeys()
    {
        QCOMPARE(posUpdatePlatformKey(POSRuntimePlatform::android), QString("android"));
        QCOMPARE(posUpdatePlatformKey(POSRuntimePlatform::macos), QString("macos"));
        QCOMPARE(posUpdatePlatformKey(POSRuntimePlatform::linux), QString("linux"));
        // Platforms without an update key give an empty string, which is not the name of a
        // manifest section in these tests.
        QCOMPARE(posUpdatePlatformKey(POSRuntimePlatform::web), QString());
        QCOMPARE(posUpdatePlatformKey(POSRuntimePlatform::unknown), QString());
    }

    void stateRecord()
    {
        PosUpdateState state;
        state.phase = POSUpdatePhase::available;
        state.required = true;
        state.latestVersion = "2.4.0";
        state.downloadedArtifact = POSDownloadedArtifact{"/x", {}};

        // Manifest fields are not copyWith's to change; clearing wins over a given package.
        const PosUpdateState next = state.copyWith(
            {.phase = POSUpdatePhase::failed, .errorCode = POSUpdateFailureCode::downloadFailed,
             .downloadedArtifact = POSDownloadedArtifact{"/y", {}}, .clearDownloadedArtifact = true});
        QCOMPARE(next.phase, POSUpdatePhase::failed);
        // The copy keeps what the change does not mention: required and latestVersion come over
        // from the available state.
        QVERIFY(next.required);
        QCOMPARE(next.latestVersion, QString("2.4.0"));
        QVERIFY(!next.downloadedArtifact);
        // Without details the error text is the name of the failure code. Details replace that
        // name when given, but a code of none gives empty text even if details are set.
        QCOMPARE(next.error(), QString("downloadFailed"));
        QCOMPARE(next.copyWith({.errorDetails = "localQueueProcessing"}).error(),
                 QString("localQueueProcessing"));
        QCOMPARE(next.copyWith({.errorCode = POSUpdateFailureCode::none, .errorDetails = "x"}).error(),
                 QString());

        // An update counts as available both while it is offered and while the installer is being
        // opened; after a failure it does not.
        QVERIFY(state.available());
        QVERIFY(state.copyWith({.phase = POSUpdatePhase::openingInstaller}).available());
        QVERIFY(!next.available());

        // Progress stays within 0 to 1: 5 of 20 bytes gives 0.25, and 30 of 20 would be 1.5 but is
        // capped at 1. An unknown or zero total gives 0 instead of a division by zero.
        QCOMPARE(state.progress(), 0.0);
        QCOMPARE(state.copyWith({.receivedBytes = 5, .totalBytes = 20}).progress(), 0.25);
        QCOMPARE(state.copyWith({.receivedBytes = 30, .totalBytes = 20}).progress(), 1.0);
        QCOMPARE(state.copyWith({.receivedBytes = 30, .totalBytes = 0}).progress(), 0.0);
    }

    // Each block makes its own Scope, so a guard overridden in one case cannot reach the next.
    void installGuard()
    {
        using Reason = POSUpdateInstallBlockReason;
        {
            Scope scope; // the default lets an update proceed
            QCOMPARE(await(checkPOSUpdateInstallReadiness(&scope)),
                     (POSUpdateInstallReadiness{true, Reason::none}));
        }
        {
            Scope scope;
            // The override has to be in place before the readiness check, which gets its guard
            // from this scope.
            scope.override(posUpdateInstallGuardProvider, [](Scope &) {
                return std::make_unique<CallbackPOSUpdateInstallGuard>(
                    []() -> QCoro::Task<POSUpdateInstallReadiness> {
                        co_return POSUpdateInstallReadiness{false, Reason::localQueueProcessing};
                    });
            });
            // The guard's own refusal reaches the caller with its reason unchanged.
            QCOMPARE(await(checkPOSUpdateInstallReadiness(&scope)),
                     (POSUpdateInstallReadiness{false, Reason::localQueueProcessing}));
        }
        {
            Scope scope; // a check that fails after a wait
            scope.override(posUpdateInstallGuardProvider, [](Scope &) {
                return std::make_unique<CallbackPOSUpdateInstallGuard>(
                    []() -> QCoro::Task<POSUpdateInstallReadiness> {
                        // The wait suspends the task first, so the exception comes out when the
                        // task is awaited and not from the call that starts it. A handler around
                        // the call alone would miss it.
                        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                        throw std::runtime_error("queue unreadable");
                    });
            });
            // A check that fails is reported as "not ready" with a reason, not as an exception, so
            // a guard that cannot answer holds the installation back.
            QCOMPARE(await(checkPOSUpdateInstallReadiness(&scope)),
                     (POSUpdateInstallReadiness{false, Reason::safetyCheckUnavailable}));
        }
        {
            Scope scope; // a guard that cannot be made
            // Here the failure comes from the factory, before there is a guard or a task to await.
            // The return type is written out because a body that only throws would be deduced as
            // void.
            scope.override(posUpdateInstallGuardProvider,
                           [](Scope &) -> std::unique_ptr<POSUpdateInstallGuard> {
                               throw std::runtime_error("no guard");
                           });
            QCOMPARE(await(checkPOSUpdateInstallReadiness(&scope)),
                     (POSUpdateInstallReadiness{false, Reason::safetyCheckUnavailable}));
        }
    }
};

// Creates a QCoreApplication without a GUI, which gives the timer in installGuard() its event
// loop. The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestUpdateManifest)
#include "tst_update_manifest.moc"
