/*
 * Builds the failures checkout reports, from two sources. checkoutFailureKindFor() sorts a service
 * answer by its status, its code and whether it answered a write that may have gone through;
 * checkoutLocalFailure() gives each condition found on this side a fixed kind, code and text. Both
 * keep a write with an uncertain outcome apart as reconciliationRequired, so that it is not
 * mistaken for one that plainly failed.
 */
#include "features/checkout/domain/checkout_result.h"

namespace quorvale {

QString checkoutFailureKindName(CheckoutFailureKind kind)
{
    // The texts repeat the enumerator names letter for letter, so a renamed or added kind needs
    // its case changed here as well.
    switch (kind) {
    case CheckoutFailureKind::unauthenticated:
        return QStringLiteral("unauthenticated");
    case CheckoutFailureKind::forbidden:
        return QStringLiteral("forbidden");
    case CheckoutFailureKind::shiftRequired:
        return QStringLiteral("shiftRequired");
    case CheckoutFailureKind::network:
        return QStringLiteral("network");
    case CheckoutFailureKind::validation:
        return QStringLiteral("validation");
    case CheckoutFailureKind::rejected:
        return QStringLiteral("rejected");
    case CheckoutFailureKind::reconciliationRequired:
        return QStringLiteral("reconciliationRequired");
    case CheckoutFailureKind::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

// The first matching rule wins, so the order matters. A 422 whose code holds "SHIFT" is
// shiftRequired, not validation, but a 401 or 403 is decided before the code is read. The unknown
// kind is not given here; what fits no rule is rejected.
CheckoutFailureKind checkoutFailureKindFor(int status, const QString &code, bool ambiguousWrite)
{
    using Kind = CheckoutFailureKind;
    if (status == 401)
        return Kind::unauthenticated;
    if (status == 403)
        return Kind::forbidden;
    // Case-sensitive on purpose: the service's codes are upper case.
    if (code.contains(QLatin1String("SHIFT")))
        return Kind::shiftRequired;
    // Status 0 carries no HTTP answer. For an ambiguous write the change may still have been made,
    // so it must be checked and not treated as a plain network failure.
    if (status == 0)
        return ambiguousWrite ? Kind::reconciliationRequired : Kind::network;
    if (status == 400 || status == 422)
        return Kind::validation;
    // A 503 to an ambiguous write needs reconciling; the same 503 to anything else falls through
    // to rejected, as a 404 or 409 does.
    if (status >= 500 && ambiguousWrite)
        return Kind::reconciliationRequired;
    return Kind::rejected;
}

// The message is used by orderSubmitFailed and paymentNotTaken only; for the other cases it is
// ignored. Most texts are dotted keys, but the two guest check cases about a paid or closed order
// or bill carry plain sentences, so the text field can hold either.
CheckoutFailure checkoutLocalFailure(CheckoutLocalFailure which, const QString &message)
{
    using Kind = CheckoutFailureKind;
    using Which = CheckoutLocalFailure;
    const auto make = [](Kind kind, const char *code, const QString &text) {
        return CheckoutFailure{kind, QString::fromLatin1(code), text};
    };
    // Shorthand for the common case: a validation failure with a fixed key. Cases needing another
    // kind, or a text that is not a key, call make() directly.
    const auto local = [&make](const char *code, const char *key) {
        return make(Kind::validation, code, QString::fromLatin1(key));
    };
    switch (which) {
    case Which::settlementAuthRequired:
        return local("AUTH_REQUIRED", "settlement.login_expired");
    case Which::refundAuthRequired:
        return local("AUTH_REQUIRED", "refund.login_expired");
    // Same code and text as settlementAuthRequired, but of the unauthenticated kind, so callers
    // that branch on the kind see the two differently.
    case Which::guestCheckAuthRequired:
        return make(Kind::unauthenticated, "AUTH_REQUIRED",
                    QStringLiteral("settlement.login_expired"));
    case Which::shiftRequired:
        return local("SHIFT_REQUIRED", "settlement.open_shift_required");
    // The message is passed on as it is; an empty one stays empty, unlike in paymentNotTaken,
    // which falls back to a key.
    case Which::orderSubmitFailed:
        return make(Kind::validation, "ORDER_SUBMIT_FAILED", message);
    case Which::noPaymentMethods:
        return local("NO_PAYMENT_METHODS", "settlement.no_methods");
    // Several cases share the text "settlement.submit_failed", so the code is what tells them
    // apart.
    case Which::settlementPrepareFailed:
        return local("SETTLEMENT_PREPARE_FAILED", "settlement.submit_failed");
    case Which::fiscalRecipientIdentityRequired:
        return local("FISCAL_RECIPIENT_IDENTITY_REQUIRED", "fiscal.complete_required_fields");
    case Which::cashReceivedInsufficient:
        return local("CASH_RECEIVED_INSUFFICIENT", "settlement.received_insufficient");
    case Which::paymentPendingUnsupported:
        return local("PAYMENT_PENDING_UNSUPPORTED", "settlement.submit_failed");
    case Which::paymentLinkExpired:
        return local("PAYMENT_LINK_EXPIRED", "settlement.submit_failed");
    case Which::paymentStatusUnknown:
        return local("PAYMENT_STATUS_UNKNOWN", "settlement.submit_failed");
    case Which::paymentPending:
        return local("PAYMENT_PENDING", "settlement.payment_pending");
    case Which::orderUnconfirmed:
        return local("ORDER_UNCONFIRMED", "settlement.order_unconfirmed");
    case Which::billChanged:
        return local("BILL_CHANGED", "settlement.bill_changed");
    case Which::paymentNotTaken:
        return make(Kind::rejected, "PAYMENT_NOT_TAKEN",
                    message.isEmpty() ? QStringLiteral("settlement.payment_not_taken") : message);
    case Which::billAsksMore:
        return local("BILL_NOT_PAYABLE", "error.bill_not_payable");
    case Which::refundReasonRequired:
        return local("REFUND_REASON_REQUIRED", "refund.reason_required");
    case Which::refundAmountInvalid:
        return local("REFUND_AMOUNT_INVALID", "refund.amount_invalid");
    case Which::refundStatusUnknown:
        return local("REFUND_STATUS_UNKNOWN", "refund.status_unknown");
    case Which::refundNotMade:
        return local("REFUND_NOT_MADE", "refund.not_made");
    // This case and the next share kind and code; only the sentence says whether the order or the
    // bill is meant.
    case Which::guestCheckOrderClosed:
        return make(Kind::validation, "ORDER_STATUS_INVALID",
                    QStringLiteral("This order is already paid or closed."));
    case Which::guestCheckBillPaid:
        return make(Kind::validation, "ORDER_STATUS_INVALID",
                    QStringLiteral("This bill is already paid."));
    case Which::responseInvalid:
        return make(Kind::unknown, "POS_RESPONSE_INVALID",
                    QStringLiteral("settlement.submit_failed"));
    // Differs from responseInvalid in kind alone: an unreadable answer to a write leaves open
    // whether the write took effect.
    case Which::responseInvalidOfWrite:
        return make(Kind::reconciliationRequired, "POS_RESPONSE_INVALID",
                    QStringLiteral("settlement.submit_failed"));
    }
    return {};
}

} // namespace quorvale
