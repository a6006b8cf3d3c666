/*
 * Hands the placeholder's icon and texts to the dialog host as a property map, then suspends until
 * the task the host returns has completed.
 */
#include "shared/presentation/pos_placeholder_dialog.h"

#include "shared/presentation/pos_dialog_host.h"

#include <QQuickItem>

namespace quorvale {

// The arguments are taken by value because they must outlast the caller's own while the coroutine
// is suspended; the QPointer becomes null if the item is destroyed.
QCoro::Task<> showPosPlaceholderDialog(QPointer<QQuickItem> context, QString icon,
    QString titleKey, QString messageEn, QString messageEs, QString messageZh, QString subject,
    bool closesOnOutsideTap)
{
    const QVariantMap properties = {
        {QStringLiteral("icon"), icon},
        {QStringLiteral("titleKey"), titleKey},
        {QStringLiteral("messageEn"), messageEn},
        {QStringLiteral("messageEs"), messageEs},
        {QStringLiteral("messageZh"), messageZh},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("closesOnOutsideTap"), closesOnOutsideTap},
    };
    const QUrl url =
        PosDialogHost::dialogUrl(QStringLiteral("shared/presentation/PosPlaceholderDialog.qml"));
    auto session = std::make_unique<PosDialogSession>();
    auto opening = PosDialogHost::open(context, url, std::move(session), properties);
    co_await std::move(opening);
}

} // namespace quorvale
