#include "features/cashier/presentation/cashier_placeholder_dialog.h"

#include "core/scope.h"
#include "shared/i18n/pos_i18n_scope.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

QString cashierViewLangCode(QQuickItem *context)
{
    // A null item or an engine without a scope ends in an empty string rather than a failure.
    Scope *scope = context ? Scope::of(qmlEngine(context)) : nullptr;
    return scope ? scope->read(posCashierLanguageSourceProvider).current() : QString();
}

QCoro::Task<> showCashierPlaceholderDialog(QPointer<QQuickItem> context, QString icon,
                                           QString title, QString subtitle, QString message)
{
    auto opening = PosDialogHost::open(
        context,
        PosDialogHost::dialogUrl(
            QStringLiteral("features/cashier/presentation/CashierPlaceholderDialog.qml")),
        std::make_unique<PosDialogSession>(),
        { { QStringLiteral("icon"), icon }, { QStringLiteral("title"), title },
            { QStringLiteral("subtitle"), subtitle }, { QStringLiteral("message"), message } });
    // Whatever the dialog returns is dropped; the caller only learns that it ended.
    co_await std::move(opening);
}

} // namespace quorvale
