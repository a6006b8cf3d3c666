/*
 * Turns the service's answer to a shift close into the title, cash rows and payment rows of the Z
 * report. The object keeps the JSON answer and a fallback currency, both set at construction, and
 * the getters only read them, so they can be called in any order. Amounts are taken as the service
 * sent them and merely formatted; nothing is added up here. The conversion of rows into QML values
 * also lives here, and the X report dialog uses it too.
 */
#include "features/shifts/presentation/z_report_dialog.h"

#include "core/json_readers.h"
#include "quorvale_core/currency_metadata.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

#include <QJsonArray>

namespace quorvale {

namespace {

// A value that yields no integer reads as 0, which is why the rows below need no checks for
// missing amounts.
qint64 amountOf(const QJsonObject &object, const char *key)
{
    return json::numberIntValue(object.value(QLatin1String(key))).value_or(0);
}

// Missing and empty texts look the same to the callers, unlike in the X report, where they are
// told apart.
QString textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

QString adhoc(const QString &lang, const char *en, const char *es, const char *zh)
{
    return posAdhocTextForLang(
        lang, QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(zh));
}

} // namespace

// The key names are the contract with the QML delegates, so renaming one here means changing the
// QML that reads it. Order is kept, and an empty list gives an empty list.
QVariantList shiftReportRowsForQml(const QList<ShiftReportRow> &rows)
{
    QVariantList out;
    for (const ShiftReportRow &row : rows)
        out.append(QVariantMap { { QStringLiteral("label"), row.label },
            { QStringLiteral("value"), row.value }, { QStringLiteral("heavy"), row.heavy } });
    return out;
}

ZReportDialog::ZReportDialog(QJsonObject closeAnswer, QString fallbackCurrency)
    : m_answer(std::move(closeAnswer))
    , m_fallbackCurrency(std::move(fallbackCurrency))
{
}

QJsonObject ZReportDialog::shift() const
{
    return json::objectValue(m_answer.value(QLatin1String("shift")));
}

// The shift's currency goes through normalization together with the fallback, so the getters below
// don't have to judge the code themselves.
QString ZReportDialog::currency() const
{
    return normalizeCurrencyCode(textOf(shift(), "currency"), m_fallbackCurrency);
}

QString ZReportDialog::title(const QString &langCode) const
{
    return adhoc(langCode, "Z report", "Informe Z", "Z 报告") + QStringLiteral(" · ")
        + textOf(shift(), "shift_no");
}

QString ZReportDialog::subtitle(const QString &langCode) const
{
    return adhoc(langCode, "Shift payment summary", "Resumen de cobros del turno", "班次收款汇总");
}

// Returns the same three rows whatever the answer holds; without a shift they show zero amounts.
// None is marked heavy.
QList<ShiftReportRow> ZReportDialog::cashRows(const QString &langCode) const
{
    const QJsonObject record = shift();
    const QString code = currency();
    return {
        { adhoc(langCode, "Opening cash", "Fondo inicial", "备用金"),
            formatMoneyMinor(amountOf(record, "opening_cash_minor"), code) },
        { adhoc(langCode, "Expected cash", "Efectivo esperado", "应收现金（备用金+现金净额）"),
            formatMoneyMinor(amountOf(record, "expected_cash_minor"), code) },
        { adhoc(langCode, "Counted cash", "Efectivo contado", "实点现金"),
            formatMoneyMinor(amountOf(record, "counted_cash_minor"), code) },
    };
}

QList<ShiftReportRow> ZReportDialog::summaryRows(const QString &langCode) const
{
    const QString code = currency();
    // The words are the same for each row, so they are looked up once, before the loop.
    const QString tx = adhoc(langCode, "tx", "op.", "笔");
    const QString opening = adhoc(langCode, "Opening", "Apertura", "期初");
    const QString system = adhoc(langCode, "System", "Sistema", "系统");
    const QString counted = adhoc(langCode, "Counted", "Contado", "实点");
    const QString diff = adhoc(langCode, "diff", "dif.", "差异");
    const QString separator = QStringLiteral(" · ");
    QList<ShiftReportRow> rows;
    const QJsonArray summaries = m_answer.value(QLatin1String("payment_summaries")).toArray();
    for (const QJsonValue &value : summaries) {
        // An entry that isn't an object is skipped, because reading it as an empty one would add a
        // row of zeros.
        if (!value.isObject())
            continue;
        const QJsonObject summary = value.toObject();
        QString name = textOf(summary, "payment_method_code_snapshot");
        // The name is tested trimmed, so a code of blanks only also gives way to the general word;
        // a usable code is shown as it came.
        if (name.trimmed().isEmpty())
            name = adhoc(langCode, "Method", "Método", "方式");
        ShiftReportRow row;
        row.label = name + separator + QString::number(amountOf(summary, "transaction_count"))
            + QLatin1Char(' ') + tx;
        row.value = opening + QLatin1Char(' ')
            + formatMoneyMinor(amountOf(summary, "opening_counted_amount_minor"), code) + separator
            + system + QLatin1Char(' ')
            + formatMoneyMinor(amountOf(summary, "expected_amount_minor"), code) + separator
            + counted + QLatin1Char(' ')
            + formatMoneyMinor(amountOf(summary, "counted_amount_minor"), code);
        // The difference comes from the service and isn't worked out from the amounts above. With
        // 10000 expected, 9800 counted and -200 sent, the row ends in the formatted -200; at 0, or
        // with the key missing, that part is left out.
        const qint64 difference = amountOf(summary, "difference_minor");
        if (difference != 0)
            row.value += separator + diff + QLatin1Char(' ') + formatMoneyMinor(difference, code);
        rows.append(row);
    }
    return rows;
}

QString ZReportDialog::emptyText(const QString &langCode) const
{
    return adhoc(langCode, "No payments in this shift.", "No hay cobros en este turno.",
        "本班次没有收款记录。");
}

} // namespace quorvale
