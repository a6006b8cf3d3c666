#include "features/cashier/presentation/member_lookup_dialog.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/cashier_placeholder_dialog.h"
#include "shared/i18n/pos_i18n.h"

#include <QQuickItem>

namespace quorvale {

void showPOSMemberLookupDialog(
    QPointer<QQuickItem> context, QPointer<CashierController>, CashierState state)
{
    if (!context)
        return;
    const QString &lang = state.langCode;
    posSpawn(showCashierPlaceholderDialog(context, QStringLiteral("person_search"),
                 posT(lang, QStringLiteral("nav.members")), state.memberDisplayLabel(),
                 posAdhocTextForLang(lang,
                     QStringLiteral("Members will be found here by phone or number, and one of "
                                    "their coupons chosen for this ticket."),
                     QStringLiteral("Aquí se buscarán socios por teléfono o número y se elegirá "
                                    "uno de sus cupones para este ticket."),
                     QStringLiteral("此处将按手机号或会员号查找会员，并为本单选择会员券。"))),
        [](std::exception_ptr) { qWarning("The member lookup could not be shown"); });
}

} // namespace quorvale
