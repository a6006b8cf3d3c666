#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quorvale {

// One payment method of a shift reconciliation: what the service expects it to hold and whether
// staff count it at this terminal when the shift opens or closes.
struct ShiftPaymentMethodBalance {
    qint64 paymentMethodId = 0; // rows with 0 or less are never used
    QString paymentMethodCode; // trimmed
    QString displayName; // trimmed, may be empty
    QString currency;
    qint64 systemAmountMinor = 0;
    // "counted", "external_batch", "manual_review" or "provider_confirmed".
    QString reconciliationMode;
    bool requiresOpeningCount = false;
    bool requiresClosingCount = false;

    // A row of the opening preview's "items".
    static ShiftPaymentMethodBalance fromOpeningPreview(
        const QJsonObject &item, const QString &fallbackCurrency);
    // A row of the X report's "methods": the system amount is what the shift should hold now.
    static ShiftPaymentMethodBalance fromXReport(
        const QJsonObject &method, const QString &fallbackCurrency);
    // An active payment method that the X report may not list: nothing expected of it.
    static ShiftPaymentMethodBalance fromActiveMethod(
        const QJsonObject &method, const QString &fallbackCurrency);

    // The count flag that applies when opening or when closing.
    bool requiresCount(bool opening) const
    {
        return opening ? requiresOpeningCount : requiresClosingCount;
    }
    bool isCash() const;

    bool operator==(const ShiftPaymentMethodBalance &) const = default;
};

// The counted result of one row.
struct ShiftPaymentReconciliationEntry {
    ShiftPaymentMethodBalance balance;
    qint64 countedAmountMinor = 0; // the system amount for a row that needs no count
    QString note; // as typed

    qint64 differenceMinor() const { return countedAmountMinor - balance.systemAmountMinor; }
    // {"payment_method_id", "counted_amount_minor", and "note" when the trimmed note is not empty}
    QJsonObject toPayload() const;

    bool operator==(const ShiftPaymentReconciliationEntry &) const = default;
};

// What staff typed for one row.
struct ShiftPaymentInput {
    QString counted;
    QString note;
};

// How a JSON row of any of the three sources is reconciled: an explicit known mode, else derived
// from its code and provider.
QString readReconciliationMode(const QJsonObject &row);

// The opening rows, in the service's order, without unusable ids.
QList<ShiftPaymentMethodBalance> shiftOpeningRows(
    const QJsonObject &openingPreview, const QString &sessionCurrency);

// The closing rows: the X report's methods first (later duplicates replace earlier ones in
// place), then the active methods it does not list; cash first, then by code.
QList<ShiftPaymentMethodBalance> mergeShiftClosingRows(const QJsonObject &xReport,
    const QJsonObject &paymentMethods, const QString &sessionCurrency);

// The counting rule: one entry per row in order, or none when any row has no input, a counted
// row's amount does not parse, or a difference has no reason. None blocks the submission.
std::optional<QList<ShiftPaymentReconciliationEntry>> shiftReconciliationEntries(
    const QList<ShiftPaymentMethodBalance> &rows, const QHash<qint64, ShiftPaymentInput> &inputs,
    bool opening);

// The entry of the cash method, or none.
std::optional<ShiftPaymentReconciliationEntry> shiftCashEntry(
    const QList<ShiftPaymentReconciliationEntry> &entries);

// The payloads of the entries that were counted, in order.
QJsonArray shiftPaymentSummaries(const QList<ShiftPaymentReconciliationEntry> &entries, bool opening);

} // namespace quorvale
