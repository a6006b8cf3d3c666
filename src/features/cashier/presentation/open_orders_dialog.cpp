/*
 * Gives order status codes their text in the terminal's language and launches the open orders
 * dialog. showOpenOrdersDialog is a plain function that hands a coroutine to posSpawn, so its
 * caller does not wait for the dialog. The coroutine finds the Scope through the QML engine of the
 * context item, builds the dialog's state from it and passes that state to PosDialogHost.
 */
#include "features/cashier/presentation/open_orders_dialog.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/cashier/presentation/open_orders_dialog_state.h"
#include "shared/i18n/pos_i18n.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

namespace {

struct StatusText {
    const char *en;
    const char *es;
    const char *zhCN;
};

} // namespace

QString orderStatusLabel(const QString &langCode, const QString &status)
{
    static const QHash<QString, StatusText> labels {
        { QStringLiteral("submitted"), { "Pending", "Pendiente", "待接单" } },
        { QStringLiteral("pending"), { "Pending", "Pendiente", "待接单" } },
        { QStringLiteral("accepted"), { "Accepted", "Aceptado", "已接单" } },
        { QStringLiteral("preparing"), { "Preparing", "En cocina", "制作中" } },
        { QStringLiteral("ready"), { "Ready", "Listo", "可取餐" } },
        { QStringLiteral("served"), { "Served", "Servido", "已上餐" } },
        { QStringLiteral("completed"), { "Completed", "Completado", "已完成" } },
        { QStringLiteral("cancelled"), { "Cancelled", "Cancelado", "已取消" } },
        { QStringLiteral("rejected"), { "Rejected", "Rechazado", "已拒单" } },
    };
    const auto found = labels.constFind(status);
    if (found == labels.constEnd())
        return status.isEmpty() ? QStringLiteral("-") : status;
    return posAdhocTextForLang(langCode, QString::fromUtf8(found->en),
                               QString::fromUtf8(found->es), QString::fromUtf8(found->zhCN));
}

namespace {

QCoro::Task<> openOpenOrders(QPointer<QQuickItem> context, qint64 tableSessionId,
                             QString tableLabel, std::function<void()> onAppendStarted)
{
    // The context item may be gone by now, or belong to no engine. Either way scope stays null,
    // and the dialog is given up with a log line.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(lcPosCashier,
            "The open orders dialog was asked for without a shown QML item of the terminal");
        co_return;
    }
    auto state = std::make_unique<OpenOrdersDialogState>(
        *scope, context, tableSessionId, std::move(tableLabel), std::move(onAppendStarted));
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/OpenOrdersDialog.qml"));
    // Ownership of the state passes to the host here, so nothing below may use it.
    QCoro::Task<std::optional<QVariant>> opening =
        PosDialogHost::open(context, url, std::move(state));
    // The dialog's answer is dropped; the wait only keeps this coroutine going until the opening
    // task ends.
    co_await std::move(opening);
}

} // namespace

void showOpenOrdersDialog(QPointer<QQuickItem> context, qint64 tableSessionId,
                          QString tableLabel, std::function<void()> onAppendStarted)
{
    QCoro::Task<> opening = openOpenOrders(context, tableSessionId, std::move(tableLabel),
                                           std::move(onAppendStarted));
    // The handler only writes a log line, so staff see no message when the opening fails.
    posSpawn(std::move(opening), [](std::exception_ptr) {
        qCWarning(lcPosCashier, "The open orders dialog could not be shown");
    });
}

} // namespace quorvale
