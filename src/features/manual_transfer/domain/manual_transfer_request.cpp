/*
 * Turns the service's JSON for a bank-transfer request into plain values and answers which staff
 * actions its status allows. The small readers take a key each and fall back to a neutral value,
 * so fromJson() can fill the fields without failing. The rest works on the stored fields alone and
 * changes nothing.
 */
#include "features/manual_transfer/domain/manual_transfer_request.h"

#include "core/json_readers.h"

#include <QJsonArray>

namespace quorvale {

namespace {

qint64 readInt(const QJsonObject &map, const char *key)
{
    return json::numberIntValue(map.value(QLatin1String(key))).value_or(0);
}

QString readString(const QJsonObject &map, const char *key)
{
    return json::text(map.value(QLatin1String(key)));
}

// ISO 8601 date, or date and time; without an offset the text is this terminal's local time.
std::optional<QDateTime> readDateTime(const QJsonObject &map, const char *key)
{
    const QString text = readString(map, key);
    if (text.isEmpty())
        return std::nullopt;
    // Text that is present but not a valid date ends the same way as missing text: no time at all.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Held in UTC whatever offset was sent: 12:00 with offset +02:00 becomes 10:00.
    return parsed.toUTC();
}

} // namespace

ManualTransferProof ManualTransferProof::fromJson(const QJsonObject &map)
{
    // An object without a readable id still yields a proof, with id 0.
    return { readInt(map, "id") };
}

ManualTransferRequest ManualTransferRequest::fromJson(const QJsonObject &map)
{
    ManualTransferRequest request;
    request.id = readInt(map, "id");
    request.orderNo = readString(map, "order_no");
    request.displayNumber = readString(map, "display_number");
    request.tableName = readString(map, "table_name");
    request.status = readString(map, "status");
    request.amountMinor = readInt(map, "amount_minor");
    request.currency = readString(map, "currency");
    request.transferReference = readString(map, "transfer_reference");
    request.bankName = readString(map, "bank_name");
    request.accountHolder = readString(map, "account_holder");
    request.accountNumber = readString(map, "account_number");
    request.iban = readString(map, "iban");
    request.swiftBic = readString(map, "swift_bic");
    request.submittedAt = readDateTime(map, "submitted_at");
    request.rejectionReason = readString(map, "rejection_reason");
    const QJsonValue proofs = map.value(QLatin1String("proofs"));
    // Anything but an array leaves the list empty, and elements that are not objects are skipped
    // while the others keep their order: [{"id":7}, 3, {"id":9}] gives proofs 7 and 9.
    if (proofs.isArray()) {
        for (const QJsonValue &proof : proofs.toArray()) {
            if (proof.isObject())
                request.proofs.append(ManualTransferProof::fromJson(proof.toObject()));
        }
    }
    return request;
}

bool ManualTransferRequest::canReview() const
{
    return status == QLatin1String("proof_submitted");
}

// Wider than canReview(): a request in "reviewing" can still be decided but not opened for review
// again. Any other status, including an empty one, allows neither.
bool ManualTransferRequest::canResolve() const
{
    return status == QLatin1String("proof_submitted") || status == QLatin1String("reviewing");
}

QString ManualTransferRequest::displayLabel() const
{
    if (!displayNumber.isEmpty())
        return displayNumber;
    if (!tableName.isEmpty())
        return tableName;
    return orderNo;
}

} // namespace quorvale
