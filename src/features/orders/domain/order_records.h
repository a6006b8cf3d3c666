#pragma once

#include "features/checkout/data/order_money_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace quorvale {

struct PosDateTimePreferences;

// An order answer of the wrong shape: a text where a number belongs or the reverse, or a list
// that is not a list. The whole read fails with it; screens show it as a failed load.
class OrderFormatException : public std::exception
{
public:
    explicit OrderFormatException(QString message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

enum class TakeawayFulfillmentStage { notApplicable, waitingForKitchen, readyForPickup };

// Where a takeaway order stands between the kitchen and the guest picking it up.
struct TakeawayFulfillmentState {
    TakeawayFulfillmentStage stage = TakeawayFulfillmentStage::notApplicable;

    static const TakeawayFulfillmentState notApplicable;
    // The service's pickup action decides when it has one; otherwise a paid takeaway order that
    // the restaurant took is waiting for the kitchen or ready, by its open kitchen display work.
    static TakeawayFulfillmentState fromOrder(const QJsonObject &order);

    bool operator==(const TakeawayFulfillmentState &) const = default;
};

// The short text that places an order: its table, its pickup code, or where it came from.
QString posOrderContextFromMap(const QJsonObject &order);

// Whether an order can still be settled: not cancelled, rejected or voided, something still
// open to pay, and not waiting for the restaurant to accept it unless it is an order that is
// paid before it is accepted. The texts are trimmed and lower-cased first.
bool posOrderCanSettle(
    const QString &acceptanceMode, const QString &paymentStatus, const QString &status);

// The order readers below are strict about types: a number key takes any JSON number (its
// integer part), a text key a JSON text, and an absent or null key its default; anything else
// throws OrderFormatException.

// One row of the order list.
struct OrderSummary {
    qint64 id = 0;
    QString orderNo;
    QString label;
    QString orderType;
    QString orderSource;
    QString status;
    QString paymentStatus;
    QString acceptanceMode;
    QString context;
    QString currency;
    qint64 totalMinor = 0;
    qint64 itemCount = 0;
    std::optional<QDateTime> createdAt;

    // The rules below compare the service's codes exactly as they came.
    // Waiting for the restaurant to accept it.
    bool needsAccept() const;
    // Waiting to be accepted until the guest has paid: staff may cancel it when the guest left.
    bool paymentGated() const;
    bool canRefund() const;
    bool canReprint() const;
    bool canSettle() const;
    // The creation time as a clock of the restaurant; empty without one.
    QString timeText(const PosDateTimePreferences &preferences) const;

    // `fallbackCurrency` is the restaurant's.
    static OrderSummary fromMap(const QJsonObject &order, const QString &fallbackCurrency);
    // The rows of a list answer: "items", skipping elements that are not objects.
    static QList<OrderSummary> listFromAnswer(
        const QJsonObject &answer, const QString &fallbackCurrency);

    bool operator==(const OrderSummary &) const = default;
};

// One line of an order's detail; a top-level line carries its component lines.
struct OrderLine {
    QString name;
    QString quantity;
    qint64 totalMinor = 0; // its own total plus those of its child lines
    QString optionsText;
    QString comboGroupName;
    QList<OrderLine> children;
    QString addBatchNo;
    QString status;

    static OrderLine fromMap(const QJsonObject &item, const QList<QJsonObject> &children = {});

    // Defaulted where the type is complete: the list of children compares only then.
    bool operator==(const OrderLine &) const;
};

// One batch of items of an order: the first order or a later addition.
struct OrderItemBatch {
    QString batchNo;
    qint64 batchSequence = 1;
    QString status;

    static OrderItemBatch fromMap(const QJsonObject &batch);

    bool operator==(const OrderItemBatch &) const = default;
};

struct OrderDetailData {
    QList<OrderLine> lines;
    QString customerNote;
    TakeawayFulfillmentState fulfillment;
    QList<OrderItemBatch> itemBatches;
    // What the order's payments gave back ("payment_facts"); none when the detail lists no
    // payment.
    std::optional<qint64> refundedMinor;
    // What the record says the order costs, took and still owes; none when it cannot tell.
    std::optional<OrderMoneyRecord> money;

    static OrderDetailData fromMap(const QJsonObject &order);

    bool operator==(const OrderDetailData &) const = default;
};

} // namespace quorvale
