#include "features/cashier/data/pos_display_order_label.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvale;

class TestCashierData : public QObject
{
    Q_OBJECT

private slots:
    void displayOrderLabel_data();
    void displayOrderLabel();
};

void TestCashierData::displayOrderLabel_data()
{
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");

    QTest::newRow("display text first") << QByteArray(R"({"display_number_text":" A12 ","display_number":"B3","order_no":"O-1"})") << "" << "A12";
    QTest::newRow("legacy numbers passed over") << QByteArray(R"({"display_number_text":"#12","display_number":"#7","display_no":"T-4"})") << "" << "T-4";
    QTest::newRow("blank display then order no") << QByteArray(R"({"display_number_text":"  ","order_no":" POS-20261214-0001 "})") << "" << "POS-20261214-0001";
    QTest::newRow("numeric order no as text") << QByteArray(R"({"display_number":5,"order_no":1042})") << "" << "1042";
    QTest::newRow("hash with letters is a label") << QByteArray(R"({"display_no":"#12a"})") << "" << "#12a";
    QTest::newRow("non-ASCII digits are a label") << QByteArray(R"({"display_no":"#١٢"})") << "" << "#١٢";
    QTest::newRow("fallback") << QByteArray(R"({})") << " Table 4 " << "Table 4";
    QTest::newRow("legacy fallback refused") << QByteArray(R"({"display_no":"#3"})") << "#9" << "订单";
    QTest::newRow("nothing") << QByteArray(R"({"order_no":null})") << "" << "订单";
}

void TestCashierData::displayOrderLabel()
{
    QFETCH(QByteArray, order);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QCOMPARE(posDisplayOrderLabel(QJsonDocument::fromJson(order).object(), fallback), expected);
}

QTEST_GUILESS_MAIN(TestCashierData)
#include "tst_cashier_data.moc"
