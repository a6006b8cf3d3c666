/*
 * Shows a placeholder dialog in place of a real approval, waits until it closes and then returns
 * no token, so the operation counts as not approved whatever the user does in the dialog.
 */
#include "features/cashier/presentation/manager_approval_dialog.h"

#include "shared/presentation/pos_placeholder_dialog.h"

#include <QQuickItem>

namespace quorvale {

QCoro::Task<std::optional<QString>> requestManagerApproval(QPointer<QQuickItem> context,
    QString, QString, qint64, QString, QString title, qint64, QVariantMap,
    std::optional<QString>, std::optional<QString>, QString, QString)
{
    // The title is the only detail of the request that is passed on.
    auto opening = showPosPlaceholderDialog(context, QStringLiteral("admin_panel_settings"),
        QStringLiteral("approval.manager_title"),
        QStringLiteral("A manager will approve \"{0}\" here with staff number and PIN."),
        QStringLiteral("Un gerente aprobará «{0}» aquí con su número de empleado y PIN."),
        QStringLiteral("经理将在此使用工号和 PIN 批准“{0}”。"), title, false);
    co_await std::move(opening);
    co_return std::nullopt;
}

} // namespace quorvale
