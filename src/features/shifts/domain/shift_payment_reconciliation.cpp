/*
 * Turns the service's JSON on payment methods into balance rows, and those rows plus the cashier's
 * inputs into the entries and payloads of a shift opening or closing. The rows come from the
 * opening preview, or from the X report merged with the active payment methods. They then go with
 * the inputs, keyed by payment method id, through a check that yields either a full list of
 * entries or nothing. From that list come the cash entry and the JSON summaries. The functions
 * share no mutable state, but the check and the summaries must be given the same `opening` flag.
 */
#include "features/shifts/domain/shift_payment_reconciliation.h"

#include "core/json_readers.h"
#include "quorvale_core/money_format.h"

#include <algorithm>

namespace quorvale {

namespace {

// These are compared with lower-cased text, so they must stay lower case.
const QString kCounted = QStringLiteral("counted");
const QString kExternalBatch = QStringLiteral("external_batch");
const QString kManualReview = QStringLiteral("manual_review");
const QString kProviderConfirmed = QStringLiteral("provider_confirmed");

// Amounts and ids are JSON numbers; a digit text is not one and reads 0.
qint64 readInt(const QJsonValue &value)
{
    return json::numberIntValue(value).value_or(0);
}

// A value that is not text, or is blank after trimming, gives the fallback, which is returned
// untrimmed.
QString readString(const QJsonValue &value, const QString &fallback = {})
{
    if (!value.isString())
        return fallback;
    const QString trimmed = value.toString().trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// Only a real JSON boolean counts; 0, 1 or "true" gives the fallback.
bool readBool(const QJsonValue &value, bool fallback)
{
    return value.isBool() ? value.toBool() : fallback;
}

bool isCashCode(const QString &code)
{
    return code.trimmed().toLower() == QLatin1String("cash");
}

} // namespace

// A recognised mode in the row wins; otherwise the mode is derived from the method code, then from
// the provider. The code is tested first, so a cash row stays counted even with a provider set.
// With no mode, code "card" and provider "manual" give external_batch.
QString readReconciliationMode(const QJsonObject &row)
{
    const QString mode = readString(row.value(QLatin1String("reconciliation_mode"))).toLower();
    if (mode == kCounted || mode == kExternalBatch || mode == kManualReview
        || mode == kProviderConfirmed)
        return mode;
    // Preview and X report rows carry the code as payment_method_code, active methods as
    // method_code; both kinds pass through here.
    QString code = readString(row.value(QLatin1String("payment_method_code")));
    if (code.isEmpty())
        code = readString(row.value(QLatin1String("method_code")));
    code = code.toLower();
    const QString provider = readString(row.value(QLatin1String("provider"))).toLower();
    if (code == QLatin1String("cash"))
        return kCounted;
    if (code == QLatin1String("manual_bank_transfer"))
        return kManualReview;
    if (!provider.isEmpty() && provider != QLatin1String("manual"))
        return kProviderConfirmed;
    return kExternalBatch;
}

ShiftPaymentMethodBalance ShiftPaymentMethodBalance::fromOpeningPreview(
    const QJsonObject &item, const QString &fallbackCurrency)
{
    ShiftPaymentMethodBalance row;
    row.paymentMethodId = readInt(item.value(QLatin1String("payment_method_id")));
    row.paymentMethodCode = readString(item.value(QLatin1String("payment_method_code")));
    row.displayName = readString(item.value(QLatin1String("display_name")));
    row.currency = readString(item.value(QLatin1String("currency")), fallbackCurrency);
    row.systemAmountMinor = readInt(item.value(QLatin1String("system_amount_minor")));
    row.reconciliationMode = readReconciliationMode(item);
    // The mode must be set before the two count flags, whose defaults derive from it. An explicit
    // boolean in the item overrides the default, so even a counted method can be excused from
    // counting.
    row.requiresOpeningCount = readBool(
        item.value(QLatin1String("requires_opening_count")), row.reconciliationMode == kCounted);
    // Closing asks for more than opening by default: an external_batch method is counted at
    // closing only.
    row.requiresClosingCount = readBool(item.value(QLatin1String("requires_closing_count")),
        row.reconciliationMode == kCounted || row.reconciliationMode == kExternalBatch);
    return row;
}

ShiftPaymentMethodBalance ShiftPaymentMethodBalance::fromXReport(
    const QJsonObject &method, const QString &fallbackCurrency)
{
    ShiftPaymentMethodBalance row;
    row.paymentMethodId = readInt(method.value(QLatin1String("payment_method_id")));
    row.paymentMethodCode = readString(method.value(QLatin1String("payment_method_code")));
    row.displayName = readString(method.value(QLatin1String("payment_method_display_name")));
    row.currency = readString(method.value(QLatin1String("currency")), fallbackCurrency);
    row.systemAmountMinor = readInt(method.value(QLatin1String("expected_amount_minor")));
    row.reconciliationMode = readReconciliationMode(method);
    row.requiresOpeningCount = false;
    row.requiresClosingCount = readBool(method.value(QLatin1String("requires_closing_count")),
        row.reconciliationMode == kCounted || row.reconciliationMode == kExternalBatch);
    return row;
}

ShiftPaymentMethodBalance ShiftPaymentMethodBalance::fromActiveMethod(
    const QJsonObject &method, const QString &fallbackCurrency)
{
    ShiftPaymentMethodBalance row;
    row.paymentMethodId = readInt(method.value(QLatin1String("id")));
    row.paymentMethodCode = readString(method.value(QLatin1String("method_code")));
    row.displayName = readString(method.value(QLatin1String("display_name")));
    row.currency = fallbackCurrency;
    // The list of active methods carries no expected amount, so when such a row is counted, any
    // amount other than 0 needs a note.
    row.systemAmountMinor = 0;
    row.reconciliationMode = readReconciliationMode(method);
    row.requiresOpeningCount = row.reconciliationMode == kCounted;
    row.requiresClosingCount
        = row.reconciliationMode == kCounted || row.reconciliationMode == kExternalBatch;
    return row;
}

bool ShiftPaymentMethodBalance::isCash() const
{
    return isCashCode(paymentMethodCode);
}

QJsonObject ShiftPaymentReconciliationEntry::toPayload() const
{
    QJsonObject payload { { QStringLiteral("payment_method_id"), balance.paymentMethodId },
        { QStringLiteral("counted_amount_minor"), countedAmountMinor } };
    const QString trimmed = note.trimmed();
    if (!trimmed.isEmpty())
        payload.insert(QStringLiteral("note"), trimmed);
    return payload;
}

QList<ShiftPaymentMethodBalance> shiftOpeningRows(
    const QJsonObject &openingPreview, const QString &sessionCurrency)
{
    QList<ShiftPaymentMethodBalance> rows;
    const QJsonArray items = openingPreview.value(QLatin1String("items")).toArray();
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            continue;
        ShiftPaymentMethodBalance row
            = ShiftPaymentMethodBalance::fromOpeningPreview(item.toObject(), sessionCurrency);
        // A missing or non-numeric id reads 0 and drops the row, since inputs are looked up by id.
        if (row.paymentMethodId > 0)
            rows.append(row);
    }
    return rows;
}

QList<ShiftPaymentMethodBalance> mergeShiftClosingRows(const QJsonObject &xReport,
    const QJsonObject &paymentMethods, const QString &sessionCurrency)
{
    // The shift's own currency comes before the session's; a report row may still name another,
    // while active methods always take this one.
    const QString currency = readString(
        json::objectValue(xReport.value(QLatin1String("shift"))).value(QLatin1String("currency")),
        sessionCurrency);

    // Keyed by id in the order of first insertion.
    QList<ShiftPaymentMethodBalance> rows;
    // Holds indexes into `rows`, so it is valid only until the sort below moves them.
    QHash<qint64, qsizetype> positions;
    const QJsonArray methods = xReport.value(QLatin1String("methods")).toArray();
    for (const QJsonValue &method : methods) {
        if (!method.isObject())
            continue;
        ShiftPaymentMethodBalance row
            = ShiftPaymentMethodBalance::fromXReport(method.toObject(), currency);
        if (row.paymentMethodId <= 0)
            continue;
        const auto at = positions.constFind(row.paymentMethodId);
        if (at != positions.constEnd()) {
            // A repeated id in the report keeps its first position but takes the later values.
            rows[*at] = row;
            continue;
        }
        positions.insert(row.paymentMethodId, rows.size());
        rows.append(row);
    }
    const QJsonArray active = paymentMethods.value(QLatin1String("items")).toArray();
    for (const QJsonValue &method : active) {
        if (!method.isObject())
            continue;
        ShiftPaymentMethodBalance row
            = ShiftPaymentMethodBalance::fromActiveMethod(method.toObject(), currency);
        // The report's row wins because it holds the expected amount. Report ids 1 and 3 with
        // active ids 1 and 2 give 1, 3, 2 before sorting.
        if (row.paymentMethodId <= 0 || positions.contains(row.paymentMethodId))
            continue;
        positions.insert(row.paymentMethodId, rows.size());
        rows.append(row);
    }

    // Cash comes first, then the codes in order: "card", "Voucher", "cash" become "cash",
    // "Voucher", "card". Rows with equal codes keep their merge order.
    std::stable_sort(rows.begin(), rows.end(),
        [](const ShiftPaymentMethodBalance &a, const ShiftPaymentMethodBalance &b) {
            const bool aCash = a.isCash();
            const bool bCash = b.isCash();
            if (aCash != bCash)
                return aCash;
            // QString compares UTF-16 code units: letter case counts.
            return a.paymentMethodCode < b.paymentMethodCode;
        });
    return rows;
}

// All or nothing: the first row that cannot be settled gives none, while an empty `rows` gives an
// empty list. Entries keep the order of the rows.
std::optional<QList<ShiftPaymentReconciliationEntry>> shiftReconciliationEntries(
    const QList<ShiftPaymentMethodBalance> &rows, const QHash<qint64, ShiftPaymentInput> &inputs,
    bool opening)
{
    QList<ShiftPaymentReconciliationEntry> entries;
    entries.reserve(rows.size());
    for (const ShiftPaymentMethodBalance &row : rows) {
        // Each row needs an input, even one that is not counted, because its note is taken from
        // there.
        const auto input = inputs.constFind(row.paymentMethodId);
        if (input == inputs.constEnd())
            return std::nullopt;
        ShiftPaymentReconciliationEntry entry;
        entry.balance = row;
        entry.note = input->note;
        const bool counts = row.requiresCount(opening);
        if (!counts) {
            // Whatever was typed as the count is ignored here and the system amount stands.
            entry.countedAmountMinor = row.systemAmountMinor;
        } else {
            const std::optional<qint64> counted = tryParseMajorToMinor(input->counted, row.currency);
            if (!counted)
                return std::nullopt;
            entry.countedAmountMinor = *counted;
            // A difference must be explained, and a note of spaces explains nothing. With 5000
            // expected in a two-decimal currency, "50.00" passes without a note and "48.00" (4800)
            // needs one.
            if (*counted != row.systemAmountMinor && input->note.trimmed().isEmpty())
                return std::nullopt;
        }
        entries.append(entry);
    }
    return entries;
}

// Gives the first cash entry in list order, or none when no method is cash.
std::optional<ShiftPaymentReconciliationEntry> shiftCashEntry(
    const QList<ShiftPaymentReconciliationEntry> &entries)
{
    for (const ShiftPaymentReconciliationEntry &entry : entries) {
        if (entry.balance.isCash())
            return entry;
    }
    return std::nullopt;
}

QJsonArray shiftPaymentSummaries(const QList<ShiftPaymentReconciliationEntry> &entries, bool opening)
{
    QJsonArray summaries;
    for (const ShiftPaymentReconciliationEntry &entry : entries) {
        // Methods that are not counted are left out, so their system amounts are not sent as
        // counts; the array is empty when nothing was counted.
        if (entry.balance.requiresCount(opening))
            summaries.append(entry.toPayload());
    }
    return summaries;
}

} // namespace quorvale
