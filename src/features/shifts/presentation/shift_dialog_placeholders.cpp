#include "features/shifts/presentation/shift_dialog_placeholders.h"

#include "shared/presentation/pos_placeholder_dialog.h"

#include <QQuickItem>

namespace quorvale {

QCoro::Task<> showOpenShiftDialog(QPointer<QQuickItem> context)
{
    auto opening = showPosPlaceholderDialog(context, QStringLiteral("play_circle"),
        QStringLiteral("top.shift_open"),
        QStringLiteral("A shift will be opened here, with the opening cash counted per payment "
                       "method."),
        QStringLiteral("Aquí se abrirá un turno, con el efectivo inicial contado por método de "
                       "pago."),
        QStringLiteral("此处将开班，并按支付方式清点开班现金。"));
    co_await std::move(opening);
}

} // namespace quorvale
