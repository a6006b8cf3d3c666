#pragma once

#include "features/checkout/domain/checkout_models.h"

#include <QJsonObject>
#include <QJsonValue>

#include <stdexcept>

// The service's JSON to checkout records. Values are read leniently (a wrong type reads as 0 or
// an empty text); only a list key that holds something other than a list, or a count that is not
// a number, makes an answer unreadable.
namespace quorvale {

// Raised by a mapper for an answer that cannot be read; the repository reports it as
// "POS_RESPONSE_INVALID".
class CheckoutResponseInvalid : public std::runtime_error
{
public:
    explicit CheckoutResponseInvalid(const char *what) : std::runtime_error(what) {}
};

// Thousandths of the value's decimal text, cut (not rounded) after three decimals; a negative,
// malformed or absent value gives 0.
qint64 checkoutQuantityMilli(const QJsonValue &value);

// `fallbackCurrency` is the session's currency, for records whose own is blank.
CheckoutOrder mapCheckoutOrder(const QJsonObject &json, const QString &fallbackCurrency);
// The orders of a list answer's "items".
QList<CheckoutOrder> mapCheckoutOrders(const QJsonObject &json, const QString &fallbackCurrency);
CheckoutBill mapCheckoutBill(const QJsonObject &json, const QString &fallbackCurrency);
QList<CheckoutPaymentMethod> mapCheckoutPaymentMethods(const QJsonObject &json);
CheckoutPaymentReceipt mapCheckoutPaymentReceipt(const QJsonObject &json);
CheckoutFiscalPolicy mapCheckoutFiscalPolicy(const QJsonObject &json);
CheckoutSplitFamily mapCheckoutSplitFamily(const QJsonObject &json, const QString &fallbackCurrency);
CheckoutRefundResult mapCheckoutRefundResult(const QJsonObject &json);
// "jobs_queued" of a print answer; 0 when absent.
qint64 mapCheckoutJobsQueued(const QJsonObject &json);

} // namespace quorvale
