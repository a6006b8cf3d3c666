#pragma once

#include "demo/demo_idempotency.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>

namespace quorvale::test {

class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// What the terminal's settings dialog reads and writes in the demo restaurant: each
// restaurant's receipt settings (its footer and print routes, the refund route missing at
// first), which only the manager may change; the bindings of a terminal's printers, merged into
// the restaurant's printers; and the takeover of a printer bound to another terminal.
class DemoSettings : public QObject
{
    Q_OBJECT
public:
    // Adds its routes to the restaurant and lives as long as it does.
    explicit DemoSettings(DemoRestaurant *restaurant);

    QJsonObject receiptSettings(qint64 restaurantId) const;

    // The printer of the first restaurant still bound to its second terminal.
    static constexpr qint64 boundElsewherePrinterId = 33;
    // Gives the first restaurant a bar printer, on the demo printer's port, bound to the second
    // terminal with two kitchen tickets queued that only that terminal may claim.
    static void addPrinterBoundElsewhere(DemoRestaurant &restaurant, quint16 printerPort);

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

    FakeReply saveBindings(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply takeOver(const RecordedRequest &request, qint64 restaurantId, QString &note);

    DemoRestaurant &m_restaurant;
    qint64 m_nextPrinterId = 201;
    QHash<qint64, ReceiptSettings> m_receipts;
    DemoIdempotency m_answers;
};

} // namespace quorvale::test
