/*
 * Builds the approval request put to a manager after the service refused a price change. Each
 * detail is taken from the refusal if present and otherwise from the values the terminal asked
 * with. The operation and the reason come from the caller alone.
 */
#include "features/cashier/domain/cashier_benefit_approval.h"

#include "core/json_readers.h"

namespace quorvale {

QString cashierBenefitOperationName(CashierBenefitOperation operation)
{
    switch (operation) {
    case CashierBenefitOperation::gift:
        return QStringLiteral("gift");
    case CashierBenefitOperation::itemDiscount:
        return QStringLiteral("itemDiscount");
    case CashierBenefitOperation::orderDiscount:
        // Leaves the switch for the return below it, which also gives any value without a case of
        // its own the name "orderDiscount".
        break;
    }
    return QStringLiteral("orderDiscount");
}

namespace {

// Numbers are read as integers (a fraction dropped); an absent detail keeps the fallback.
qint64 detailNumber(const QJsonObject &details, const char *key, qint64 fallback)
{
    const QJsonValue value = details.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    // A present value that does not read as an integer keeps the fallback too.
    return json::intValue(value).value_or(fallback);
}

// Any present value reads as text.
QString detailText(const QJsonObject &details, const char *key, const QString &fallback)
{
    const QJsonValue value = details.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    return json::text(value);
}

} // namespace

CashierBenefitApprovalRequest CashierBenefitApprovalRequest::fromRefusal(const QJsonObject &details,
    CashierBenefitOperation operation, const QString &targetType, qint64 targetId,
    qint64 amountMinor, const QString &reason, const QString &currency)
{
    const bool gift = operation == CashierBenefitOperation::gift;
    CashierBenefitApprovalRequest request;
    request.operation = operation;
    request.approvalType = detailText(details, "approval_type",
        gift ? QStringLiteral("gift_override") : QStringLiteral("discount_override"));
    request.targetType = detailText(details, "target_type", targetType).trimmed();
    request.targetId = detailNumber(details, "target_id", targetId);
    request.amountMinor = detailNumber(details, "amount_minor", amountMinor);
    // Normalised after the choice of source, so " eur " becomes "EUR" whether the service or the
    // terminal supplied it.
    request.currency = detailText(details, "currency", currency).trimmed().toUpper();
    request.reason = reason;
    // Stays none when the details lack a complete policy, amount or known limit kind; the request
    // is still usable without it.
    if (!gift)
        request.limitExceeded = CashierDiscountLimitExceeded::tryParse(details);
    return request;
}

bool CashierBenefitApprovalRequest::isDiscountOverride() const
{
    // The approval type can come from the service, so the operation is checked as well: a gift
    // never counts as a discount override.
    return operation != CashierBenefitOperation::gift && approvalType == u"discount_override";
}

} // namespace quorvale
