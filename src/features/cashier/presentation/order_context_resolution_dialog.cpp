/*
 * Puts one question to the cashier through the dialog host and turns the string the dialog
 * finishes with into an enum value. The texts are resolved beforehand and passed as plain
 * properties, so the base session is enough and no state class is needed. A dismissal, like any
 * answer other than the two known ones, becomes an empty optional.
 */
#include "features/cashier/presentation/order_context_resolution_dialog.h"

#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QQuickItem>

namespace quorvale {

QCoro::Task<std::optional<OrderContextResolution>> showOrderContextResolutionDialog(
    QPointer<QQuickItem> context, QString langCode)
{
    auto text = [&langCode](const char *key) { return posT(langCode, QLatin1String(key)); };
    const QVariantMap properties = {
        {QStringLiteral("title"), text("ticket.order_context_title")},
        {QStringLiteral("subtitle"), text("ticket.order_context_subtitle")},
        {QStringLiteral("message"), text("ticket.order_context_body")},
        {QStringLiteral("cancelLabel"), text("common.cancel")},
        {QStringLiteral("takeawayLabel"), text("ticket.switch_takeaway")},
        {QStringLiteral("selectTableLabel"), text("ticket.choose_table")},
    };
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/OrderContextResolutionDialog.qml"));
    auto session = std::make_unique<PosDialogSession>();
    auto opening = PosDialogHost::open(context, url, std::move(session), properties);
    const std::optional<QVariant> result = co_await std::move(opening);
    const QString answer = result ? result->toString() : QString();
    // These literals have to match what the QML dialog reports; an unknown string falls through to
    // nullopt and counts as a cancel.
    if (answer == QLatin1String("takeaway"))
        co_return OrderContextResolution::takeaway;
    if (answer == QLatin1String("selectTable"))
        co_return OrderContextResolution::selectTable;
    co_return std::nullopt;
}

} // namespace quorvale
