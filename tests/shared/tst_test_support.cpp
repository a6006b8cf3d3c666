// The test support's own promises, on which every view and end-to-end test leans: a tap reaches
// only what a person's tap would reach, and settled() waits for the work an action deferred.

#include "core/pos_async.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/settled.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;
using namespace std::chrono_literals;

namespace {

// A button that counts its clicks, away from the window's top left corner.
const QString target = QStringLiteral(
    "Button { id: target; objectName: \"target\"; x: 400; y: 300; text: \"Target\"\n"
    " property int taps: 0; onClicked: taps++ }\n");

// Work that an action defers behind a timer, the way a search field waits for the last
// keystroke; `rounds` times over when the work itself asks for another round.
class Deferred : public QObject
{
public:
    explicit Deferred(std::chrono::milliseconds delay, int rounds = 1) : m_rounds(rounds)
    {
        timer.setSingleShot(true);
        timer.setInterval(delay);
        connect(&timer, &QTimer::timeout, this, [this] { posSpawn(work()); });
    }

    QTimer timer;
    int done = 0;

private:
    QCoro::Task<> work()
    {
        QPointer<Deferred> self(this);
        co_await posSleep(1ms);
        if (!self)
            co_return;
        if (++done < m_rounds)
            timer.start();
    }

    int m_rounds;
};

} // namespace

class TestTestSupport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A repeat tap is only for a tap that nothing took: an opened popup that does not hold the
    // target takes it (a modal one closes on it), and the click fails naming that popup.
    void clickReachesWhatATapReaches_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("coveredBy");
        QTest::newRow("modal popup elsewhere") << target + QStringLiteral(
            "Popup { objectName: \"sheet\"; modal: true; width: 100; height: 100\n"
            " Component.onCompleted: open() }\n") << "sheet";
        QTest::newRow("modeless popup over the target") << target + QStringLiteral(
            "Popup { objectName: \"bubble\"; x: 380; y: 280; width: 200; height: 100\n"
            " closePolicy: Popup.NoAutoClose; Component.onCompleted: open() }\n") << "bubble";
        // A press outside a modeless popup closes it and goes on to what lies below.
        QTest::newRow("modeless popup elsewhere") << target + QStringLiteral(
            "Popup { objectName: \"menu\"; width: 100; height: 100\n"
            " Component.onCompleted: open() }\n") << QString();
        QTest::newRow("target inside the modal popup") << QStringLiteral(
            "Popup { objectName: \"sheet\"; modal: true; width: 700; height: 500\n"
            " Component.onCompleted: open()\n %1 }\n").arg(target) << QString();
        // A dialog opened from another one lies above it.
        QTest::newRow("target in a popup over a modal one") << QStringLiteral(
            "Item { Component.onCompleted: { lower.open(); upper.open() } }\n"
            "Popup { id: lower; objectName: \"lower\"; modal: true; width: 700; height: 500 }\n"
            "Popup { id: upper; objectName: \"upper\"; modal: true; width: 700; height: 500\n"
            " %1 }\n").arg(target) << QString();
        QTest::newRow("target in a popup under a modal one") << QStringLiteral(
            "Item { Component.onCompleted: { lower.open(); upper.open() } }\n"
            "Popup { id: lower; objectName: \"lower\"; modal: true; width: 700; height: 500\n"
            " %1 }\n"
            "Popup { id: upper; objectName: \"upper\"; modal: true; width: 100; height: 100 }\n")
                                                                   .arg(target) << "upper";
    }

    void clickReachesWhatATapReaches()
    {
        QFETCH(QString, scene);
        QFETCH(QString, coveredBy);
        PosQmlHarness harness(QSize(800, 600), scene);
        QVERIFY(harness.isReady());
        QTRY_VERIFY(harness.item("target"));
        QTRY_VERIFY(harness.isSettled(harness.item("target")));
        for (QObject *popup : harness.window()->findChildren<QObject *>()) {
            if (popup->inherits("QQuickPopup"))
                QTRY_VERIFY(popup->property("opened").toBool());
        }

        const bool clicked = harness.click(QStringLiteral("target"), 500);
        const int taps = harness.item("target")->property("taps").toInt();
        if (coveredBy.isEmpty()) {
            QVERIFY(clicked);
            QCOMPARE(taps, 1);
            POS_VERIFY_NO_WARNINGS();
        } else {
            QVERIFY(!clicked);
            QCOMPARE(taps, 0);
            QCOMPARE(PosQmlHarness::warnings(),
                     QStringList(QStringLiteral("click(\"target\"): covered by the opened popup \"")
                                 + coveredBy + QLatin1Char('"')));
        }
    }

    // A click that gives up says what kept the control from settling, so that a journey that
    // stops on a busy machine tells what it found.
    void clickSaysWhyItGaveUp_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        const QString fixed = QStringLiteral(
            "Button { objectName: \"target\"; x: %1; y: 300; width: 100; height: 40; %2 }\n");
        QTest::newRow("absent") << fixed.arg(400).arg(QString()) << "elsewhere" << "not found";
        QTest::newRow("hidden") << fixed.arg(400).arg("visible: false") << "target" << "hidden";
        QTest::newRow("outside the window")
            << fixed.arg(900).arg(QString()) << "target"
            << "its centre (950, 320) lies outside the window";
        QTest::newRow("another popup still coming in")
            << fixed.arg(400).arg(QString()) + QStringLiteral(
                   "Popup { objectName: \"slow\"; width: 100; height: 100\n"
                   " enter: Transition { NumberAnimation { property: \"opacity\"; from: 0; to: 1;"
                   " duration: 600000 } }\n"
                   " Component.onCompleted: open() }\n")
            << "target" << "the popup \"slow\" is on its way in or out";
        QTest::newRow("its own popup still coming in")
            << QStringLiteral(
                   "Popup { objectName: \"slow\"; width: 700; height: 500\n"
                   " enter: Transition { NumberAnimation { property: \"opacity\"; from: 0; to: 1;"
                   " duration: 600000 } }\n"
                   " Component.onCompleted: open()\n %1 }\n").arg(fixed.arg(400).arg(QString()))
            << "target" << "its popup \"slow\" is not fully open";
    }

    void clickSaysWhyItGaveUp()
    {
        QFETCH(QString, scene);
        QFETCH(QString, name);
        QFETCH(QString, why);
        PosQmlHarness harness(QSize(800, 600), scene);
        QVERIFY(harness.isReady());
        QVERIFY(QTest::qWaitForWindowExposed(harness.window()));
        QVERIFY(!harness.click(name, 500));
        QCOMPARE(PosQmlHarness::warnings(),
                 QStringList(QStringLiteral("click(\"%1\"): not settled within 500 ms: %2")
                                 .arg(name, why)));
    }

    // settled() is the sign that an action has run its course, deferred work included: work
    // behind a zero delay on its own, work behind a longer one given the sign that it waits.
    void settledWaitsForDeferredWork_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<bool>("signGiven");
        QTest::newRow("zero delay") << 0 << 1 << false;
        QTest::newRow("debounce") << 20 << 1 << true;
        QTest::newRow("debounce the work starts again") << 20 << 3 << true;
    }

    void settledWaitsForDeferredWork()
    {
        QFETCH(int, delayMs);
        QFETCH(int, rounds);
        QFETCH(bool, signGiven);
        Deferred deferred{std::chrono::milliseconds(delayMs), rounds};
        deferred.timer.start();
        if (signGiven)
            QVERIFY(settled([&] { return deferred.timer.isActive(); }));
        else
            QVERIFY(settled());
        QCOMPARE(deferred.done, rounds);
        QVERIFY(!deferred.timer.isActive());
    }
};

QTEST_MAIN(TestTestSupport)
#include "tst_test_support.moc"
