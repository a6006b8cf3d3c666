/*
 * Checks the cashier skins at three levels: the preset table and its lookup, the theme data built
 * from a skin, and the live PosTheme singleton as QML bindings read it. The data tests call plain
 * functions and compare exact values. The live tests go through ThemedView, which builds a QML
 * engine, optionally attached to a Scope whose controller a test can steer. There a previewed key
 * travels from the controller to the singleton and on to the bound properties, with the colours
 * arriving over several event loop turns, so these tests wait for the end colours.
 */
#include "core/scope.h"
#include "features/appearance/application/theme_controller.h"
#include "shared/theme/cashier_skin_theme.h"
#include "shared/theme/pos_theme.h"
#include "shared/theme/pos_theme_data.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Links the static QML plugin into the test binary; without it the import of Quorvale.Pos in
// ThemedView would have nothing to resolve to.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;

namespace {

// Stands in for the settings screen that previews and saves skins.
class PreviewingThemeController : public ThemeController
{
public:
    void preview(const QString &key)
    {
        // Works on a copy of the current state, so everything except the previewed key is carried
        // over, and publishes it through setState in one step.
        ThemeState next = state();
        next.previewThemeKey = key;
        setState(next);
    }
};

// An unknown key yields the classic_blue skin rather than an error, so a misspelt key in a test
// would quietly compare against the default colours.
const CashierSkinTheme &skinOf(const char *key)
{
    return cashierSkinPresetByKey(QString::fromLatin1(key)).theme;
}

// A view of the theme singleton in an engine, as screens see it.
struct ThemedView {
    // Declared before the view so that it is destroyed after it: members die in reverse order, and
    // the QML object must not outlive its engine.
    QQmlEngine engine;
    std::unique_ptr<QObject> view;
    // Borrowed from the engine and not deleted here; use it only while this ThemedView exists.
    PosTheme *theme = nullptr;

    explicit ThemedView(Scope *scope)
    {
        // Attached before any QML is loaded, because the bindings create the theme singleton and
        // it has to find the scope by then. A null scope leaves the engine bare, which
        // withoutScopeShowsTheDefaultSkin relies on.
        if (scope)
            scope->attach(&engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quorvale.Pos\n"
                          "QtObject { property color primary: PosTheme.primary\n"
                          "property color background: PosTheme.background }",
                          QUrl(QStringLiteral("qrc:/tst_pos_theme.qml")));
        // Gives null when the QML fails to load. The constructor then only prints the reason, so a
        // test must verify the view before reading its properties.
        view.reset(component.create());
        if (!view)
            qWarning("%s", qPrintable(component.errorString()));
        // Fetches the same per-engine instance that the bindings above read, so a test can watch
        // C++ signals and QML properties of one object.
        theme = engine.singletonInstance<PosTheme *>(
            qmlTypeId("Quorvale.Pos", 1, 0, "PosTheme"));
    }
};

} // namespace

class TestPosTheme : public QObject
{
    Q_OBJECT
private slots:
    // Runs before the other tests and redirects the standard paths to test locations, which keeps
    // the user's real settings out of the results.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void findsPresetsByExactKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("supported");
        QTest::newRow("classic_blue") << "classic_blue" << "classic_blue" << true;
        QTest::newRow("graphite") << "graphite" << "graphite" << true;
        QTest::newRow("emerald") << "emerald" << "emerald" << true;
        QTest::newRow("coral_red") << "coral_red" << "coral_red" << true;
        QTest::newRow("amber") << "amber" << "amber" << true;
        QTest::newRow("violet") << "violet" << "violet" << true;
        // From here on the lookup falls back to classic_blue while the support check says false.
        // The pair is what tells a fallback from a real request for classic_blue, as in the first
        // row.
        QTest::newRow("other case") << "Emerald" << "classic_blue" << false;
        QTest::newRow("untrimmed") << " emerald" << "classic_blue" << false;
        QTest::newRow("empty") << "" << "classic_blue" << false;
        QTest::newRow("unknown") << "teal" << "classic_blue" << false;
    }
    void findsPresetsByExactKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, preset);
        QFETCH(bool, supported);
        QCOMPARE(cashierSkinPresetByKey(key).key, preset);
        QCOMPARE(isSupportedCashierSkinKey(key), supported);
    }

    void presetsKeepTheirOrderNamesAndColours()
    {
        QStringList keys;
        QStringList names;
        for (const CashierSkinPreset &preset : cashierSkinPresets()) {
            keys << preset.key;
            names << preset.name;
        }
        // Compares whole lists, so a preset that is added, removed or moved fails here as well as
        // a renamed one.
        QCOMPARE(keys, QStringList({"classic_blue", "graphite", "emerald", "coral_red", "amber",
                                    "violet"}));
        QCOMPARE(names, QStringList({"经典蓝", "海盐青", "翡翠绿", "珊瑚红", "琥珀金", "丁香紫"}));
        const CashierSkinTheme &teal = skinOf("graphite");
        // The values are alpha, red, green, blue: the primary is opaque (FF), while the
        // classic_blue shadow below has alpha 1F, 31 of 255, or about 12 percent.
        QCOMPARE(teal.primary.rgba(), 0xFF2C8FA3u);
        QCOMPARE(teal.ink.rgba(), 0xFF0E5360u);
        QCOMPARE(skinOf("classic_blue").shadow.rgba(), 0x1F6681F1u);
        QCOMPARE(skinOf("violet").shadow.rgba(), 0x268467D7u);
    }

    void buildsTheThemeOfASkin()
    {
        // An empty key and a key in the wrong case both build the complete default theme, in line
        // with the exact-match lookup.
        QCOMPARE(buildPOSTheme(QString()), buildPOSTheme("classic_blue"));
        QCOMPARE(buildPOSTheme("Emerald"), buildPOSTheme("classic_blue"));

        const PosThemeData theme = buildPOSTheme("coral_red");
        const CashierSkinTheme &coral = skinOf("coral_red");
        QCOMPARE(theme.skin, coral);
        // These roles must come from the chosen skin; the expectations from the secondary colour
        // onwards are written out as fixed values instead.
        QCOMPARE(theme.primary, coral.primary);
        QCOMPARE(theme.scaffoldBackground, coral.background);
        QCOMPARE(theme.appBarBackground, coral.primary);
        QCOMPARE(theme.filledButtonBackground, coral.primary);
        QCOMPARE(theme.outlinedButtonForeground, coral.ink);
        QCOMPARE(theme.outlinedButtonBorder, coral.border);
        QCOMPARE(theme.inputBorder, coral.border);
        QCOMPARE(theme.inputFocusedBorder, coral.primary);
        QCOMPARE(theme.secondary.rgba(), 0xFF2E7D62u);
        QCOMPARE(theme.surface, QColor(Qt::white));
        QCOMPARE(theme.buttonMinimumSize, QSize(88, 42));
        QCOMPARE(theme.cornerRadius, 6.0);
        QCOMPARE(theme.inputPadding, QMargins(12, 10, 12, 10));
        QCOMPARE(theme.inputFocusedBorderWidth, 1.2);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(theme.titleLarge, (PosTextStyle{20, 700, 1.0}));
        QCOMPARE(theme.titleMedium, (PosTextStyle{15, 700, 1.0}));
        QCOMPARE(theme.body, (PosTextStyle{13, 400, 1.25}));
        QCOMPARE(theme.button, (PosTextStyle{13, 700, 1.0}));
        QVERIFY(!theme.appBarCentersTitle);
    }

    void interpolatesSkins_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<QRgb>("primary");
        QTest::addColumn<QRgb>("shadow");
        QTest::newRow("start") << 0.0 << QRgb(0xFF6681F1) << QRgb(0x1F6681F1);
        QTest::newRow("end") << 1.0 << QRgb(0xFF22A06B) << QRgb(0x2622A06B);
        // Per channel, alpha too: 0x66 -> 0x22 is 0x44 at the middle, 0x1F -> 0x26 is 0x23.
        QTest::newRow("middle") << 0.5 << QRgb(0xFF4491AE) << QRgb(0x234491AE);
        // The position itself is not limited, only each resulting channel. At 2.0 red is 102 - 2 *
        // 68 = -34 and becomes 0, green is 129 + 2 * 31 = 191 (BF), blue is 241 - 2 * 134 = -27
        // and becomes 0, and the shadow's alpha is 31 + 2 * 7 = 45 (2D).
        QTest::newRow("overshoot is clamped") << 2.0 << QRgb(0xFF00BF00) << QRgb(0x2D00BF00);
    }
    void interpolatesSkins()
    {
        QFETCH(double, t);
        QFETCH(QRgb, primary);
        QFETCH(QRgb, shadow);
        const CashierSkinTheme mixed = skinOf("classic_blue").lerp(skinOf("emerald"), t);
        QCOMPARE(mixed.primary.rgba(), primary);
        QCOMPARE(mixed.shadow.rgba(), shadow);
    }

    void followsTheShownSkinAndAnimatesTheChange()
    {
        Scope scope;
        // The override has to be in place before the first read of the provider, since that read
        // creates the controller. It also makes the static_cast below valid.
        scope.override(themeControllerProvider,
                       [](Scope &) -> std::unique_ptr<ThemeController> {
                           return std::make_unique<PreviewingThemeController>();
                       });
        auto &controller = static_cast<PreviewingThemeController &>(
            scope.read(themeControllerProvider));
        controller.preview("emerald");

        ThemedView themed(&scope);
        QVERIFY(themed.view);
        QVERIFY(themed.theme);
        // The skin in force when the window opens is there at once.
        QCOMPARE(themed.theme->skinKey(), "emerald");
        QCOMPARE(themed.view->property("primary").value<QColor>(), skinOf("emerald").primary);

        QList<QColor> shown;
        // Connected before the next preview so that no intermediate colour is missed.
        connect(themed.theme, &PosTheme::colorsChanged, this,
                [&] { shown << themed.theme->primary(); });
        controller.preview("coral_red");
        // The key switches at once, while the colours follow over time; hence a plain compare here
        // and a retrying one, which runs the event loop, for the primary colour.
        QCOMPARE(themed.theme->skinKey(), "coral_red");
        QTRY_COMPARE(themed.view->property("primary").value<QColor>(),
                     skinOf("coral_red").primary);
        // No retry here: once the primary colour has arrived, the background must have arrived
        // with it.
        QCOMPARE(themed.view->property("background").value<QColor>(),
                 skinOf("coral_red").background);
        // A jump would record only the coral_red primary, so one recorded colour that equals
        // neither end proves there were steps between.
        const bool passedBetween = std::any_of(shown.cbegin(), shown.cend(), [](const QColor &c) {
            return c != skinOf("emerald").primary && c != skinOf("coral_red").primary;
        });
        QVERIFY2(passedBetween, "the change jumped instead of moving through the skins between");

        // A change in the middle of a change ends at the newest skin; an unknown key shows the
        // default skin.
        controller.preview("violet");
        // Follows the violet preview without returning to the event loop, so the earlier target
        // must be dropped, not queued.
        controller.preview("no-such-skin");
        QCOMPARE(themed.theme->skinKey(), "classic_blue");
        // Compares all the theme data, so no part may be left at a colour from the interrupted
        // change.
        QTRY_COMPARE(themed.theme->data(), buildPOSTheme("classic_blue"));
    }

    void withoutScopeShowsTheDefaultSkin()
    {
        ThemedView themed(nullptr);
        QVERIFY(themed.view);
        // Read without waiting: with no scope the default skin must be there from the start, not
        // animated in.
        QCOMPARE(themed.view->property("primary").value<QColor>(),
                 skinOf("classic_blue").primary);
        QCOMPARE(themed.theme->data(), buildPOSTheme("classic_blue"));
    }

    void fontsCoverEveryScriptOfTheTerminal()
    {
        // Set for the whole process before any window exists.
        QCOMPARE(QGuiApplication::font().families(), posFontFamilies());
        const QList<QFontDatabase::WritingSystem> scripts = {
            QFontDatabase::Latin,      QFontDatabase::Greek,   QFontDatabase::Cyrillic,
            QFontDatabase::Vietnamese, QFontDatabase::Arabic,  QFontDatabase::Devanagari,
            QFontDatabase::Thai,       QFontDatabase::SimplifiedChinese,
            QFontDatabase::TraditionalChinese, QFontDatabase::Japanese, QFontDatabase::Korean};
        for (const QFontDatabase::WritingSystem script : scripts) {
            // One family that supports the script is enough, so the list may share the scripts out
            // among several fonts. The failure message names the uncovered script.
            const bool covered =
                std::any_of(posFontFamilies().cbegin(), posFontFamilies().cend(),
                            [&](const QString &family) {
                                return QFontDatabase::writingSystems(family).contains(script);
                            });
            QVERIFY2(covered, qPrintable(QFontDatabase::writingSystemName(script)));
        }
    }
};

// The tests need a GUI application for fonts and QML. The moc file is included below because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestPosTheme)
#include "tst_pos_theme.moc"
