#pragma once

#include "core/pos_async.h"
#include "core/pos_logging.h"
#include "core/scope.h"
#include "features/cashier/presentation/dialogs/fiscal_recipient_dialog_state.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <optional>
#include <utility>

namespace quorvale {

// Opens a checkout dialog of the cashier screen over `context`. `makeState(scope)` builds the
// dialog's state from the terminal's scope; the state then gets the fiscal recipient picker and
// the benefit approval of the item's window and lives as long as the dialog. `name` says in the
// log which dialog could not be shown.
template <typename MakeState>
QCoro::Task<> openCheckoutDialog(QPointer<QQuickItem> context, const char *name, QString qmlFile,
                                 MakeState makeState)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(lcPosCheckout,
                  "The %s dialog was asked for without a shown QML item of the terminal", name);
        co_return;
    }
    auto state = makeState(*scope);
    state->setRecipientPicker([context](std::optional<CheckoutFiscalRecipient> current,
                                        QString langCode, CheckoutFiscalPolicy policy) {
        return showFiscalRecipientDialog(context, std::move(current), std::move(langCode),
                                         std::move(policy));
    });
    state->setApproval(cashierBenefitApprovalCallback(context, state->langCode()));
    const QUrl url = PosDialogHost::dialogUrl(qmlFile);
    QCoro::Task<std::optional<QVariant>> opening =
        PosDialogHost::open(context, url, std::move(state));
    co_await std::move(opening);
}

// The same, started in the background; a failure to show it is logged.
template <typename MakeState>
void showCheckoutDialog(QPointer<QQuickItem> context, const char *name, QString qmlFile,
                        MakeState makeState)
{
    posSpawn(openCheckoutDialog(context, name, std::move(qmlFile), std::move(makeState)),
             [name](std::exception_ptr) {
                 qCWarning(lcPosCheckout, "The %s dialog could not be shown", name);
             });
}

} // namespace quorvale
