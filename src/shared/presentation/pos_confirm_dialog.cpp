/*
 * Asks the user to confirm something and waits for the answer as a bool. The coroutine packs its
 * arguments into a property map, opens the QML dialog through the host and reduces the session's
 * result to true or false.
 */
#include "shared/presentation/pos_confirm_dialog.h"

#include "shared/presentation/pos_dialog_host.h"

#include <QQmlComponent>
#include <QQuickItem>

namespace quorvale {

QCoro::Task<bool> showPosConfirmDialog(QPointer<QQuickItem> context, QString title,
                                       QString subtitle, QString message, QString icon,
                                       QString confirmLabel, QString cancelLabel,
                                       QString confirmIcon, bool destructive,
                                       QPointer<QQmlComponent> extraContent, QString objectName)
{
    // The extraContent pointer is null when no component was given or it has since been destroyed;
    // the dialog then receives a null component.
    QVariantMap properties = {
        {QStringLiteral("icon"), icon},
        {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), subtitle},
        {QStringLiteral("message"), message},
        {QStringLiteral("confirmLabel"), confirmLabel},
        {QStringLiteral("cancelLabel"), cancelLabel},
        {QStringLiteral("confirmIcon"), confirmIcon},
        {QStringLiteral("destructive"), destructive},
        {QStringLiteral("extraContent"), QVariant::fromValue<QQmlComponent *>(extraContent.data())},
    };
    // The dialog's own name unless the caller names this use of it.
    if (!objectName.isEmpty())
        properties.insert(QStringLiteral("objectName"), objectName);
    const QUrl url = PosDialogHost::dialogUrl(QStringLiteral("shared/presentation/PosConfirmDialog.qml"));
    // The base session is enough here, because the dialog edits no value and only its result
    // matters.
    auto session = std::make_unique<PosDialogSession>();
    const auto result = co_await PosDialogHost::open(context, url, std::move(session), properties);
    // A missing result must be tested before it is read; it gives false, as does a result that
    // holds false.
    co_return result && result->toBool();
}

} // namespace quorvale
