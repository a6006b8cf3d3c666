/*
 * Drives the cash in/out form: it turns the typed amount and chosen direction into one movement
 * request on the shared shift controller, then shows either a confirmation or the controller's
 * error. submit() starts submitMovement(), which checks the shift and the amount, marks the form
 * as submitting, and waits for the answer. The texts are computed on demand from the language, the
 * direction and the outcome, and the single changed() signal makes QML read them again. A
 * non-empty success message is what marks the dialog as finished.
 */
#include "features/shifts/presentation/cash_management_dialog.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/shifts/application/shift_controller.h"
#include "core/json_readers.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

CashManagementDialogState::CashManagementDialogState(Scope &scope, QObject *parent)
    : PosDialogSession(parent)
    , m_scope(scope)
    , m_shift(&scope.read(shiftControllerProvider))
{
    // The subtitle, the expected cash and the checks follow the shift as it is reloaded.
    connect(m_shift, &ShiftController::stateChanged, this, &CashManagementDialogState::changed);
}

void CashManagementDialogState::setLangCode(const QString &langCode)
{
    const QString normalized = normalizePOSLocale(langCode);
    // Compared after normalizing, so a tag that maps to the locale already in use emits nothing.
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    emit changed();
}

QString CashManagementDialogState::text(const char *en, const char *es, const char *zh) const
{
    return posAdhocTextForLang(
        m_langCode, QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(zh));
}

QString CashManagementDialogState::title() const
{
    // Only the Chinese title differs once the movement is recorded.
    return recorded() ? text("Cash management", "Gestión de caja", "现金管理")
                      : text("Cash management", "Gestión de caja", "现金管理（钱箱出入款）");
}

QString CashManagementDialogState::subtitle() const
{
    if (recorded())
        return text("Cash drawer movement recorded in this shift audit",
            "Movimiento de caja registrado en la auditoría del turno", "钱箱出入款已记录到本班次审计");
    if (!m_shift || !m_shift->hasShift())
        return text("Open a shift before cash movements", "Abre turno antes de mover efectivo",
            "请先开班后再做现金出入款");
    // The number goes in after the language is chosen, so each translation can place {no} where it
    // needs it.
    return text("Current shift {no} · saved to audit log",
        "Turno actual {no} · se guardará en auditoría", "当前班次 {no} · 操作会进入审计记录")
        .replace(QStringLiteral("{no}"), m_shift->shiftNo());
}

QString CashManagementDialogState::cashInLabel() const
{
    return text("Cash in", "Entrada", "补充现金");
}

QString CashManagementDialogState::cashOutLabel() const
{
    return text("Cash out", "Salida", "取出现金");
}

bool CashManagementDialogState::showsExpectedCash() const
{
    return m_shift && m_shift->hasShift();
}

QString CashManagementDialogState::expectedCashLabel() const
{
    return text("Expected cash", "Efectivo esperado", "当前应收现金");
}

QString CashManagementDialogState::expectedCash() const
{
    if (!showsExpectedCash())
        return {};
    // The check above guards the dereference of the optional shift record. A missing or
    // non-numeric amount is shown as zero money, not as an empty text.
    const qint64 expected = json::numberIntValue(
        m_shift->state().shift->value(QLatin1String("expected_cash_minor")))
                                .value_or(0);
    return formatMoneyMinor(expected, currency());
}

QString CashManagementDialogState::hint() const
{
    return m_cashIn
        ? text("Add cash to the drawer, such as float or change. It increases expected cash.",
            "Añade efectivo al cajón, como fondo o cambio. Aumenta el efectivo esperado.",
            "向钱箱补充现金，例如备用金、找零金。提交后会增加本班应收现金。")
        : text("Remove cash from the drawer, such as cash drop. It reduces expected cash.",
            "Retira efectivo del cajón. Reduce el efectivo esperado del turno.",
            "从钱箱取出现金，例如上交现金、临时取现。提交后会减少本班应收现金。");
}

QString CashManagementDialogState::currency() const
{
    return m_scope.read(posSessionStateProvider).currency;
}

QString CashManagementDialogState::amountLabel() const
{
    return text("Amount", "Importe", "金额");
}

QString CashManagementDialogState::reasonLabel() const
{
    return text("Reason (audit, recommended)", "Motivo (auditoría, recomendado)",
        "原因（审计，建议填写）");
}

QString CashManagementDialogState::reasonHint() const
{
    return text("e.g. add change / cash drop", "p. ej. añadir cambio / retirada de efectivo",
        "例如：补充零钱 / 上交现金");
}

QString CashManagementDialogState::note() const
{
    return text("Cash movements do not change orders. They only affect expected cash and shift "
                "variance.",
        "Los movimientos no cambian pedidos. Solo afectan efectivo esperado y diferencias.",
        "钱箱出入款不会改变订单金额，只影响本班现金应收和交班差异。");
}

QString CashManagementDialogState::submitLabel() const
{
    if (m_submitting)
        return text("Submitting...", "Enviando...", "提交中…");
    return m_cashIn ? text("Confirm cash in", "Confirmar entrada", "确认补充")
                    : text("Confirm cash out", "Confirmar salida", "确认取出");
}

qint64 CashManagementDialogState::amountMinor() const
{
    // The currency decides how many decimals count: 12.50 in a two-decimal currency gives 1250.
    // Text that does not parse becomes 0, which submitMovement() turns away with the same message
    // as a typed zero.
    return tryParseMajorToMinor(m_amount.text(), currency()).value_or(0);
}

void CashManagementDialogState::setCashIn(bool cashIn)
{
    // The direction is frozen while a request runs, so the pills and the hint keep matching the
    // movement being sent.
    if (m_submitting)
        return;
    m_cashIn = cashIn;
    m_error.clear();
    emit changed();
}

void CashManagementDialogState::submit()
{
    // One dialog records at most one movement: a second press is ignored while the first is
    // running, and also after success, because m_success is not cleared again.
    if (m_submitting || recorded())
        return;
    // A QCoro task starts running at once, so m_submitting is already set when this call returns
    // with a request still waiting. That is what makes the guard above hold against a quick double
    // tap.
    posSpawn(submitMovement(), [](std::exception_ptr) {
        qCWarning(lcPosShifts, "The cash movement failed unexpectedly");
    });
}

QCoro::Task<> CashManagementDialogState::submitMovement()
{
    if (!m_shift || !m_shift->hasShift()) {
        m_error = text("Open a shift before cash in/out.", "Abre un turno antes de mover efectivo.",
            "请先开班再做现金出入款");
        emit changed();
        co_return;
    }
    // An id of 0 or less cannot name a shift, so nothing is sent even though a shift record is
    // present.
    if (m_shift->shiftId() <= 0) {
        m_error = text("Login expired. Please log in again.",
            "Sesión caducada. Inicia sesión de nuevo.", "登录状态失效，请重新登录");
        emit changed();
        co_return;
    }
    const qint64 amount = amountMinor();
    if (amount <= 0) {
        m_error = text("Amount must be greater than 0.", "El importe debe ser mayor que 0.",
            "金额必须大于 0");
        emit changed();
        co_return;
    }
    // The dialog or the controller can be destroyed while the request is pending. These guarded
    // pointers live in the coroutine frame, so they can still be tested after the wait, when
    // touching a member might not be possible.
    QPointer<CashManagementDialogState> self(this);
    QPointer<ShiftController> shift = m_shift;
    // Taken before the wait because the controller may hold another shift by the time the answer
    // arrives; it is compared with the shift the movement was really recorded in.
    const qint64 pressedInShift = m_shift->shiftId();
    // Direction, amount and currency are fixed here, so the confirmation describes what was sent
    // even if the field or the session changes meanwhile.
    const bool cashIn = m_cashIn;
    const QString code = currency();
    m_submitting = true;
    m_error.clear();
    emit changed();
    QCoro::Task<bool> recording = shift->recordCashMovement(amount, cashIn, m_reason.text().trimmed());
    const bool recorded = co_await std::move(recording);
    // The pointer has to be tested first, since isOpen() is itself a call on the dialog. When
    // either test fails, the form is left exactly as it was.
    if (!self || !isOpen())
        co_return;
    m_submitting = false;
    // 0 means that the controller is gone or names no shift, and then a success counts as an
    // ordinary one. For example, pressed in shift 41: an answer of 41 or 0 gives the plain
    // confirmation, while 40 gives the message about an earlier shift.
    const qint64 recordedIn = shift ? shift->lastMovementShiftId() : 0;
    if (recorded && recordedIn > 0 && recordedIn != pressedInShift) {
        // Sent again after its answer was lost, and the shift changed since: the service had it
        // already, in the shift it first reached, and did not record it again.
        m_success = (cashIn ? text("Cash in", "Entrada", "补充") : text("Cash out", "Salida", "取出"))
            + QLatin1Char(' ') + formatMoneyMinor(amount, code) + QLatin1Char(' ')
            + text("was already recorded in an earlier shift, before it closed; it was not "
                   "recorded again in this one",
                   "ya se registró en un turno anterior, antes de cerrarlo; no se ha registrado "
                   "de nuevo en este",
                   "已在之前已关闭的班次中记录，本班次未重复记录");
    } else if (recorded) {
        // Filling m_success flips recorded(), which changes the subtitle and blocks further
        // submits.
        m_success = (cashIn ? text("Cash in", "Entrada", "补充") : text("Cash out", "Salida", "取出"))
            + QLatin1Char(' ') + formatMoneyMinor(amount, code) + QLatin1Char(' ')
            + text("recorded for audit", "registrado para auditoría", "已记录（进审计）");
    } else {
        // m_success stays empty on failure, so the form remains usable and the same entry can be
        // submitted again.
        m_error = shift ? shift->error() : QString();
    }
    emit changed();
}

QCoro::Task<> showCashManagementDialog(QPointer<QQuickItem> context)
{
    // The engine leads to the scope that holds the terminal's providers. An item that is gone, or
    // that no QML engine created, yields no engine, and the dialog is not opened.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(
            lcPosShifts, "The cash dialog was asked for without a shown QML item of the terminal");
        co_return;
    }
    // The state keeps a reference to the scope, so the scope must outlive the dialog. Ownership of
    // the state passes to the host on opening.
    auto state = std::make_unique<CashManagementDialogState>(*scope);
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/shifts/presentation/CashManagementDialog.qml"));
    QCoro::Task<std::optional<QVariant>> shown = PosDialogHost::open(context, url, std::move(state));
    // The dialog's result is dropped: the movement has already gone through the shift controller,
    // so callers only learn that the dialog has closed.
    co_await std::move(shown);
}

} // namespace quorvale
