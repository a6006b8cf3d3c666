/*
 * Derives what checkout decides on from the records it holds: what is collected, pending,
 * refundable and still owed, how a payment method is shown, and the JSON sent for splits and
 * invoices. Payment facts are the base: orders and bills sum or search them through isTaken() and
 * isPending(), and a status that is neither counts as ended without money. Amounts are clamped
 * before they are subtracted, so odd figures in a record do not turn into negative dues or
 * refunds.
 */
#include "features/checkout/domain/checkout_models.h"

#include <QJsonArray>

#include <algorithm>

namespace quorvale {

qint64 CheckoutPaymentFact::ownAmountMinor() const
{
    // A part is never more than the payment it is part of.
    const qint64 whole = std::max<qint64>(0, amountMinor);
    // Of a payment of 3000, a part of 1200 counts as 1200 and a part of 5000 as 3000. A part of 0
    // is a real part and gives 0; only a missing one means the whole.
    return allocatedAmountMinor ? std::clamp<qint64>(*allocatedAmountMinor, 0, whole) : whole;
}

qint64 CheckoutPaymentFact::refundableMinor() const
{
    // With 3000 of its own and 500 reserved, 2500 can still go back; a reserve of 4000 leaves 0.
    // The reserve is used rather than the refunded amount because it also holds refunds in
    // progress.
    const qint64 own = ownAmountMinor();
    // The subtraction cannot overflow once both sides are clamped to 0..own.
    return own - std::clamp<qint64>(reservedRefundAmountMinor, 0, own);
}

bool CheckoutPaymentFact::isTaken() const
{
    // Compared without lowering the case, so this relies on the fact's status being stored in
    // lower case.
    return status == QLatin1String("succeeded") || status == QLatin1String("captured");
}

bool CheckoutPaymentFact::canRefund() const
{
    return isTaken() && refundableMinor() > 0;
}

namespace {

// Shared by payment facts and receipts; receipts keep the case they came with, hence the lowering
// here.
bool isPendingStatus(const QString &status)
{
    const QString lower = status.toLower();
    return lower == QLatin1String("pending") || lower == QLatin1String("authorized")
        || lower == QLatin1String("processing");
}

} // namespace

bool CheckoutPaymentFact::isPending() const
{
    return isPendingStatus(status);
}

bool CheckoutOrder::isPayable() const
{
    static const QStringList closedStatuses = {"completed", "cancelled", "rejected", "voided",
                                               "closed"};
    // A status outside the list, an empty one included, leaves the order payable until its payment
    // status settles it. The total plays no part here; owedMinor() checks that.
    return !closedStatuses.contains(status) && !isPaid();
}

bool CheckoutOrder::isPaid() const
{
    static const QStringList settledPayments = {"paid", "partially_refunded", "refunded"};
    return settledPayments.contains(paymentStatus.toLower());
}

qint64 CheckoutOrder::collectedMinor() const
{
    qint64 collected = 0;
    for (const CheckoutPaymentFact &fact : paymentFacts) {
        // Pending payments are left out, so the order goes on owing their amount until they are
        // confirmed.
        if (fact.isTaken())
            collected += fact.ownAmountMinor();
    }
    return collected;
}

qint64 CheckoutOrder::owedMinor() const
{
    if (!isPayable() || totalMinor <= 0)
        return 0;
    // A total of 5000 with 800 waiting and 3000 collected owes 1200. A negative waiting amount
    // counts as 0, as it would otherwise raise the debt, and collecting too much gives 0.
    return std::max<qint64>(0, totalMinor - std::max<qint64>(0, waitingMinor) - collectedMinor());
}

bool CheckoutOrder::supportsAutomaticTableClear() const
{
    return orderType == QLatin1String("dine_in") && checkoutMode == QLatin1String("postpaid")
        && tableSessionPartyId > 0;
}

qint64 CheckoutBill::dueMinor() const
{
    if (totalMinor <= 0)
        return 0;
    // For a total of 4000, a paid amount of 4500 leaves 0 due and one of -100 leaves 4000.
    const qint64 paid = std::clamp<qint64>(paidMinor, 0, totalMinor);
    return totalMinor - paid;
}

qint64 CheckoutBill::pendingMinor(std::optional<qint64> payerId) const
{
    qint64 pending = 0;
    for (const CheckoutPaymentFact &fact : paymentFacts) {
        // No payer given means every pending payment, while a payer of 0 picks just those taken
        // for no payer. The sum uses the full payment amount, not an order's part, since the whole
        // bill is meant. pendingPaymentId() filters the same way.
        if (fact.isPending() && (!payerId || fact.payerId == *payerId))
            pending += std::max<qint64>(fact.amountMinor, 0);
    }
    return pending;
}

qint64 CheckoutBill::pendingPaymentId(std::optional<qint64> payerId) const
{
    for (const CheckoutPaymentFact &fact : paymentFacts) {
        if (fact.isPending() && (!payerId || fact.payerId == *payerId))
            return fact.id;
    }
    return 0;
}

bool CheckoutBill::paymentEndedUnpaid(qint64 paymentId) const
{
    // An id of 0 stands for no payment, so it must not match a fact whose own id was left at 0.
    // False covers three cases: still pending, taken, or not listed.
    return paymentId > 0
        && std::any_of(paymentFacts.begin(), paymentFacts.end(), [paymentId](const auto &fact) {
               return fact.id == paymentId && !fact.isPending() && !fact.isTaken();
           });
}

std::optional<CheckoutPaymentFact> CheckoutBill::paymentFact(qint64 paymentId) const
{
    for (const CheckoutPaymentFact &fact : paymentFacts) {
        if (paymentId > 0 && fact.id == paymentId)
            return fact;
    }
    return std::nullopt;
}

bool CheckoutBill::isOpenOrLocked() const
{
    return status == QLatin1String("open") || status == QLatin1String("locked");
}

bool CheckoutBill::canContinue() const
{
    return id > 0 && dueMinor() > 0 && isOpenOrLocked();
}

bool CheckoutPaymentMethod::isCash() const
{
    // The code is searched for the word, so "CASH_DESK" counts too. "efectivo" counts only with
    // the manual provider.
    const QString code = methodCode.toLower();
    if (code.contains(QLatin1String("cash")))
        return true;
    return provider.toLower() == QLatin1String("manual") && code.contains(QLatin1String("efectivo"));
}

CheckoutPaymentVisual CheckoutPaymentMethod::visual() const
{
    const QString code = methodCode.toLower();
    const auto holdsAny = [&code](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(),
                           [&code](const char *word) { return code.contains(QLatin1String(word)); });
    };
    // The order of these checks decides between overlapping matches: an online method coded
    // "bizum" shows as qr, and "stripe_card" as onlineCard although it also holds "card". What
    // matches nothing is a wallet.
    if (isCash())
        return CheckoutPaymentVisual::cash;
    if (holdsAny({"bizum", "qr", "scan"}))
        return CheckoutPaymentVisual::qr;
    if (isOnline || code.contains(QLatin1String("stripe")))
        return CheckoutPaymentVisual::onlineCard;
    if (holdsAny({"card", "terminal", "redsys"}))
        return CheckoutPaymentVisual::card;
    return CheckoutPaymentVisual::wallet;
}

bool CheckoutPaymentReceipt::isPending() const
{
    return isPendingStatus(status);
}

bool CheckoutPaymentReceipt::isConfirmed() const
{
    const QString lower = status.toLower();
    return lower == QLatin1String("succeeded") || lower == QLatin1String("captured");
}

bool CheckoutFiscalRecipient::isComplete() const
{
    return !name.trimmed().isEmpty() && !identifierType.trimmed().isEmpty()
        && !identifier.trimmed().isEmpty();
}

QJsonObject CheckoutFiscalRecipient::toJson() const
{
    // The three identity fields are written even when blank, so isComplete() has to be asked
    // beforehand; the optional ones below are left out when blank.
    QJsonObject json{
        {QStringLiteral("invoice_requested"), true},
        {QStringLiteral("name"), name.trimmed()},
        {QStringLiteral("identifier_type"), identifierType.trimmed()},
        {QStringLiteral("identifier"), identifier.trimmed()},
    };
    if (!email.trimmed().isEmpty())
        json.insert(QStringLiteral("email"), email.trimmed());
    if (!address.trimmed().isEmpty())
        json.insert(QStringLiteral("address"),
                    QJsonObject{{QStringLiteral("address_line1"), address.trimmed()}});
    if (!language.trimmed().isEmpty())
        json.insert(QStringLiteral("language"), language.trimmed());
    return json;
}

QString splitCheckoutModeWireText(SplitCheckoutMode mode)
{
    switch (mode) {
    case SplitCheckoutMode::equal:
        return QStringLiteral("by_payer");
    case SplitCheckoutMode::amount:
        return QStringLiteral("by_amount");
    case SplitCheckoutMode::byItem:
        return QStringLiteral("by_item");
    case SplitCheckoutMode::byOrderer:
        return QStringLiteral("by_orderer");
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn when a
    // new mode has no case.
    return {};
}

QJsonObject SplitPayerInput::toJson() const
{
    return {{QStringLiteral("payer_label"), payerLabel},
            {QStringLiteral("payer_amount_minor"), payerAmountMinor}};
}

QJsonObject CheckoutSplitGroupItemInput::toJson() const
{
    // The quantity travels as decimal text, which keeps the thousandths exact where a
    // floating-point number might not.
    return {{QStringLiteral("bill_item_id"), billItemId},
            {QStringLiteral("quantity"), quantityText(quantityMilli)}};
}

QJsonObject CheckoutSplitGroupInput::toJson() const
{
    QJsonArray itemsJson;
    for (const auto &item : items)
        itemsJson.append(item.toJson());
    QJsonObject json{{QStringLiteral("group_type"), groupType},
                     {QStringLiteral("payer_label"), payerLabel},
                     {QStringLiteral("items"), itemsJson}};
    if (orderedByGuestIdentityId > 0)
        json.insert(QStringLiteral("ordered_by_guest_identity_id"), orderedByGuestIdentityId);
    return json;
}

QString quantityText(qint64 quantityMilli)
{
    const qint64 whole = quantityMilli / 1000;
    const qint64 rest = quantityMilli % 1000;
    if (rest == 0)
        return QString::number(whole);
    // The rest is padded to three digits before zeros are trimmed: 1050 gives "050", then "05", so
    // "1.05" and not "1.5". Division truncates toward zero, so -1500 splits into -1 and -500 and
    // reads "-1.5". The trimming ends because a rest other than 0 has a digit that is not 0.
    QString fraction = QStringLiteral("%1").arg(rest < 0 ? -rest : rest, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // -500 has no whole part to carry its sign.
    const QString sign = (quantityMilli < 0 && whole == 0) ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') + fraction;
}

CheckoutPaymentMethod checkoutMethodNaming(const CheckoutPaymentFact &payment)
{
    CheckoutPaymentMethod named;
    // The provider goes into the code because checkoutMethodOf() matches on that pair too. The id
    // stays 0, so the result is good for naming and does not identify a listed method.
    named.methodCode = payment.provider;
    named.displayName = payment.paymentNo.isEmpty() ? payment.provider : payment.paymentNo;
    return named;
}

std::optional<CheckoutPaymentMethod> checkoutMethodOf(const CheckoutPaymentFact &payment,
                                                      const QList<CheckoutPaymentMethod> &methods)
{
    const QString code = payment.provider.trimmed();
    // Without this, a payment naming no provider would match a method whose code is blank.
    if (code.isEmpty())
        return std::nullopt;
    for (const CheckoutPaymentMethod &method : methods) {
        if (method.methodCode.trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return method;
    }
    return std::nullopt;
}

QString checkoutOperationalReference(const std::optional<CheckoutBill> &bill,
                                     const std::optional<CheckoutOrder> &order)
{
    if (order && !order->label.trimmed().isEmpty())
        return order->label.trimmed();
    if (bill && !bill->billNo.trimmed().isEmpty())
        return bill->billNo.trimmed();
    return {};
}

} // namespace quorvale
