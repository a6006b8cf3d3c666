/*
 * Checks the language selector inside a real QML window: what it shows for a code, what it reports
 * when an entry is chosen, and that dismissing its menu reports nothing. Each case loads the same
 * QML scene, whose owner item records the last code and counts the reports. Clicks go through the
 * harness, and the tests wait on the menu's properties before they act or judge, because opening
 * and closing take time.
 */
#include "pos_qml_harness.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Both handlers store the code in the owner but leave currentCode alone, so a changed currentCode
// could come only from the selector itself.
const QString selectors = QStringLiteral(R"(
    Column {
        id: owner
        objectName: "owner"
        x: 20; y: 20
        property string chosen
        property int calls: 0
        POSLanguageSelector {
            objectName: "light"
            currentCode: "vi"
            onSelected: code => { owner.chosen = code; owner.calls++ }
        }
        Rectangle {
            width: 300; height: 56; color: PosTheme.primary
            POSLanguageSelector {
                objectName: "bar"
                anchors.centerIn: parent
                currentCode: "zh-tw"
                variant: "onPrimary"
                onSelected: code => { owner.chosen = code; owner.calls++ }
            }
        }
    })");

QString faceName(QQuickItem *selector)
{
    return PosQmlHarness::item(selector, "pos-language-selector-name")->property("text").toString();
}

} // namespace

class TestPosLanguageSelector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void faces()
    {
        PosQmlHarness harness(QSize(1280, 800), selectors);
        // "vi" has no entry of its own, so the face falls back to Spanish. "zh-tw" below finds its
        // entry although the menu spells it "zh-TW".
        QCOMPARE(faceName(harness.item("light")), QStringLiteral("Español"));
        QCOMPARE(faceName(harness.item("bar")), QStringLiteral("繁體中文"));
        QCOMPARE(PosQmlHarness::item(harness.item("bar"), "pos-language-selector-name")
                     ->property("color").value<QColor>(),
                 QColor(Qt::white));
        QCOMPARE(harness.item("light")->height(), 40.0);
        POS_VERIFY_NO_WARNINGS();
    }

    void choosing_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("entry");
        QTest::newRow("another language") << "light" << "de";
        // The scene says "zh-tw" and the entry "zh-TW": the report must carry the entry's
        // spelling, even though that language is already current.
        QTest::newRow("the current entry still reports") << "bar" << "zh-TW";
        QTest::newRow("Spanish shown for a language without an entry") << "light" << "es";
    }

    void choosing()
    {
        QFETCH(QString, selector);
        QFETCH(QString, entry);
        PosQmlHarness harness(QSize(1280, 800), selectors);
        QObject *owner = harness.item("owner");
        QVERIFY(harness.click(selector));
        QQuickItem *menuEntry = nullptr;
        // The lookup is repeated on every try, since the entry may not exist until the menu has
        // been opened.
        QTRY_VERIFY((menuEntry = harness.item("pos-language-option-" + entry)) && menuEntry->isVisible());
        QObject *menu = harness.item(selector)->findChild<QObject *>("pos-language-menu");
        // An entry can be visible while the menu is still animating in; "opened" turns true once
        // that transition is over, so the click lands on a menu at rest.
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(harness.click("pos-language-option-" + entry));
        QTRY_COMPARE(owner->property("calls").toInt(), 1);
        QCOMPARE(owner->property("chosen").toString(), entry);
        QTRY_VERIFY(!menu->property("visible").toBool());
        // The selector changes nothing itself: its owner passes the code on.
        QCOMPARE(harness.item(selector)->property("currentCode").toString(),
                 selector == "light" ? QStringLiteral("vi") : QStringLiteral("zh-tw"));
        POS_VERIFY_NO_WARNINGS();
    }

    void dismissingReportsNothing()
    {
        PosQmlHarness harness(QSize(1280, 800), selectors);
        QObject *menu = nullptr;
        QVERIFY(harness.click("light"));
        QTRY_VERIFY((menu = harness.item("light")->findChild<QObject *>("pos-language-menu"))
                    && menu->property("opened").toBool());
        // 26 entries; the current one is the menu's initial value.
        QObject *list = harness.item("pos-language-option-es")->parentItem()->parentItem();
        QCOMPARE(list->property("count").toInt(), 26);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        // At 420 or less, 26 entries would get about 16 each, so the list is expected to scroll
        // rather than grow.
        QVERIFY(menu->property("height").toReal() <= 420);
        harness.key(Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QVERIFY(harness.click("light"));
        QTRY_VERIFY(menu->property("opened").toBool());
        // Inside the 1280x800 window but far from the selector at its top left, so this is a tap
        // outside the menu.
        harness.clickAt(QPointF(1200, 700));
        QTRY_VERIFY(!menu->property("visible").toBool());
        // Checked after both ways out, Escape and the outside tap, so one stray report from either
        // fails here.
        QCOMPARE(harness.item("owner")->property("calls").toInt(), 0);
        POS_VERIFY_NO_WARNINGS();
    }
};

QTEST_MAIN(TestPosLanguageSelector)
#include "tst_pos_language_selector.moc"
