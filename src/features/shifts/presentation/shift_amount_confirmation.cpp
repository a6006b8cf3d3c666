/*
 * Shows the counted amounts once more before a shift is opened or closed and reports whether staff
 * confirmed them. The dialog state takes over a finished list of reconciliation entries and turns
 * it into plain maps for QML, with the opening flag choosing the wording and which count
 * requirement applies. It neither recalculates nor sends anything:
 * showShiftAmountConfirmationDialog() opens it, waits, and reduces the outcome to a yes or no for
 * the caller.
 */
#include "features/shifts/presentation/shift_amount_confirmation.h"

#include "features/shifts/presentation/shift_texts.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

ShiftAmountConfirmationDialogState::ShiftAmountConfirmationDialogState(
    QList<ShiftPaymentReconciliationEntry> entries, bool opening, QObject *parent)
    : PosDialogSession(parent)
    , m_entries(std::move(entries))
    , m_opening(opening)
{
}

void ShiftAmountConfirmationDialogState::setLangCode(const QString &langCode)
{
    const QString normalized = normalizePOSLocale(langCode);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    // This signal also notifies the entries property, because the maps contain translated labels;
    // a language switch therefore rebuilds the whole list.
    emit textsChanged();
}

QString ShiftAmountConfirmationDialogState::text(const char *en, const char *es, const char *zh) const
{
    return posAdhocTextForLang(
        m_langCode, QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(zh));
}

QString ShiftAmountConfirmationDialogState::title() const
{
    return m_opening ? text("Confirm opening amounts", "Confirma los importes de apertura",
                           "再次确认开班金额")
                     : text("Confirm closing amounts", "Confirma los importes de cierre",
                           "再次确认交班金额");
}

QString ShiftAmountConfirmationDialogState::explanation() const
{
    if (m_opening)
        return text("Recheck this terminal’s opening cash. Shared transfers and online payments "
                    "are not copied into its balance; the confirmed cash becomes the shift "
                    "baseline.",
            "Revisa el efectivo inicial de este terminal. Las transferencias y pagos online "
            "compartidos no se copian a su saldo; el efectivo confirmado será la base del turno.",
            "请再次核对本机现金期初金额。共享转账及在线支付不会复制为本终端余额；确认后现金金额将"
            "作为本班次期初基准。");
    return text("Confirm cash and external card-terminal counts. Shared transfers and online "
                "payments use system-confirmed shift activity; differences and reasons are "
                "recorded on close.",
        "Confirma el efectivo y los datáfonos externos. Las transferencias y pagos online usan la "
        "actividad confirmada; al cerrar se guardan diferencias y motivos.",
        "请确认现金与外部刷卡机实点金额准确。共享转账及在线支付按本班经手流水自动确认；交班后差异"
        "和原因将写入记录。");
}

QString ShiftAmountConfirmationDialogState::confirmLabel() const
{
    return m_opening ? text("Open shift", "Abrir turno", "确认开班")
                     : text("Close shift", "Cerrar turno", "确认交班");
}

QVariantList ShiftAmountConfirmationDialogState::entries() const
{
    // Worked out once before the loop, since the wording depends on opening or closing and not on
    // the single row.
    const QString shared = m_opening
        ? text("Shared channel; not included in this terminal opening balance",
            "Canal compartido; no se incluye en el saldo inicial del terminal",
            "共享渠道，不计入本终端期初余额")
        : text("Shift activity is system-confirmed; no channel balance count is required",
            "La actividad del turno está confirmada por el sistema; no se requiere contar el "
            "saldo del canal",
            "系统确认本班经手流水，无需人工盘点渠道余额");
    QVariantList out;
    for (const ShiftPaymentReconciliationEntry &entry : m_entries) {
        // The same entry can be counted in one phase and not in the other, because opening and
        // closing have separate flags.
        const bool counted = entry.balance.requiresCount(m_opening);
        // Each row is formatted in its own currency, so rows with different currencies can stand
        // side by side.
        const QString code = entry.balance.currency;
        QVariantList facts;
        // A row without a count keeps an empty facts list. Its counted amount is just the system
        // amount, so the difference would be zero and would suggest a count that nobody made.
        if (counted) {
            auto fact = [](const QString &label, const QString &value, bool highlighted) {
                return QVariantMap { { QStringLiteral("label"), label },
                    { QStringLiteral("value"), value },
                    { QStringLiteral("highlighted"), highlighted } };
            };
            facts.append(fact(text("System", "Sistema", "系统"),
                formatMoneyMinor(entry.balance.systemAmountMinor, code), false));
            facts.append(fact(text("Counted", "Contado", "实点"),
                formatMoneyMinor(entry.countedAmountMinor, code), false));
            // Counted minus system, so a shortage is negative: 10000 expected and 9950 counted
            // gives -50 and is highlighted. An overage is highlighted too; only an exact match is
            // not.
            facts.append(fact(text("Difference", "Diferencia", "差额"),
                formatMoneyMinor(entry.differenceMinor(), code), entry.differenceMinor() != 0));
        }
        // A row carries either facts or the shared-channel text, never both, and the counted flag
        // tells QML which. The note is trimmed here because the entry holds it as typed, so a note
        // of blanks arrives empty.
        out.append(QVariantMap { { QStringLiteral("label"),
                                     shiftPaymentMethodLabel(m_langCode, entry.balance) },
            { QStringLiteral("counted"), counted }, { QStringLiteral("facts"), facts },
            { QStringLiteral("note"), entry.note.trimmed() },
            { QStringLiteral("sharedText"), counted ? QString() : shared } });
    }
    return out;
}

QCoro::Task<bool> showShiftAmountConfirmationDialog(
    QPointer<QQuickItem> context, QList<ShiftPaymentReconciliationEntry> entries, bool opening)
{
    // The list is moved into the state, which the host then owns, so nothing here may use either
    // of them after opening.
    auto state = std::make_unique<ShiftAmountConfirmationDialogState>(std::move(entries), opening);
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/shifts/presentation/ShiftAmountConfirmationDialog.qml"));
    const std::optional<QVariant> result
        = co_await PosDialogHost::open(context, url, std::move(state));
    // Closing without a result counts as a refusal, just like cancel, which finishes with false.
    // The caller can go ahead on true alone.
    co_return result && result->toBool();
}

} // namespace quorvale
