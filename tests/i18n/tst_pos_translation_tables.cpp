/*
 * Checks the JSON text tables in the resources and the translations composed from them. The
 * English table is loaded once before the other tests and serves as the reference for keys and
 * placeholders. Table files are found by listing their folders, then tested one by one for
 * content, file name and, for overrides, the expected set of keys. The last tests leave the files
 * and ask the translation code itself, comparing its tables with an overlay recomputed here and a
 * sample of texts with fixed wording.
 */
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quorvale;

// The table files compiled into the terminal: every language must offer the English keys with
// the same placeholders, so that no screen shows a raw key or loses an amount.
namespace {

const QString l10nRoot = QStringLiteral(":/l10n");

// English and zh-CN are taken out because each has a whole table directly under the root folder;
// the remaining codes are the names allowed in the generated folder.
QStringList generatedCodes()
{
    QStringList codes = posLanguageCodes();
    codes.removeAll(QStringLiteral("en"));
    codes.removeAll(QStringLiteral("zh-CN"));
    return codes;
}

// The names allowed in the overrides folder; a file for another language fails
// tableFilesAreNamedAfterTheirLanguages until its code is added here.
const QStringList overrideCodes = {"zh-TW", "es", "fr", "de", "it", "pt"};

// Returns full paths in name order, which keeps the test rows in a stable order. A folder that
// does not exist gives an empty list, not an error.
QStringList tableFiles(const QString &folder)
{
    QStringList paths;
    const QDir dir(l10nRoot + QLatin1Char('/') + folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

// Reports failure only through the error text, which is left untouched on success, so callers must
// pass in an empty string.
QJsonObject readTable(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open");
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Also catches valid JSON whose root is not an object, such as an array. The parser's message
    // then says that no error occurred, but it is not empty, so the caller still sees a failure.
    if (!document.isObject())
        *error = parseError.errorString();
    return document.object();
}

// Drops the read error on purpose of its callers' use: a file that is absent or broken gives an
// empty table, and a value that is not a string becomes an empty text. The strict checks are in
// everyTableFileMatchesEnglish.
PosTextTable readStrings(const QString &path)
{
    QString error;
    const QJsonObject object = readTable(path, &error);
    PosTextTable table;
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it->toString());
    return table;
}

// Every name in braces, so that a translated or broken placeholder shows up as a difference.
QSet<QString> placeholders(const QString &text)
{
    // For a text holding {amount} the result is the single name amount. An unclosed brace matches
    // nothing, so the name goes missing from the set. Being a set, it ignores the order and
    // repetition of placeholders, which a translation may change.
    static const QRegularExpression braces(QStringLiteral("\\{([^{}]*)\\}"));
    QSet<QString> names;
    for (const auto &match : braces.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

// Takes its list by value, so sorting does not disturb the caller's copy.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The exact set of keys for each override file other than zh-TW and es; one key more or fewer in
// such a file fails overridesHoldTheirKeys.
const QStringList europeanOverrideKeys = {
    "nav.manual_transfer", "manual_transfer.title", "manual_transfer.confirm_received",
    "manual_transfer.reject", "nav.cashier", "nav.orders", "nav.reports", "nav.members",
    "nav.profile", "cashier.menu_title", "cashier.table_title", "cashier.settlement",
    "cashier.split_checkout", "ticket.title", "ticket.submit_order", "settlement.title",
    "split.title"};

QStringList traditionalChineseOverrideKeys(const QStringList &englishKeys)
{
    QStringList keys = {
        "nav.manual_transfer", "manual_transfer.title", "manual_transfer.subtitle",
        "manual_transfer.confirm_received", "manual_transfer.reject", "common.close",
        "common.cancel", "common.retry", "common.done", "ticket.adjust_print_queued",
        "nav.cashier", "nav.orders", "nav.reports", "nav.members", "nav.profile",
        "top.settings", "top.lock", "top.shift_close", "top.shift_open", "cashier.menu_title",
        "cashier.table_title", "cashier.split_checkout", "cashier.settlement", "ticket.title",
        "ticket.takeaway", "ticket.order_context_title", "ticket.order_context_subtitle",
        "ticket.order_context_body", "ticket.choose_table", "ticket.switch_takeaway",
        "ticket.resolve_order_context", "ticket.table_required_banner",
        "ticket.table_selection_hint", "ticket.table_occupied_for_new_order",
        "ticket.item_unavailable_for_table", "ticket.guest_count", "ticket.submit_order",
        "ticket.submit_append", "ticket.complete_clear", "ticket.complete_clear_confirm_title",
        "ticket.complete_clear_confirm_body", "ticket.complete_clear_blocked",
        "ticket.complete_clear_other_blocked", "settlement.title", "split.title"};
    // The refund area is taken from the English table instead of being listed, so a new refund key
    // in English also requires a zh-TW override.
    for (const QString &key : englishKeys) {
        if (key.startsWith(QLatin1String("refund.")))
            keys.append(key);
    }
    return keys;
}

QMap<QString, int> keysPerArea(const QStringList &keys)
{
    QMap<QString, int> areas;
    // The area is the part before the first dot, so ticket.title counts towards ticket. A new area
    // starts from zero when first indexed.
    for (const QString &key : keys)
        ++areas[key.section(QLatin1Char('.'), 0, 0)];
    return areas;
}

} // namespace

class TestPosTranslationTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // readStrings hides a failed read behind an empty table, so the size check below is what
        // exposes it. A failure in this function keeps the other tests from running against an
        // empty reference.
        m_english = readStrings(l10nRoot + "/en.json");
        // The English table is the reference every other table is checked against; it must
        // have loaded whole (the exact size grows with every screen).
        QVERIFY(m_english.size() > 400);
    }

    void everyTableFileMatchesEnglish_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("complete");
        // The flag says whether the file must hold every English key. It is false for overrides,
        // which replace only some texts.
        QTest::newRow("zh-CN.json") << l10nRoot + "/zh-CN.json" << true;
        for (const QString &path : tableFiles("generated"))
            QTest::newRow(qPrintable("generated/" + QFileInfo(path).fileName())) << path << true;
        for (const QString &path : tableFiles("overrides"))
            QTest::newRow(qPrintable("overrides/" + QFileInfo(path).fileName())) << path << false;
    }
    void everyTableFileMatchesEnglish()
    {
        QFETCH(QString, path);
        QFETCH(bool, complete);
        QString error;
        const QJsonObject table = readTable(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Matches the start of a tag, such as <b or </, and entities such as &amp;. A lone < or &
        // followed by a space passes, so ordinary text may use them.
        static const QRegularExpression markup(QStringLiteral("<[A-Za-z/!]|&[A-Za-z#0-9]+;"));
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString &key = it.key();
            QVERIFY2(m_english.contains(key), qPrintable("unknown key " + key));
            // Checked before the conversion, since toString would turn a number into an empty text
            // and the failure would then read as a blank one.
            QVERIFY2(it->isString(), qPrintable(key + " is not a text"));
            const QString text = it->toString();
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key + " is blank"));
            QVERIFY2(!text.contains(markup), qPrintable(key + " holds markup: " + text));
            // Safe to look up the English text by now, as the key was confirmed above. A failed
            // check ends the row, so a file with several faults shows them one at a time.
            QVERIFY2(placeholders(text) == placeholders(m_english.value(key)),
                     qPrintable(key + " placeholders differ from English: " + text));
        }
        // Together with the loop above, which rejects unknown keys, this makes the key set of a
        // complete table equal to the English one.
        if (complete) {
            for (auto it = m_english.cbegin(); it != m_english.cend(); ++it)
                QVERIFY2(table.contains(it.key()), qPrintable("missing key " + it.key()));
        }
    }

    void tableFilesAreNamedAfterTheirLanguages()
    {
        // Lists files only, so the generated and overrides folders do not count.
        QCOMPARE(sorted(QDir(l10nRoot).entryList(QDir::Files)),
                 QStringList({"en.json", "zh-CN.json"}));
        // Names matter because other tests build paths from a language code. The check runs from
        // file to language only: a language without a file is not noticed here.
        for (const QString &path : tableFiles("generated"))
            QVERIFY2(generatedCodes().contains(QFileInfo(path).completeBaseName()),
                     qPrintable(path + " belongs to no language with a generated table"));
        for (const QString &path : tableFiles("overrides"))
            QVERIFY2(overrideCodes.contains(QFileInfo(path).completeBaseName()),
                     qPrintable(path + " belongs to no language with overrides"));
    }

    void overridesHoldTheirKeys_data()
    {
        QTest::addColumn<QString>("code");
        // Rows come from the files present, so a language whose override file is not in the build
        // gets no row.
        for (const QString &path : tableFiles("overrides")) {
            const QString code = QFileInfo(path).completeBaseName();
            QTest::newRow(qPrintable(code)) << code;
        }
    }
    void overridesHoldTheirKeys()
    {
        QFETCH(QString, code);
        const QStringList keys = sorted(readStrings(l10nRoot + "/overrides/" + code + ".json").keys());
        if (code == "zh-TW") {
            QCOMPARE(keys, sorted(traditionalChineseOverrideKeys(m_english.keys())));
        } else if (code == "es") {
            // Spanish is checked by the number of keys per area, 267 in total, not by name.
            // Swapping one key for another in the same area passes, while an extra area or a
            // changed count fails.
            const QMap<QString, int> expected = {
                {"manual_transfer", 36}, {"login", 27}, {"refund", 24}, {"fiscal", 20},
                {"ticket", 58},          {"settlement", 26}, {"split", 15}, {"top", 14},
                {"member", 14},          {"cashier", 11},    {"nav", 8},    {"common", 5},
                {"lock", 4},             {"error", 4},       {"language", 1}};
            QCOMPARE(keysPerArea(keys), expected);
        } else {
            QCOMPARE(keys, sorted(europeanOverrideKeys));
        }
    }

    // Each language is English, overlaid by its generated table, overlaid by its overrides.
    void composedTablesFollowTheFiles()
    {
        const PosTranslations &translations = PosTranslations::builtIn();
        // Compared as a whole table and left out of the loop below, because zh-CN is not laid over
        // English.
        QCOMPARE(translations.table("zh-CN"), readStrings(l10nRoot + "/zh-CN.json"));
        for (const QString &code : posLanguageCodes()) {
            if (code == "zh-CN")
                continue;
            // A missing file reads as an empty table, so a language without overrides needs no
            // special case. English has neither file and is therefore expected to equal itself.
            const PosTextTable generated = readStrings(l10nRoot + "/generated/" + code + ".json");
            const PosTextTable overrides = readStrings(l10nRoot + "/overrides/" + code + ".json");
            const PosTextTable &table = translations.table(code);
            for (auto it = m_english.cbegin(); it != m_english.cend(); ++it) {
                // The nested defaults give the order of precedence: the override if there is one,
                // else the generated text, else English. For fr, nav.cashier is an override key
                // and takes that text, while login.enter is not and falls through to the generated
                // one.
                const QString expected =
                    overrides.value(it.key(), generated.value(it.key(), it.value()));
                QVERIFY2(table.value(it.key()) == expected, qPrintable(code + " " + it.key()));
            }
        }
    }

    void tellingRows_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // Fixed wording that the overlay test cannot guard, since that test would accept a changed
        // text as long as file and table agree. The row with {amount} also shows that the
        // placeholder stays in the text when no value is given.
        const QList<std::tuple<const char *, const char *, const char *>> rows = {
            {"zh-CN", "common.back", "返回"},
            {"zh-CN", "common.cancel", "取消"},
            {"zh-CN", "nav.cashier", "点单"},
            {"zh-CN", "nav.orders", "订单"},
            {"zh-CN", "ticket.title", "当前单据"},
            {"zh-CN", "ticket.submit_order", "提交点餐"},
            {"zh-CN", "login.enter", "进入收银台"},
            {"zh-CN", "error.network", "无法连接服务器，请检查网络与服务器地址"},
            {"zh-CN", "settlement.title", "结算收款"},
            {"zh-CN", "split.title", "拆单结账"},
            {"zh-CN", "refund.title", "退款"},
            {"zh-CN", "nav.manual_transfer", "转账审核"},
            {"zh-CN", "manual_transfer.title", "银行转账审核"},
            {"zh-CN", "benefits.item_discount_saved", "菜品减免已应用：{amount}。"},
            {"fr", "nav.cashier", "Caisse"},
            {"fr", "ticket.submit_order", "Envoyer"},
            {"de", "manual_transfer.title", "Banküberweisungen prüfen"},
            {"de", "split.title", "Rechnung teilen"},
            {"it", "nav.reports", "Report"},
            {"it", "cashier.split_checkout", "Dividi conto"},
            {"pt", "manual_transfer.confirm_received", "Valor recebido"},
            {"pt", "settlement.title", "Pagamento"},
            {"zh-TW", "nav.cashier", "點單"},
            {"zh-TW", "ticket.submit_order", "提交點餐"},
            {"zh-TW", "refund.title", "退款"},
            {"zh-TW", "nav.manual_transfer", "轉帳審核"},
            {"es", "nav.cashier", "Venta"},
            {"es", "ticket.title", "Cuenta actual"},
            {"es", "ticket.submit_order", "Enviar pedido"},
            {"es", "settlement.title", "Cobro"},
            {"es", "login.enter", "Entrar en caja"},
            {"es", "nav.manual_transfer", "Revisar transferencias"},
        };
        // Each row is named after its language and key, for example "fr nav.cashier", so a failure
        // points to the entry.
        for (const auto &[lang, key, text] : rows)
            QTest::addRow("%s %s", lang, key) << lang << key << QString::fromUtf8(text);
    }
    void tellingRows()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // Skips every row of es or zh-TW when that override file is absent, because the expected
        // wording may come from it. The other languages have no such exemption, and their rows
        // fail if the text differs.
        if ((lang == "es" || lang == "zh-TW")
            && !QFile::exists(l10nRoot + "/overrides/" + lang + ".json"))
            QSKIP("this language's overrides are not in the build");
        // Goes through posT, the lookup by language and key, and not through the tables read by
        // this test.
        QCOMPARE(posT(lang, key), text);
    }

private:
    // Filled once in initTestCase and only read afterwards, so the tests do not depend on each
    // other's order.
    PosTextTable m_english;
};

// Resources and JSON need no window system, so a core application is enough and the test can run
// without a display.
QTEST_GUILESS_MAIN(TestPosTranslationTables)
#include "tst_pos_translation_tables.moc"
