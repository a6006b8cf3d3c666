/*
 * Turns a transfer request into what staff read: a status label with its colour and icon, the rows
 * of the detail, and the wording of the shift banner. The functions keep no state and take the
 * language as an argument, so a language change shows only when they are called again.
 * manualTransferDetailRows uses manualTransferStatusLabel for its first row and formats the
 * submission time with preferences such as those manualTransferTimePreferences takes from a
 * session.
 */
#include "features/manual_transfer/presentation/manual_transfer_texts.h"

#include "features/auth/domain/pos_session_state.h"
#include "features/manual_transfer/presentation/manual_transfer_palette.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

QString manualTransferStatusLabel(const QString &langCode, const QString &status)
{
    // The key is put together at run time: "confirmed" looks up manual_transfer.status_confirmed,
    // and an empty status looks up manual_transfer.status_active. Renaming a status therefore also
    // means renaming its text key.
    return posT(langCode,
        QStringLiteral("manual_transfer.status_")
            + (status.isEmpty() ? QStringLiteral("active") : status));
}

ManualTransferStatusLook manualTransferStatusLook(const QString &status)
{
    if (status == QLatin1String("proof_submitted"))
        return { ManualTransferPalette::submitted(), QStringLiteral("receipt") };
    if (status == QLatin1String("reviewing"))
        return { ManualTransferPalette::reviewing(), QStringLiteral("checklist") };
    if (status == QLatin1String("confirmed"))
        return { ManualTransferPalette::confirmed(), QStringLiteral("verified") };
    if (status == QLatin1String("rejected"))
        return { ManualTransferPalette::rejected(), QStringLiteral("cancel") };
    // Catches the empty status and every value not matched above; the comparisons are exact and
    // case-sensitive.
    return { ManualTransferPalette::other(), QStringLiteral("schedule") };
}

QList<ManualTransferDetailRow> manualTransferDetailRows(const QString &langCode,
    const ManualTransferRequest &request, const PosDateTimePreferences &preferences)
{
    auto label = [&](const char *key) {
        return posT(langCode, QStringLiteral("manual_transfer.") + QLatin1String(key));
    };
    // These four rows stay even when their value is empty. The third initializer sets emphasised,
    // which only the amount has.
    QList<ManualTransferDetailRow> rows {
        { label("status"), manualTransferStatusLabel(langCode, request.status) },
        { label("amount"), formatMoneyMinor(request.amountMinor, request.currency), true },
        { label("reference"), request.transferReference },
        { label("order"), request.orderNo },
    };
    // Appends to rows directly, so the order of the calls below is the order on screen.
    auto optional = [&rows](const QString &text, const QString &value) {
        if (!value.isEmpty())
            rows.append({ text, value });
    };
    optional(label("table"), request.tableName);
    optional(label("bank"), request.bankName);
    optional(label("account_holder"), request.accountHolder);
    optional(label("account_number"), request.accountNumber);
    optional(QStringLiteral("IBAN"), request.iban);
    optional(QStringLiteral("SWIFT / BIC"), request.swiftBic);
    // submittedAt must be tested before it is dereferenced; without a time the row is left out.
    if (request.submittedAt)
        optional(label("submitted_at"),
            PosTimeFormatter::fullDateTime(*request.submittedAt, preferences));
    optional(label("reject_reason"), request.rejectionReason);
    return rows;
}

QString manualTransferShiftBannerText(const QString &langCode)
{
    return posAdhocTextForLang(langCode,
        QStringLiteral("You can view the transfer and proof now. Open a shift before confirming "
                       "or rejecting it."),
        QStringLiteral("Puedes ver la transferencia y el comprobante. Abre un turno antes de "
                       "confirmar o rechazar."),
        QStringLiteral("可以查看转账详情和凭证；确认到账或驳回前，请先开班。"));
}

QString manualTransferShiftBannerButton(const QString &langCode)
{
    return posAdhocTextForLang(langCode, QStringLiteral("Open shift"), QStringLiteral("Abrir turno"),
        QStringLiteral("去开班"));
}

PosDateTimePreferences manualTransferTimePreferences(const PosSessionState &session)
{
    PosDateTimePreferences preferences;
    preferences.timezone = session.timezone;
    preferences.effectiveDateFormat = session.effectiveDateFormat;
    preferences.effectiveTimeFormat = session.effectiveTimeFormat;
    return preferences;
}

} // namespace quorvale
