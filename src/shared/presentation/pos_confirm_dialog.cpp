#include "shared/presentation/pos_confirm_dialog.h"

#include "shared/presentation/pos_dialog_host.h"

#include <QQmlComponent>
#include <QQuickItem>

namespace quorvale {

QCoro::Task<bool> showPosConfirmDialog(QPointer<QQuickItem> context,
                                       PosConfirmDialogOptions options)
{
    const QVariantMap properties = {
        {QStringLiteral("icon"), options.icon},
        {QStringLiteral("title"), options.title},
        {QStringLiteral("subtitle"), options.subtitle},
        {QStringLiteral("message"), options.message},
        {QStringLiteral("confirmLabel"), options.confirmLabel},
        {QStringLiteral("cancelLabel"), options.cancelLabel},
        {QStringLiteral("confirmIcon"), options.confirmIcon},
        {QStringLiteral("destructive"), options.destructive},
        {QStringLiteral("extraContent"),
         QVariant::fromValue<QQmlComponent *>(options.extraContent.data())},
    };
    const auto result = co_await PosDialogHost::open(
        context, PosDialogHost::dialogUrl(QStringLiteral("shared/presentation/PosConfirmDialog.qml")),
        std::make_unique<PosDialogSession>(), properties);
    co_return result && result->toBool();
}

} // namespace quorvale
