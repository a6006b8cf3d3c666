#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace quorvale {

// The draft ticket's promotion preview (re-run shortly after every change of the ticket) and
// the promotion code typed for it.
class CashierBenefitsState : public CashierBehaviour
{
public:
    using CashierBehaviour::CashierBehaviour;

    // Every change of the draft's lines, member, order type or table calls this.
    void invalidateCashierBenefits();
    // True when the preview is valid; with a candidate code, that code is tried.
    QCoro::Task<bool> refreshCashierBenefitsPreview(std::optional<QString> candidateCode = {});
    // The state is discarded: timers and pending previews end.
    void disposeCashierBenefitsState();

    // True when the code applies (or an empty code removed it).
    QCoro::Task<bool> validateAndApplyPromotionCode(QString code);
    void clearPromotionCode();
};

} // namespace quorvale
