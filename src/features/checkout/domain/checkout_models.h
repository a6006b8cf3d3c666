#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The records checkout works on, as read from the service. Money is whole minor units of the
// record's currency; exact quantities are whole thousandths.
namespace quorvale {

// One payment of an order, as the order reports it.
struct CheckoutPaymentFact {
    qint64 id = 0; // the payment transaction
    QString paymentNo;
    QString provider;
    qint64 methodId = 0; // the payment method that took it, when the service names it
    QString status; // lower case
    qint64 amountMinor = 0;
    // What refunds gave back; of a payment listed on an order with its part (below), what they
    // gave back for that order.
    qint64 refundedAmountMinor = 0;
    // Refunded, plus what refunds still in progress hold (for the order, as above).
    qint64 reservedRefundAmountMinor = 0;
    // The bill payer it was taken for; 0 for none.
    qint64 payerId = 0;
    // Of a payment for a bill of several orders (a table party's), the part that went to the
    // order it is listed on; none when the service names no part: all of it.
    std::optional<qint64> allocatedAmountMinor = std::nullopt;

    // What the payment took for the order it is listed on: its part, or all of it.
    qint64 ownAmountMinor() const;
    // Of that, what is not yet refunded or held by a refund in progress.
    qint64 refundableMinor() const;
    // The money was taken.
    bool isTaken() const;
    bool canRefund() const;
    // Neither taken nor refused yet: its money is in doubt.
    bool isPending() const;

    bool operator==(const CheckoutPaymentFact &) const = default;
};

struct CheckoutOrder {
    qint64 id = 0;
    QString label; // never empty
    QString currency;
    QString paymentStatus; // case kept
    QString status;        // lower case
    qint64 tableSessionPartyId = 0;
    qint64 tableSessionId = 0;
    QString orderType;    // lower case
    QString checkoutMode; // lower case
    QList<CheckoutPaymentFact> paymentFacts;
    QList<qint64> activeBillIds; // open or locked bills
    QList<qint64> billIds;       // bills that are not voided
    qint64 totalMinor = 0;       // what the order costs now; 0 when the service does not say
    // What the guests' additions still waiting for the restaurant add to the total: they are
    // charged once accepted.
    qint64 waitingMinor = 0;

    bool isPayable() const;
    // The service calls it paid, part or all of it given back since or not: nothing is taken
    // for it again.
    bool isPaid() const;
    bool supportsAutomaticTableClear() const;
    // What the confirmed payments of the order add up to: of a payment that paid several
    // orders, only this order's part.
    qint64 collectedMinor() const;
    // What the order still asks by its own record, its waiting additions left out: 0 once it is
    // paid or closed, or when it gives no total.
    qint64 owedMinor() const;

    bool operator==(const CheckoutOrder &) const = default;
};

struct CheckoutBillItem {
    qint64 id = 0;
    QString name;
    double quantity = 0;
    qint64 amountMinor = 0;
    qint64 quantityMilli = 0;
    qint64 orderedByParticipantId = 0;
    qint64 orderedByGuestIdentityId = 0;
    QString orderedByActorType;
    QString orderedByName;
    QString participantStatus;

    bool operator==(const CheckoutBillItem &) const = default;
};

struct CheckoutBillPayer {
    qint64 id = 0;
    QString payerLabel;
    qint64 payerAmountMinor = 0;
    qint64 paymentTransactionId = 0; // 0 while unpaid

    bool operator==(const CheckoutBillPayer &) const = default;
};

struct CheckoutBill {
    qint64 id = 0;
    QString billNo;
    QString currency;
    QString status;    // lower case
    QString splitMode; // lower case
    qint64 totalMinor = 0;
    qint64 paidMinor = 0;
    QList<CheckoutBillItem> items;
    QList<CheckoutBillPayer> payers;
    qint64 parentBillId = 0;
    bool hasAdjustments = false;
    // The payments of the bill as the service lists them, pending ones among them.
    QList<CheckoutPaymentFact> paymentFacts;

    // What is still to pay; 0 for a bill whose total is negative.
    qint64 dueMinor() const;
    // What payments still pending hold: of the whole bill, or of one payer when given.
    qint64 pendingMinor(std::optional<qint64> payerId = std::nullopt) const;
    // The first payment still pending (of one payer when given); 0 for none.
    qint64 pendingPaymentId(std::optional<qint64> payerId = std::nullopt) const;
    // Whether the bill lists the payment as ended without its money (failed, expired,
    // cancelled); a payment it does not list may still be under way.
    bool paymentEndedUnpaid(qint64 paymentId) const;
    // The bill's record of one payment, when it lists it.
    std::optional<CheckoutPaymentFact> paymentFact(qint64 paymentId) const;
    bool canContinue() const;
    bool isOpenOrLocked() const;

    bool operator==(const CheckoutBill &) const = default;
};

enum class CheckoutPaymentVisual { cash, card, onlineCard, qr, wallet };

struct CheckoutPaymentMethod {
    qint64 id = 0;
    QString methodCode;
    QString displayName;
    QString provider;
    bool isOnline = false;

    bool isCash() const;
    CheckoutPaymentVisual visual() const;

    bool operator==(const CheckoutPaymentMethod &) const = default;
};

struct CheckoutPaymentReceipt {
    qint64 id = 0; // the payment transaction; 0 when the answer names none
    QString status; // case kept
    qint64 amountMinor = 0;
    qint64 receivedAmountMinor = 0;
    qint64 changeDueMinor = 0;
    QString qrPayload;
    QString expiresAt;

    bool isPending() const;
    bool isConfirmed() const;

    bool operator==(const CheckoutPaymentReceipt &) const = default;
};

struct CheckoutFiscalPolicy {
    bool invoiceAvailable = false;
    bool identityRequired = false;
    QStringList supportedIdentifierTypes; // lower case

    bool operator==(const CheckoutFiscalPolicy &) const = default;
};

// Who an invoice is made out to; built by the fiscal recipient dialog.
struct CheckoutFiscalRecipient {
    QString name;
    QString identifierType;
    QString identifier;
    QString email;
    QString address;
    QString language;

    bool isComplete() const;
    QJsonObject toJson() const;

    bool operator==(const CheckoutFiscalRecipient &) const = default;
};

struct CheckoutSplitFamily {
    qint64 rootBillId = 0;
    QList<CheckoutBill> bills;

    bool operator==(const CheckoutSplitFamily &) const = default;
};

struct CheckoutRefundResult {
    qint64 id = 0;
    QString refundNo;
    QString status; // case kept
    qint64 amountMinor = 0;
    bool manualActionRequired = false;

    bool operator==(const CheckoutRefundResult &) const = default;
};

// How a bill is split; each mode has its wire text.
enum class SplitCheckoutMode { equal, amount, byItem, byOrderer };
QString splitCheckoutModeWireText(SplitCheckoutMode mode);

struct SplitPayerInput {
    QString payerLabel;
    qint64 payerAmountMinor = 0;

    QJsonObject toJson() const;
    bool operator==(const SplitPayerInput &) const = default;
};

struct CheckoutSplitGroupItemInput {
    qint64 billItemId = 0;
    qint64 quantityMilli = 0;

    QJsonObject toJson() const;
    bool operator==(const CheckoutSplitGroupItemInput &) const = default;
};

struct CheckoutSplitGroupInput {
    QString groupType; // "item", or "orderer" / "shared" when split by orderer
    QString payerLabel;
    qint64 orderedByGuestIdentityId = 0;
    QList<CheckoutSplitGroupItemInput> items;

    QJsonObject toJson() const;
    bool operator==(const CheckoutSplitGroupInput &) const = default;
};

// Thousandths as the decimal text the service reads: 2000 "2", 1500 "1.5", 1005 "1.005".
QString quantityText(qint64 quantityMilli);

// A payment this terminal did not send as the method that paid it: named by its number, else
// by its provider.
CheckoutPaymentMethod checkoutMethodNaming(const CheckoutPaymentFact &payment);

// The method of the restaurant's list that took a payment: the one whose code the payment names
// as its provider (letter case aside); none when the list has no such method.
std::optional<CheckoutPaymentMethod> checkoutMethodOf(const CheckoutPaymentFact &payment,
                                                      const QList<CheckoutPaymentMethod> &methods);

// How screens name a bill: the order's label, else the bill number, else nothing.
QString checkoutOperationalReference(const std::optional<CheckoutBill> &bill,
                                     const std::optional<CheckoutOrder> &order);

} // namespace quorvale
