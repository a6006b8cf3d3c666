/*
 * Runs the print request for a bill's guest check and reports how it went. press() starts the
 * print() coroutine unless a request is running; print() finds the repository through the scope of
 * the pressed item's QML engine, raises m_printing and awaits the answer. That ends in a snack bar
 * text or, on an unauthenticated failure, in a sign-out and closeRequested(). The setters emit
 * changed() only on a real change, and the label follows the language through that same signal.
 */
#include "features/cashier/presentation/guest_check_print_button_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/presentation/cashier_view_texts.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/presentation/pos_snack_bar.h"

#include <QQuickItem>

namespace quorvale {

GuestCheckPrintButtonState::GuestCheckPrintButtonState(QObject *parent) : QObject(parent) {}

void GuestCheckPrintButtonState::setBillId(qint64 billId)
{
    if (m_billId == billId)
        return;
    m_billId = billId;
    emit changed();
}

void GuestCheckPrintButtonState::setLangCode(const QString &langCode)
{
    if (m_langCode == langCode)
        return;
    m_langCode = langCode;
    emit changed();
}

QString GuestCheckPrintButtonState::label() const
{
    return cashierText(m_langCode, "guest_check.print");
}

void GuestCheckPrintButtonState::setPrinting(bool printing)
{
    if (m_printing == printing)
        return;
    m_printing = printing;
    emit changed();
}

void GuestCheckPrintButtonState::press(QQuickItem *context)
{
    if (!m_printing)
        posSpawn(print(context));
}

QCoro::Task<> GuestCheckPrintButtonState::print(QPointer<QQuickItem> context)
{
    const QPointer<GuestCheckPrintButtonState> self(this);
    // Becomes true only once this call has raised m_printing, so an exception thrown earlier does
    // not clear the flag of another call still running.
    bool started = false;
    try {
        Scope *scope = context ? Scope::of(qmlEngine(context)) : nullptr;
        const std::shared_ptr<CheckoutRepository> repository
            = scope ? scope->read(checkoutRepositoryProvider) : nullptr;
        if (!repository || m_billId <= 0 || m_printing)
            co_return;
        setPrinting(true);
        started = true;
        // Taken before the wait, so the message keeps the language of the press.
        const QString lang = m_langCode;
        auto printing = repository->printGuestCheck(m_billId);
        const CheckoutResult<qint64> result = co_await std::move(printing);
        if (!self || !context)
            co_return;
        // A value of 1 or more reads as queued; 0 reads as already queued.
        if (result.isSuccess()) {
            showPosSnackBar(context, cashierText(lang, result.value() >= 1 ? "guest_check.print_queued"
                                                                            : "guest_check.already_queued"));
        } else if (result.failure().kind == CheckoutFailureKind::unauthenticated) {
            scope->read(posSessionControllerProvider).handleUnauthorized();
            emit closeRequested();
        } else {
            showPosSnackBar(context,
                posApiErrorText(lang, result.failure().code, result.failure().message));
        }
    } catch (...) {
        qCWarning(lcPosCashier, "The guest check could not be printed");
    }
    if (started && self)
        self->setPrinting(false);
}

} // namespace quorvale
