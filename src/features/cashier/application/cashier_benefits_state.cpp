/*
 * Asks the service what the draft ticket's benefits are worth and writes the outcome into the
 * cashier state. A change of the ticket marks the shown preview stale and starts a single-shot
 * timer, whose refresh writes loading, awaits the answer and then writes valid or invalid. A typed
 * code runs the same refresh at once, without the delay. The generation counter ties these paths
 * together: a refresh notes its value before waiting and writes nothing if it has moved since.
 * Once an order is loaded (appendOrderId of 1 or more), entering or clearing a code is handed to
 * the loaded order's behaviour instead.
 */
#include "features/cashier/application/cashier_benefits_state.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_benefits_controller.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_i18n.h"

#include <QPointer>

namespace quorvale {

namespace {

QString unavailableText(const QString &lang)
{
    return posAdhocTextForLang(lang,
        QStringLiteral(
            "The benefit validation service is unavailable. Check the network and try again."),
        QStringLiteral(
            "El servicio de validación no está disponible. Revisa la red e inténtalo de nuevo."),
        QStringLiteral("当前无法连接优惠验证服务，请检查网络后重试。"),
        QStringLiteral("目前無法連線優惠驗證服務，請檢查網路後重試。"));
}

QString notApplicableText(const QString &lang)
{
    return posAdhocTextForLang(lang,
        QStringLiteral("This promotion code does not apply to the current ticket."),
        QStringLiteral("Este código no se aplica al ticket actual."),
        QStringLiteral("该促销码不适用于当前票据。"), QStringLiteral("此促銷碼不適用於目前票據。"));
}

QString couponNotApplicableText(const QString &lang)
{
    return posAdhocTextForLang(lang,
        QStringLiteral("This member coupon does not apply to the current ticket. Check the "
                       "minimum spend, order type, and eligible items."),
        QStringLiteral("Este cupón de socio no se aplica al ticket actual. Revisa el gasto "
                       "mínimo, el tipo de pedido y los productos válidos."),
        QStringLiteral("该会员券不适用于当前单据，请检查最低消费、订单类型或适用菜品。"),
        QStringLiteral("此會員券不適用於目前單據，請檢查最低消費、訂單類型或適用菜品。"));
}

// A type not listed here gives an empty prefix, and promotionPreviewSummary then shows the label
// alone.
QString promotionPrefix(
    const QString &type, const CashierBenefitsPreview &preview, const QString &lang)
{
    if (type == u"auto")
        return posAdhocTextForLang(lang, QStringLiteral("Automatic promotion"),
            QStringLiteral("Promoción automática"), QStringLiteral("自动促销"),
            QStringLiteral("自動促銷"));
    if (type == u"member_price")
        return posAdhocTextForLang(lang, QStringLiteral("Member price"),
            QStringLiteral("Precio de socio"), QStringLiteral("会员价"), QStringLiteral("會員價"));
    if (type == u"member_day")
        return posAdhocTextForLang(lang, QStringLiteral("Member day"),
            QStringLiteral("Día del socio"), QStringLiteral("会员日"), QStringLiteral("會員日"));
    if (type == u"code") {
        // A coupon's discount comes back as a "code" promotion without a typed code.
        if (preview.couponDiscountMinor > 0 && preview.promotionCode.isEmpty())
            return posAdhocTextForLang(lang, QStringLiteral("Member coupon"),
                QStringLiteral("Cupón de socio"), QStringLiteral("会员券"),
                QStringLiteral("會員券"));
        return posAdhocTextForLang(lang, QStringLiteral("Promotion code"),
            QStringLiteral("Código promocional"), QStringLiteral("促销码"),
            QStringLiteral("促銷碼"));
    }
    return {};
}

// The text of a refused preview: a refused member coupon is named as such.
QString refusalText(const CashierState &state, const PosApiException &error)
{
    const QString &lang = state.langCode;
    if (state.memberCouponId >= 1 && error.code() == u"PROMOTION_NOT_APPLICABLE") {
        // A used-up redemption limit has its own text, because advice about minimum spend or
        // eligible items would not help there.
        if (error.hasDetailReason(QStringLiteral("promotion_redemption_limit_reached")))
            return posApiErrorText(
                lang, QStringLiteral("PROMOTION_REDEMPTION_LIMIT_REACHED"), error.message());
        return couponNotApplicableText(lang);
    }
    return posApiErrorText(lang, error.code(), error.message());
}

} // namespace

CashierBenefitsState::CashierBenefitsState(CashierBehaviourHost &host)
    : CashierBehaviour(host)
{
    // Starting a running timer restarts it, so a burst of changes ends in one request: with 350
    // ms, changes at 0, 200 and 300 ms lead to a single preview at 650 ms.
    m_timer.setSingleShot(true);
    // The preview waits the full delay after the last change, never less.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(previewDelay);
    QObject::connect(
        &m_timer, &QTimer::timeout, &m_timer, [this] { posSpawn(runScheduledPreview()); });
}

CashierBenefitsState::~CashierBenefitsState() = default;

std::shared_ptr<CashierBenefitsController> CashierBenefitsState::benefitsController()
{
    // The controller is kept for as long as the session holds the same client and rebuilt when
    // that pointer changes, so requests go out through the current sign-in. Without a client the
    // result is null, and callers must check for it.
    const std::shared_ptr<PosApiClient> &client = host().session().client;
    if (client != m_controllerClient) {
        m_controllerClient = client;
        m_controller = client ? std::make_shared<CashierBenefitsController>(
                           std::make_shared<ApiCashierBenefitsRepository>(client))
                              : nullptr;
    }
    return m_controller;
}

bool CashierBenefitsState::isCurrent(quint64 generation) const
{
    return generation == m_generation;
}

void CashierBenefitsState::invalidateCashierBenefits()
{
    // Both steps come before the early returns: even when no new preview is scheduled below, one
    // that is already out must find its generation outdated.
    m_timer.stop();
    ++m_generation;
    const CashierState &state = host().state();
    // A loaded order carries its benefits itself.
    if (state.appendOrderId >= 1)
        return;
    if (state.hasPendingLines()) {
        if (host().session().state.phase != PosSessionPhase::authenticated)
            return;
        // The typed code is left in place, so the refresh started by the timer reads it from the
        // state and tries it again on the changed ticket.
        host().replaceState(
            state.copyWith({ .promotionPreviewStatus = CashierPromotionPreviewStatus::stale,
                .promotionPreviewDiscountMinor = 0,
                .promotionPreviewLabel = QString(),
                .promotionPreviewError = QString(),
                .promotionPreviewCount = 0 }));
        m_timer.start();
        return;
    }
    // With no lines and nothing shown there is nothing to clear, so the state is not replaced for
    // no reason.
    if (state.promotionPreviewStatus == CashierPromotionPreviewStatus::idle
        && state.promotionPreviewDiscountMinor == 0)
        return;
    host().replaceState(state.copyWith({ .clearPromotionPreview = true }));
}

void CashierBenefitsState::disposeCashierBenefitsState()
{
    // The host's state is not written here; a preview still waiting ends by itself at its
    // generation check.
    m_timer.stop();
    ++m_generation;
}

// Keeps the given code in the state beside the error, and clears the figures so that no discount
// from an earlier preview stays on show.
void CashierBenefitsState::showUnavailable(const QString &code)
{
    const CashierState &state = host().state();
    host().replaceState(state.copyWith({ .promotionCode = code,
        .promotionPreviewStatus = CashierPromotionPreviewStatus::invalid,
        .promotionPreviewDiscountMinor = 0,
        .promotionPreviewLabel = QString(),
        .promotionPreviewError = unavailableText(state.langCode),
        .promotionPreviewCount = 0 }));
}

QCoro::Task<> CashierBenefitsState::runScheduledPreview()
{
    try {
        QCoro::Task<bool> refresh = refreshCashierBenefitsPreview();
        co_await std::move(refresh);
    } catch (...) {
        // The preview has written whatever it could; nothing else waits for it.
    }
}

QCoro::Task<bool> CashierBenefitsState::refreshCashierBenefitsPreview(
    std::optional<QString> candidateCode)
{
    // This call covers whatever the timer was waiting to do; left running, it would send a second
    // request for the same ticket.
    m_timer.stop();
    const std::shared_ptr<CashierBenefitsController> controller = benefitsController();
    // Without a candidate the code already in the state is used. Either way it is normalized
    // first, so " sum10 " is sent and stored as "SUM10".
    const QString code
        = normalizedPromotionCode(candidateCode.value_or(host().state().promotionCode));
    if (!controller || !host().state().hasPendingLines()) {
        // Without a code there is nothing to report to the operator, and the state stays as it is.
        if (!code.isEmpty())
            showUnavailable(code);
        co_return false;
    }

    // Taken before the request goes out. If this refresh gets 5, a change moves the counter to 6
    // and the next refresh gets 7, the late answer for 5 no longer matches and is dropped.
    const quint64 generation = ++m_generation;
    host().replaceState(host().state().copyWith({ .submitError = QString(),
        .promotionCode = code,
        .promotionPreviewStatus = CashierPromotionPreviewStatus::loading,
        .promotionPreviewDiscountMinor = 0,
        .promotionPreviewLabel = QString(),
        .promotionPreviewError = QString(),
        .promotionPreviewCount = 0 }));

    // Becomes null if the host's lifetime object is destroyed during the wait. It has to be tested
    // before isCurrent, which reads a member of this object.
    const QPointer<QObject> alive(&host().lifetime());
    std::optional<CashierBenefitsPreview> preview;
    std::optional<PosApiException> refusal;
    bool malformed = false;
    try {
        QCoro::Task<CashierBenefitsPreview> call = controller->preview(host().state(), code);
        preview = co_await std::move(call);
    } catch (const PosApiException &error) {
        refusal = error;
    } catch (const std::exception &) {
        // A malformed answer: the preview cannot be trusted, and a typed code must not stay
        // waiting for one.
        malformed = true;
    }
    // Placed after the try block so that one check covers an answer, a refusal and a malformed
    // reply alike; even a 401 is ignored once a newer preview has taken over.
    if (!alive || !isCurrent(generation))
        co_return false;

    // Read again after the wait, since other parts of the state may have changed meanwhile and
    // must not be overwritten with old values.
    const CashierState &state = host().state();
    if (preview) {
        // Without a code a preview is valid even at a discount of zero. With one, both a promotion
        // and a positive discount are required: a count of 1 with a discount of 0 is reported as
        // not applicable.
        const bool valid
            = code.isEmpty() || (preview->promotionCount > 0 && preview->benefitDiscountMinor > 0);
        if (!valid) {
            // Discount, label and count were already cleared by the loading write above, so status
            // and text are enough.
            host().replaceState(
                state.copyWith({ .promotionPreviewStatus = CashierPromotionPreviewStatus::invalid,
                    .promotionPreviewError = notApplicableText(state.langCode) }));
            co_return false;
        }
        // The tax fields are taken over from a valid preview alone; the failing paths leave the
        // earlier ones standing.
        host().replaceState(
            state.copyWith({ .promotionPreviewStatus = CashierPromotionPreviewStatus::valid,
                .promotionPreviewDiscountMinor = preview->benefitDiscountMinor,
                .promotionPreviewLabel = promotionPreviewSummary(*preview, state.langCode),
                .promotionPreviewError = QString(),
                .promotionPreviewCount = preview->promotionCount,
                .taxPriceMode = preview->taxPriceMode,
                .taxMinor = preview->taxAmountMinor,
                .taxDisclaimer = preview->taxDisclaimer }));
        co_return true;
    }
    if (malformed) {
        showUnavailable(code);
        co_return false;
    }

    // A preview and a malformed answer have both returned by now, so the refusal is sure to hold a
    // value here.
    if (refusal->statusCode() == 401) {
        host().handleUnauthorized();
        // Signing out rebuilds the state: nothing of this preview belongs in the new one.
        if (!alive || !isCurrent(generation))
            co_return false;
    }
    // Fetched anew because handling the 401 may have replaced the state since the last read.
    const CashierState &current = host().state();
    host().replaceState(
        current.copyWith({ .promotionPreviewStatus = CashierPromotionPreviewStatus::invalid,
            .promotionPreviewDiscountMinor = 0,
            .promotionPreviewLabel = QString(),
            .promotionPreviewError = refusalText(current, *refusal),
            .promotionPreviewCount = 0 }));
    co_return false;
}

QString CashierBenefitsState::promotionPreviewSummary(
    const CashierBenefitsPreview &preview, const QString &langCode)
{
    QStringList entries;
    for (qsizetype i = 0; i < preview.promotionLabels.size(); ++i) {
        // Types and labels are paired by position, and value() yields an empty type when that list
        // is shorter. Labels "Lunch" and "VIP" with the single type "auto" read "Automatic
        // promotion · Lunch + VIP" in English.
        const QString type = preview.promotionTypes.value(i);
        const QString prefix = promotionPrefix(type, preview, langCode);
        const QString &label = preview.promotionLabels.at(i);
        entries.append(prefix.isEmpty() ? label : prefix + QStringLiteral(" · ") + label);
    }
    return entries.join(QStringLiteral(" + "));
}

QCoro::Task<bool> CashierBenefitsState::validateAndApplyPromotionCode(QString code)
{
    // A submitted order keeps its code on the service.
    if (host().state().appendOrderId >= 1) {
        QCoro::Task<bool> loaded
            = host().loadedOrderBenefits().validateAndApplyLoadedOrderPromotionCode(code);
        const bool applied = co_await std::move(loaded);
        co_return applied;
    }
    // Asked before the code is looked at, so a refusal also covers an empty code that would remove
    // the current one.
    if (host().orderSubmission().refuseDraftChange(DraftChange::benefit))
        co_return false;
    const QString normalized = normalizedPromotionCode(code);
    // Removing the code counts as success. The call also schedules a fresh preview if the ticket
    // has lines.
    if (normalized.isEmpty()) {
        clearPromotionCode();
        co_return true;
    }
    const CashierState &state = host().state();
    // Caught here because the refresh would describe a ticket without lines as an unavailable
    // service. The code is kept, so adding a line later lets the scheduled preview try it.
    if (!state.hasPendingLines()) {
        host().replaceState(state.copyWith({ .submitError = QString(),
            .promotionCode = normalized,
            .promotionPreviewStatus = CashierPromotionPreviewStatus::invalid,
            .promotionPreviewDiscountMinor = 0,
            .promotionPreviewLabel = QString(),
            .promotionPreviewError = posAdhocTextForLang(state.langCode,
                QStringLiteral("Add items before validating a promotion code."),
                QStringLiteral("Añade productos antes de validar el código."),
                QStringLiteral("请先添加菜品，再验证促销码。"),
                QStringLiteral("請先新增菜品，再驗證促銷碼。")),
            .promotionPreviewCount = 0 }));
        co_return false;
    }
    // Awaited directly, so the caller gets the verdict on this code. A rejected code stays in the
    // state together with its error.
    QCoro::Task<bool> refresh = refreshCashierBenefitsPreview(normalized);
    const bool valid = co_await std::move(refresh);
    co_return valid;
}

QCoro::Task<> CashierBenefitsState::runLoadedPromotionCodeClear()
{
    try {
        QCoro::Task<> clear = host().loadedOrderBenefits().clearLoadedOrderPromotionCode();
        co_await std::move(clear);
    } catch (...) {
        // The change wrote its own outcome; nobody waits for this one.
    }
}

void CashierBenefitsState::clearPromotionCode()
{
    // Returns before the service has answered; the outcome reaches the screen through the loaded
    // order's own state changes.
    if (host().state().appendOrderId >= 1) {
        posSpawn(runLoadedPromotionCodeClear());
        return;
    }
    // The draft is asked for permission only when there is a code to remove; otherwise the call
    // just clears leftover errors and preview figures.
    if (host().state().hasPromotionCode()
        && host().orderSubmission().refuseDraftChange(DraftChange::benefit))
        return;
    // A preview of the old code still out is dropped.
    ++m_generation;
    host().replaceState(host().state().copyWith(
        { .submitError = QString(), .clearPromotionCode = true, .clearPromotionPreview = true }));
    // Runs after the code is gone from the state, because the refresh it schedules reads the code
    // from there. Pending lines are then previewed again without it.
    invalidateCashierBenefits();
}

} // namespace quorvale
