/*
 * Tests the language layer from tag to screen: tags become one of a fixed set of codes, codes pick
 * a text through a chain of tables, and named arguments fill the text. The table chain runs on
 * small JSON files written to a temporary directory before the first test, while the lookups
 * through posT and the error texts use the built-in tables. The last tests build QML views and
 * check that their bindings follow the cashier's language, or Spanish when the engine has no
 * scope. Apart from the fixture tables, which are only read after loading, the tests share no
 * state.
 */
#include "core/scope.h"
#include "features/cashier/application/cashier_controller.h"
#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_i18n_scope.h"
#include "shared/i18n/pos_locale.h"
#include "support/in_memory_preferences_store.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML module is registered only if its plugin is imported by name. Without
// this line the "import Quorvale.Pos" in the QML tests would not resolve and the component would
// give no object.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;

namespace {

// Creates the parent directories first, because QFile does not, and paths such as
// generated/fr.json need them. The file is flushed and closed when the QFile goes out of scope, so
// the content is on disk before the tables are loaded.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // By default a failing QVERIFY returns from this helper alone: the failure is recorded, but
    // the caller goes on to its next statement.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The exact wording expected for a network error in the two languages. The table-driven error test
// and the QML test both compare with these, so a change of the built-in wording has to be made
// here too.
const char *const networkEn = "Cannot connect to server. Check network and server address.";
const char *const networkZh = "无法连接服务器，请检查网络与服务器地址";

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data fills a table,
// and the slot of the same name without the ending runs once for each row.
class TestPosI18n : public QObject
{
    Q_OBJECT
private slots:
    // Each key is placed to show one step of the chain: "shared" is in every file, "en.only",
    // "zh.only" and "gen.only" in one each. A failure in here keeps the other tests from running.
    void initTestCase()
    {
        // Makes QStandardPaths answer with test locations, so it has to come before any code that
        // asks for a path.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_fixture.isValid());
        const QString root = m_fixture.path();
        writeFile(root + "/en.json",
                  R"({"shared": "Shared EN", "en.only": "EN only", "count": "{count} items"})");
        writeFile(root + "/zh-CN.json", R"({"shared": "共享", "zh.only": "仅中文"})");
        // The raw string needs its own delimiter, because the text contains a closing bracket
        // followed by a quote, which would end a plain R"( literal early.
        writeFile(root + "/generated/fr.json",
                  R"json({"shared": "Partagé (généré)", "gen.only": "Généré"})json");
        // The same key as in the generated file with another text, so that the result shows which
        // of the two files won.
        writeFile(root + "/overrides/fr.json", R"({"shared": "Partagé"})");
        writeFile(root + "/generated/es.json", R"({"shared": "Compartido"})");
        // Cut off after the comma on purpose. Although "Geteilt" can be read in it, the file is
        // not valid JSON and none of it may be used.
        writeFile(root + "/generated/de.json", R"({"shared": "Geteilt", )");
        // Must stand before the load that prints the warning. It also works as a check: Qt Test
        // fails the function if the announced message never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("generated/de.json is not a JSON object"));
        m_tables = PosTranslations::load(root);
    }

    // The rows fix the accepted spellings as they are, including the uneven ones. Case and
    // underscores are forgiven in FR_ca, which gives fr, but not for every Chinese tag, and what
    // is not recognised ends as es.
    void normalizesTags_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("code");
        QTest::newRow("spaces around en-US") << "  en-US " << "en";
        QTest::newRow("ZH-cn") << "ZH-cn" << "zh-CN";
        QTest::newRow("zh-Hant") << "zh-Hant" << "zh-TW";
        QTest::newRow("zh-tw") << "zh-tw" << "zh-TW";
        // The older tags in and tl give the codes id and fil, with or without a region.
        QTest::newRow("in-ID") << "in-ID" << "id";
        QTest::newRow("in") << "in" << "id";
        QTest::newRow("id_ID") << "id_ID" << "id";
        QTest::newRow("tl") << "tl" << "fil";
        QTest::newRow("tl_PH") << "tl_PH" << "fil";
        QTest::newRow("pt_BR") << "pt_BR" << "pt";
        // A bare zh is matched exactly after trimming. So " zh " gives zh-CN while ZH falls
        // through to es, although ZH-cn two-part and in mixed case is accepted.
        QTest::newRow("zh exactly") << "zh" << "zh-CN";
        QTest::newRow("zh after trimming") << " zh " << "zh-CN";
        QTest::newRow("ZH is case-sensitive") << "ZH" << "es";
        QTest::newRow("zh_CN") << "zh_CN" << "es";
        QTest::newRow("zh-Hans") << "zh-Hans" << "es";
        QTest::newRow("nb") << "nb" << "es";
        QTest::newRow("empty") << "" << "es";
        QTest::newRow("unknown") << "xx-YY" << "es";
        QTest::newRow("FR_ca") << "FR_ca" << "fr";
        QTest::newRow("fil-PH") << "fil-PH" << "fil";
        QTest::newRow("no") << "no" << "no";
    }
    void normalizesTags()
    {
        QFETCH(QString, tag);
        QFETCH(QString, code);
        QCOMPARE(normalizePOSLocale(tag), code);
    }

    // Sends each code through normalisation and through QLocale and back. A code that came back
    // changed would make a view speak another language than the cashier chose.
    void everyCodeSurvivesItsLocale()
    {
        const QStringList codes = posLanguageCodes();
        // Adding or removing a language changes this count. The first code is es, which is also
        // the fallback for unknown tags.
        QCOMPARE(codes.size(), 31);
        QCOMPARE(codes.first(), QStringLiteral("es"));
        for (const QString &code : codes) {
            QCOMPARE(normalizePOSLocale(code), code);
            // What a view derives from the root locale is the cashier language again.
            QCOMPARE(posLangCodeOf(posLocaleFromCode(code)), code);
        }
        // The script is checked here because both Chinese codes share one language, so the
        // language alone could not tell zh-TW from zh-CN.
        QCOMPARE(posLocaleFromCode("zh-TW").script(), QLocale::TraditionalChineseScript);
        QCOMPARE(posLocaleFromCode("zh-CN").language(), QLocale::Chinese);
        // A Bokmål locale gives no, while the text tag nb normalises to es in the table above. The
        // two functions have different input and need not agree on it.
        QCOMPARE(posLangCodeOf(QLocale(QLocale::NorwegianBokmal, QLocale::Norway)), "no");
        // A traditional Chinese locale from a territory other than Taiwan still has to give zh-TW.
        QCOMPARE(posLangCodeOf(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript,
                                       QLocale::HongKong)),
                 "zh-TW");
    }

    // For fr the order is overrides, generated, English, simplified Chinese and last the key
    // itself. Example: "en.only" is in neither French file, so the English text is returned.
    void fallsBackThroughTheChain_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("override over generated") << "fr" << "shared" << "Partagé";
        QTest::newRow("generated over English") << "fr" << "gen.only" << "Généré";
        QTest::newRow("English under overlays") << "fr" << "en.only" << "EN only";
        QTest::newRow("simplified Chinese last") << "fr" << "zh.only" << "仅中文";
        QTest::newRow("no table holds the key") << "fr" << "nowhere.key" << "nowhere.key";
        QTest::newRow("language without files") << "it" << "shared" << "Shared EN";
        // The damaged German file counts as absent, so "shared" comes from English and not from
        // the readable part of the file.
        QTest::newRow("damaged file skipped") << "de" << "shared" << "Shared EN";
        QTest::newRow("zh-CN to English") << "zh-CN" << "en.only" << "EN only";
        QTest::newRow("zh-CN own") << "zh-CN" << "shared" << "共享";
        QTest::newRow("English to zh-CN") << "en" << "zh.only" << "仅中文";
        // An unknown tag is normalised to es before the lookup, so it gets the Spanish text and
        // not the English one that a known language without files gets.
        QTest::newRow("unknown language is Spanish") << "xx" << "shared" << "Compartido";
        QTest::newRow("tag normalised") << "fr-CA" << "shared" << "Partagé";
        QTest::newRow("missing in every language") << "zh-CN" << "nowhere.key" << "nowhere.key";
    }
    void fallsBackThroughTheChain()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(m_tables.text(lang, key), text);
    }

    void fillsPlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PosI18nArgs>("args");
        QTest::addColumn<QString>("filled");
        QTest::newRow("one") << "Applied: {amount}." << PosI18nArgs{{"amount", "$5.00"}}
                             << "Applied: $5.00.";
        QTest::newRow("every occurrence") << "{count}/{count}" << PosI18nArgs{{"count", 3}}
                                          << "3/3";
        // Integers are written as plain digits, with no grouping and no currency scaling.
        QTest::newRow("integer in decimal") << "{n}" << PosI18nArgs{{"n", qint64(-1200)}}
                                            << "-1200";
        // A placeholder without an argument stays visible in the text, and one missing argument
        // does not stop the others from being filled.
        QTest::newRow("missing argument stays") << "{paid} of {due}"
                                                << PosI18nArgs{{"paid", "1"}} << "1 of {due}";
        QTest::newRow("argument without placeholder") << "Done" << PosI18nArgs{{"x", "y"}}
                                                      << "Done";
        // Arguments are applied one after another to the whole text. Filling a first turns
        // "{a}{b}" into "{b}{b}", and filling b then gives "BB".
        QTest::newRow("in order, a then b") << "{a}{b}"
                                            << PosI18nArgs{{"a", "{b}"}, {"b", "B"}} << "BB";
        // The same arguments the other way round: b gives "{a}B", then a gives "{b}B", and the new
        // "{b}" is not filled again. The result depends on the order, so PosI18nArgs has to keep
        // the order in which it was written.
        QTest::newRow("in order, b then a") << "{a}{b}"
                                            << PosI18nArgs{{"b", "B"}, {"a", "{b}"}} << "{b}B";
        QTest::newRow("braces only around the name") << "{ amount }"
                                                     << PosI18nArgs{{"amount", "1"}}
                                                     << "{ amount }";
    }
    void fillsPlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(PosI18nArgs, args);
        QFETCH(QString, filled);
        QCOMPARE(posFillPlaceholders(text, args), filled);
    }

    // Compares with the wording of the built-in tables, not the fixture, so editing one of these
    // translations means editing the expected text here.
    void looksUpTheBuiltInTables()
    {
        const PosI18nArgs amount{{"amount", "$5.00"}};
        QCOMPARE(posT("en", "benefits.item_discount_saved", amount),
                 "Item discount applied: $5.00.");
        QCOMPARE(posT("zh-CN", "benefits.item_discount_saved", amount), "菜品减免已应用：$5.00。");
        QCOMPARE(posT("en", "benefits.item_discount_saved", {{"other", "x"}}),
                 "Item discount applied: {amount}.");
        QCOMPARE(posT("en", "top.battery", {{"level", 80}}), "Battery 80%");
        QCOMPARE(posT("en", "item_spec.choose_required", {{"name", "Size"}}),
                 "Choose \"Size\"");
        QCOMPARE(posT("fr", "nav.cashier"), "Caisse");
        QCOMPARE(posT("pt-BR", "split.title"), "Dividir conta");
        QCOMPARE(posT("vi", "no.such.key"), "no.such.key");
        QCOMPARE(posT("zh-CN", "no.such.key"), "no.such.key");
    }

    // Inline texts have only English, Spanish and Chinese forms. Other known languages get
    // English, and unknown tags get Spanish because they normalise to es.
    void choosesInlineTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("withTraditional");
        QTest::addColumn<QString>("text");
        // Without a traditional text, zh-TW takes the simplified one and not the English.
        QTest::newRow("zh-TW without its text") << "zh-TW" << false << "简";
        QTest::newRow("zh-TW with its text") << "zh-TW" << true << "繁";
        QTest::newRow("zh-Hant tag") << "zh-Hant" << true << "繁";
        QTest::newRow("zh-CN") << "zh-CN" << true << "简";
        QTest::newRow("fr gets English") << "fr" << true << "E";
        QTest::newRow("vi gets English") << "vi" << true << "E";
        QTest::newRow("es-MX") << "es-MX" << true << "S";
        QTest::newRow("unknown is Spanish") << "xx" << true << "S";
    }
    void choosesInlineTexts()
    {
        QFETCH(QString, lang);
        QFETCH(bool, withTraditional);
        QFETCH(QString, text);
        const auto traditional = withTraditional ? std::optional<QString>("繁") : std::nullopt;
        QCOMPARE(posAdhocTextForLang(lang, "E", "S", "简", traditional), text);
        // The same choice made from a locale instead of a tag. Both ways must give the same text
        // for every row.
        QCOMPARE(posAdhocText(posLocaleFromCode(normalizePOSLocale(lang)), "E", "S", "简",
                              traditional),
                 text);
    }

    // The result depends on the code first, then on the message. Rows whose expected text comes
    // from posT check which key is chosen, not how it is worded.
    void mapsApiErrors_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        const QString zhMessage = "服务器繁忙";
        QTest::newRow("de, Latin message") << "de" << "SOME_ERROR" << "Server busy"
                                           << "Server busy";
        QTest::newRow("de, CJK message") << "de" << "SOME_ERROR" << zhMessage
                                         << posT("de", "error.network");
        // One ideograph anywhere is enough to replace the whole message for a language other than
        // Chinese.
        QTest::newRow("en, CJK inside Latin") << "en" << "X" << "Error 错 42" << networkEn;
        // Kana lie outside the tested range, so this Japanese message is kept, while the next one
        // is replaced because it contains kanji.
        QTest::newRow("ja, kana only") << "ja" << "X" << "エラー" << "エラー";
        QTest::newRow("ja, with kanji") << "ja" << "X" << "注文エラー"
                                        << posT("ja", "error.network");
        // This row and the next two fix the range as U+3400 to U+9FFF, both ends included; U+33FF,
        // just below it, is still shown as it came.
        QTest::newRow("first ideograph U+3400") << "en" << "X" << QString(QChar(0x3400))
                                                << networkEn;
        QTest::newRow("last ideograph U+9FFF") << "en" << "X" << QString(QChar(0x9FFF))
                                               << networkEn;
        QTest::newRow("below the range U+33FF") << "en" << "X" << QString(QChar(0x33FF))
                                                << QString(QChar(0x33FF));
        QTest::newRow("zh-CN keeps CJK") << "zh-CN" << "X" << zhMessage << zhMessage;
        QTest::newRow("zh-TW keeps CJK") << "zh-TW" << "X" << zhMessage << zhMessage;
        QTest::newRow("zh-CN keeps Latin") << "zh-CN" << "X" << "Busy" << "Busy";
        QTest::newRow("empty message, en") << "en" << "X" << "" << networkEn;
        QTest::newRow("empty message, zh-CN") << "zh-CN" << "X" << "" << networkZh;
        // For this code the message is dropped even though it is plain Latin text, so an address
        // or socket detail does not reach the screen. The next row is the exception: one
        // particular message selects its own text.
        QTest::newRow("network never shows message")
            << "en" << "NETWORK_ERROR" << "socket closed by 10.0.0.1" << networkEn;
        QTest::newRow("an answer that could not be read, zh-TW")
            << "zh-TW" << "NETWORK_ERROR" << PosApiException::unreadableAnswerMessage()
            << posT("zh-TW", "error.unreadable_answer");
        // In lower case the code is not recognised, so the message is shown like that of any
        // unknown code.
        QTest::newRow("codes are case-sensitive") << "en" << "network_error" << "raw" << "raw";
        QTest::newRow("not accepted") << "en" << "ORDER_NOT_ACCEPTED" << "raw"
                                      << "Order is not accepted yet. Accept it before settlement.";
        QTest::newRow("payment required")
            << "zh-CN" << "ORDER_PAYMENT_REQUIRED" << "raw" << posT("zh-CN",
                                                                   "payment_gate.awaiting_payment");
        QTest::newRow("forbidden") << "en" << "FORBIDDEN" << "raw"
                                   << "This staff role is missing permission. Ask the manager to "
                                      "adjust the role.";
        QTest::newRow("permission denied") << "en" << "PERMISSION_DENIED" << "raw"
                                           << posT("en", "error.permission");
        QTest::newRow("approval token") << "en" << "APPROVAL_TOKEN_REQUIRED" << "raw"
                                        << "Manager authorization required";
        QTest::newRow("split allocation") << "en" << "SPLIT_ALLOCATION_INVALID" << "raw"
                                          << posT("en", "split.orderer_allocation_invalid");
        QTest::newRow("shift, en") << "en" << "SHIFT_NOT_OPEN" << "raw"
                                   << "No shift is open. Open a shift before processing orders "
                                      "or payments.";
        QTest::newRow("shift, es") << "es" << "SHIFT_NOT_OPEN" << "raw"
                                   << "No hay un turno abierto. Abre un turno antes de gestionar "
                                      "pedidos o cobrar.";
        QTest::newRow("shift, zh-TW") << "zh-TW" << "SHIFT_NOT_OPEN" << "raw"
                                      << "尚未開班。請先開班，再處理訂單或收款。";
        // This text follows the rule of the inline texts, where French gets English, and not the
        // table chain, which has French entries.
        QTest::newRow("shift, fr is English") << "fr" << "SHIFT_NOT_OPEN" << "raw"
                                              << "No shift is open. Open a shift before "
                                                 "processing orders or payments.";
        QTest::newRow("print route, zh-CN")
            << "zh-CN" << "PRINT_ROUTE_UNAVAILABLE" << "raw"
            << "尚未配置这类票据的打印机。请让主管在商户后台「设备与打印」中为这类票据选择打印机。";
        QTest::newRow("promotion unavailable")
            << "en" << "PROMOTION_UNAVAILABLE" << "raw"
            << "This promotion code is invalid, expired, or not applicable to the current ticket.";
        QTest::newRow("redemption limit, zh-TW")
            << "zh-TW" << "PROMOTION_REDEMPTION_LIMIT_REACHED" << "raw"
            << "此優惠活動的總核銷名額或目前會員可用次數已用完，請更換優惠券或調整活動額度。";
        QTest::newRow("coupon void, es") << "es" << "MEMBER_COUPON_VOID_REQUIRED" << "raw"
                                         << "Anula el cupón actual antes de cambiar el socio.";
    }
    void mapsApiErrors()
    {
        QFETCH(QString, lang);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(posApiErrorText(lang, code, message), text);
    }

    // The signal count shows that the scope compares codes after normalising: en-US changes es to
    // en, then en and EN_gb change nothing, and ZH goes back to es, which makes two signals in
    // all.
    void scopeSignalsOnlyWhenTheNormalisedCodeChanges()
    {
        PosI18nScope scope(nullptr);
        QCOMPARE(scope.langCode(), "es");
        QSignalSpy changed(&scope, &PosI18nScope::langCodeChanged);
        scope.setLangCode("en-US");
        scope.setLangCode("en");
        scope.setLangCode("EN_gb");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(scope.langCode(), "en");
        scope.setLangCode("ZH");
        QCOMPARE(scope.langCode(), "es");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(scope.text("benefits.item_discount_saved", {{"amount", "1"}}),
                 posT("es", "benefits.item_discount_saved", {{"amount", "1"}}));
    }

    // One view is created and never rebuilt, so new values after a language change prove that the
    // bindings were evaluated again.
    void qmlBindingsFollowTheCashierLanguage()
    {
        // Declared before the engine, the component and the view, so it is destroyed after all of
        // them.
        Scope scope;
        // Set before anything reads the provider. The in-memory store keeps preferences saved on
        // the machine from deciding the first language.
        scope.override(posPreferencesStoreProvider, [](Scope &) {
            return std::make_unique<test::InMemoryPreferencesStore>();
        });
        QQmlEngine engine;
        // Ties the engine to this scope before the component is created; the test below leaves
        // this out and gets Spanish.
        scope.attach(&engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Quorvale.Pos
            QtObject {
                property string back: PosI18n.t("common.back")
                property string saved: PosI18n.t("benefits.item_discount_saved",
                                                 { amount: "$5.00" })
                property string battery: PosI18n.t("top.battery", { level: 80 })
                property string adhoc: PosI18n.adhocText("Clear", "Borrar", "清空")
                property string adhocTw: PosI18n.adhocText("Clear", "Borrar", "清空", "清除")
                property string error: PosI18n.apiErrorText("NETWORK_ERROR", "raw")
                property string code: PosI18n.langCode
            }
        )",
                          QUrl(QStringLiteral("qrc:/tst_pos_i18n.qml")));
        std::unique_ptr<QObject> view(component.create());
        // create() returns null when the QML does not compile or an import fails, and the error
        // string then tells which.
        QVERIFY2(view, qPrintable(component.errorString()));

        // The cashier starts in simplified Chinese.
        QCOMPARE(view->property("code").toString(), "zh-CN");
        QCOMPARE(view->property("back").toString(), "返回");
        QCOMPARE(view->property("saved").toString(), "菜品减免已应用：$5.00。");
        QCOMPARE(view->property("battery").toString(), "电量 80%");
        QCOMPARE(view->property("adhoc").toString(), "清空");
        QCOMPARE(view->property("error").toString(), networkZh);

        CashierController &cashier = scope.read(cashierControllerProvider);
        cashier.requestLanguage("en");
        // Runs the event loop until the code has changed, as the request need not take effect at
        // once. The plain comparisons after it also require the other bindings to be up to date by
        // then.
        QTRY_COMPARE(view->property("code").toString(), "en");
        QCOMPARE(view->property("back").toString(), "Back");
        QCOMPARE(view->property("saved").toString(), "Item discount applied: $5.00.");
        QCOMPARE(view->property("battery").toString(), "Battery 80%");
        QCOMPARE(view->property("adhoc").toString(), "Clear");
        QCOMPARE(view->property("error").toString(), networkEn);

        cashier.requestLanguage("zh-TW");
        QTRY_COMPARE(view->property("code").toString(), "zh-TW");
        // Called without a fourth text, so traditional Chinese shows the simplified one; the next
        // line passes its own text and gets it.
        QCOMPARE(view->property("adhoc").toString(), "清空");
        QCOMPARE(view->property("adhocTw").toString(), "清除");
    }

    // With no scope attached there is no cashier to follow, so the language is es and not the
    // simplified Chinese the cashier starts in.
    void qmlWithoutScopeSpeaksSpanish()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quorvale.Pos\n"
                          "QtObject { property string code: PosI18n.langCode\n"
                          "property string adhoc: PosI18n.adhocText(\"E\", \"S\", \"Z\") }",
                          QUrl(QStringLiteral("qrc:/tst_pos_i18n_bare.qml")));
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("code").toString(), "es");
        QCOMPARE(view->property("adhoc").toString(), "S");
    }

private:
    // The directory and its files are removed when the test object is destroyed.
    QTemporaryDir m_fixture;
    PosTranslations m_tables;
};

// Provides main with the application object, whose event loop the QTRY_COMPARE waits depend on.
QTEST_MAIN(TestPosI18n)
#include "tst_pos_i18n.moc"
