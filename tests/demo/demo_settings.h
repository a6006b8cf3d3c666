#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>

namespace quorvale::test {

class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// What the terminal's settings dialog reads and writes in the demo restaurant: each
// restaurant's receipt settings (its footer and print routes, the refund route missing at
// first), which only the manager may change.
class DemoSettings : public QObject
{
    Q_OBJECT
public:
    // Adds its routes to the restaurant and lives as long as it does.
    explicit DemoSettings(DemoRestaurant *restaurant);

    QJsonObject receiptSettings(qint64 restaurantId) const;

private:
    struct ReceiptSettings {
        bool footerEnabled = true;
        QString footerText = QStringLiteral("Thank you for dining with us");
        bool refundRouteReady = false;
    };

    bool isManager(const RecordedRequest &request) const;
    QJsonObject answer(qint64 restaurantId, bool canUpdate) const;
    FakeReply readReceiptSettings(const RecordedRequest &request, qint64 restaurantId,
                                  QString &note);
    FakeReply writeReceiptSettings(const RecordedRequest &request, qint64 restaurantId,
                                   QString &note);

    DemoRestaurant &m_restaurant;
    QHash<qint64, ReceiptSettings> m_receipts;
};

} // namespace quorvale::test
