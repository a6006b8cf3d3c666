/*
 * Shows the shared placeholder dialog for cash management and for the X report, each with its own
 * icon name, key and message in English, Spanish and Chinese. Both functions are coroutines that
 * await the placeholder's task, so a caller awaiting them resumes only once that task is done;
 * nothing is recorded or loaded here.
 */
#include "features/shifts/presentation/shift_dialog_placeholders.h"

#include "shared/presentation/pos_placeholder_dialog.h"

#include <QQuickItem>

namespace quorvale {

QCoro::Task<> showCashManagementDialog(QPointer<QQuickItem> context)
{
    auto opening = showPosPlaceholderDialog(context, QStringLiteral("swap_vert"),
        QStringLiteral("top.cash"),
        QStringLiteral("Cash put into or taken out of the drawer will be recorded here."),
        QStringLiteral("Aquí se registrará el efectivo que entra o sale del cajón."),
        QStringLiteral("此处将记录钱箱的现金存入与取出。"));
    co_await std::move(opening);
}

QCoro::Task<> showXReportDialog(QPointer<QQuickItem> context)
{
    auto opening = showPosPlaceholderDialog(context, QStringLiteral("assessment"),
        QStringLiteral("top.shift_x_report"),
        QStringLiteral("The report of the shift so far will show here."),
        QStringLiteral("Aquí se mostrará el informe del turno hasta ahora."),
        QStringLiteral("此处将显示本班次至今的报表。"));
    co_await std::move(opening);
}

} // namespace quorvale
