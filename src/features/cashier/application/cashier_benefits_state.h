#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace quorvale {

class CashierBenefitsController;
struct CashierBenefitsPreview;

// The draft ticket's promotion preview (re-run shortly after every change of the ticket) and
// the promotion code typed for it. Only the answer of the newest preview is ever written: every
// change, refresh and disposal moves the preview generation on.
class CashierBenefitsState : public CashierBehaviour
{
public:
    static constexpr std::chrono::milliseconds previewDelay { 350 };

    explicit CashierBenefitsState(CashierBehaviourHost &host);
    ~CashierBenefitsState() override;

    // Every change of the draft's lines, member, order type or table calls this.
    void invalidateCashierBenefits();
    // True when the preview is valid; with a candidate code, that code is tried.
    QCoro::Task<bool> refreshCashierBenefitsPreview(std::optional<QString> candidateCode = {});
    // The state is discarded: timers and pending previews end.
    void disposeCashierBenefitsState();

    // True when the code applies (or an empty code removed it).
    QCoro::Task<bool> validateAndApplyPromotionCode(QString code);
    void clearPromotionCode();

    // The benefit service of the session's client; none outside a signed-in session.
    std::shared_ptr<CashierBenefitsController> benefitsController();

    quint64 benefitsPreviewGeneration() const { return m_generation; }
    bool previewScheduled() const { return m_timer.isActive(); }
    // Tests shorten the wait after a change.
    void setPreviewDelay(std::chrono::milliseconds delay) { m_timer.setInterval(delay); }

    // The label of a valid preview: each applied promotion with the prefix of its kind.
    static QString promotionPreviewSummary(
        const CashierBenefitsPreview &preview, const QString &langCode);

private:
    // What the debounce timer starts; nobody awaits it.
    QCoro::Task<> runScheduledPreview();
    // The loaded order's code cleared without anyone waiting.
    QCoro::Task<> runLoadedPromotionCodeClear();
    bool isCurrent(quint64 generation) const;
    void showUnavailable(const QString &code);

    QTimer m_timer;
    quint64 m_generation = 0;
    std::shared_ptr<PosApiClient> m_controllerClient;
    std::shared_ptr<CashierBenefitsController> m_controller;
};

} // namespace quorvale
