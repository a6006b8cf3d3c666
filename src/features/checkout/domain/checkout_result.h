#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace quorvale {

// What a failed checkout call means for its caller. Compared only for equality.
enum class CheckoutFailureKind {
    unauthenticated,        // HTTP 401: the staff login expired
    forbidden,              // HTTP 403: the role lacks a permission
    shiftRequired,          // the service wants an open shift
    network,                // no answer to a call whose outcome cannot be in doubt
    validation,             // HTTP 400/422, or a check of checkout itself
    rejected,               // any other refusal
    reconciliationRequired, // a write's outcome is unknown: re-read before acting, keep the key
    unknown,                // an answer that could not be read, of a call that writes nothing
};

QString checkoutFailureKindName(CheckoutFailureKind kind);

// `message` is the service's readable text for REST failures, a translation key for failures
// that checkout raises itself, or an inline English sentence for the guest check's own two.
struct CheckoutFailure {
    CheckoutFailureKind kind = CheckoutFailureKind::unknown;
    QString code;
    QString message;
    // The service turned the request away before reading it (a key still in progress, too many
    // requests, too early): it tells nothing of an earlier send under the same key.
    bool turnedAwayUnread = false;

    bool operator==(const CheckoutFailure &) const = default;
};

// The kind of a REST failure from its HTTP status (0 without an answer) and error code.
// `ambiguousWrite` marks a call whose lost or failed answer may hide a write that took effect.
CheckoutFailureKind checkoutFailureKindFor(int status, const QString &code, bool ambiguousWrite);

// Failures that checkout raises on its own; each has one code, kind and message.
enum class CheckoutLocalFailure {
    settlementAuthRequired,
    refundAuthRequired,
    guestCheckAuthRequired,
    shiftRequired,
    orderSubmitFailed, // carries the cashier's submission error as its message
    noPaymentMethods,
    settlementPrepareFailed,
    fiscalRecipientIdentityRequired,
    cashReceivedInsufficient,
    paymentPendingUnsupported,
    paymentLinkExpired,
    paymentStatusUnknown,
    paymentPending, // a payment of the bill is neither taken nor refused yet
    orderUnconfirmed, // the bill is paid, but the order's own record could not be read after
    billChanged,      // the bill asks another amount than the one shown: confirm it again
    paymentNotTaken,  // the service's own record says the payment in doubt was never made;
                      // carries its reason as its message
    billAsksMore, // the bill asks more than the payable orders on it still owe
    refundReasonRequired,
    refundAmountInvalid,
    refundStatusUnknown,
    refundNotMade, // the payment shows nothing given back since the refund in doubt was asked
    guestCheckOrderClosed,
    guestCheckBillPaid,
    responseInvalid,        // an unreadable answer of a call that writes nothing
    responseInvalidOfWrite, // an unreadable answer of an ambiguous write
};

CheckoutFailure checkoutLocalFailure(CheckoutLocalFailure which, const QString &message = {});

template <class T>
struct CheckoutSuccess {
    T value;
};

template <class T>
struct CheckoutFailureResult {
    CheckoutFailure failure;
};

// The outcome of every checkout call: exactly one of a value and a failure. Never thrown.
template <class T>
class CheckoutResult
{
public:
    CheckoutResult(CheckoutSuccess<T> success) : m_outcome(std::move(success)) {}
    CheckoutResult(CheckoutFailureResult<T> failure) : m_outcome(std::move(failure)) {}

    static CheckoutResult success(T value) { return CheckoutSuccess<T>{std::move(value)}; }
    static CheckoutResult failed(CheckoutFailure failure)
    {
        return CheckoutFailureResult<T>{std::move(failure)};
    }

    bool isSuccess() const { return std::holds_alternative<CheckoutSuccess<T>>(m_outcome); }
    bool isFailure() const { return !isSuccess(); }
    // Only on a success.
    const T &value() const { return std::get<CheckoutSuccess<T>>(m_outcome).value; }
    // Only on a failure.
    const CheckoutFailure &failure() const
    {
        return std::get<CheckoutFailureResult<T>>(m_outcome).failure;
    }

    // A step that failed ends a longer operation with the same failure.
    template <class U>
    CheckoutResult<U> passFailure() const
    {
        return CheckoutResult<U>::failed(failure());
    }

private:
    std::variant<CheckoutSuccess<T>, CheckoutFailureResult<T>> m_outcome;
};

} // namespace quorvale
