/*
 * Turns the cashier's state into preview requests and hands benefit changes on to the repository.
 * Two providers build the chain from REST client to repository to controller, and a missing client
 * leaves both of the later links null. The controller keeps nothing but the repository, so every
 * call works from its arguments alone. Previews of a new order are built here from the draft,
 * while those of an existing order send only ids and a code. The methods that change an order pass
 * their values through and leave errors to the caller.
 */
#include "features/cashier/application/cashier_benefits_controller.h"

#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/data/cashier_order_mapper.h"
#include "shared/idempotency/pos_idempotency_key.h"

namespace quorvale {

// The outer pointer is always made; without a client the shared pointer inside it is null, so
// readers must test that one.
const Provider<std::shared_ptr<CashierBenefitsRepository>> cashierBenefitsRepositoryProvider {
    { "cashierBenefitsRepositoryProvider" },
    [](Scope &scope) {
        std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
        std::shared_ptr<CashierBenefitsRepository> repository;
        if (client)
            repository = std::make_shared<ApiCashierBenefitsRepository>(std::move(client));
        return std::make_unique<std::shared_ptr<CashierBenefitsRepository>>(std::move(repository));
    }
};

// Null in the same way when there is no repository, so a controller that exists always has one to
// call.
const Provider<std::shared_ptr<CashierBenefitsController>> cashierBenefitsControllerProvider {
    { "cashierBenefitsControllerProvider" },
    [](Scope &scope) {
        std::shared_ptr<CashierBenefitsRepository> repository
            = scope.read(cashierBenefitsRepositoryProvider);
        std::shared_ptr<CashierBenefitsController> controller;
        if (repository)
            controller = std::make_shared<CashierBenefitsController>(std::move(repository));
        return std::make_unique<std::shared_ptr<CashierBenefitsController>>(std::move(controller));
    }
};

// Both kinds of preview use this form, so " save10 " and "SAVE10" ask for the same promotion.
QString normalizedPromotionCode(const QString &code)
{
    return code.trimmed().toUpper();
}

// The repository must not be null: the methods below use it without a check.
CashierBenefitsController::CashierBenefitsController(
    std::shared_ptr<CashierBenefitsRepository> repository)
    : m_repository(std::move(repository))
{
}

// Leaves the idempotency key unset; preview() adds it. Ids below 1 mean "none" and leave their
// field untouched instead of sending a 0.
CashierOrderPreviewRequest CashierBenefitsController::previewRequest(
    const CashierState &state, const QString &promotionCode)
{
    CashierOrderPreviewRequest request;
    PosApiClient::OrderRequest &order = request.order;
    order.orderType = state.orderType;
    order.langCode = state.langCode;
    if (state.memberId >= 1)
        order.membershipId = state.memberId;
    if (state.memberCouponId >= 1)
        request.memberCouponId = state.memberCouponId;
    const QString code = normalizedPromotionCode(promotionCode);
    if (!code.isEmpty())
        order.promotionCode = code;
    // Table, session and party go along for dine-in only, so a table still selected in the state
    // does not reach the request of another order type. The guest count has no such test and is
    // set for every dine-in order.
    if (state.orderType == u"dine_in") {
        if (state.selectedTableId > 0)
            order.tableId = state.selectedTableId;
        if (state.selectedTableSessionId > 0)
            order.tableSessionId = state.selectedTableSessionId;
        if (state.selectedTableSessionPartyId >= 1)
            order.tableSessionPartyId = state.selectedTableSessionPartyId;
        order.guestCount = state.guestCount;
    }
    // A line the service cannot place in its menu has nothing to preview.
    for (const TicketLine &line : state.pendingLines()) {
        // All three ids must be present: a line with menu 3, category 0 and item 8 is left out,
        // and the preview's totals then do not cover it. If no line passes, the request goes out
        // without items.
        if (line.menuId >= 1 && line.categoryId >= 1 && line.menuItemId >= 1)
            order.items.append(posOrderLinePayload(line));
    }
    return request;
}

QCoro::Task<CashierBenefitsPreview> CashierBenefitsController::preview(
    const CashierState &state, const QString &promotionCode) const
{
    CashierOrderPreviewRequest request = previewRequest(state, promotionCode);
    // Each call gets a key of its own, whereas the methods below that change an order take theirs
    // from the caller, who can repeat a change under the same key.
    request.idempotencyKey = createPosIdempotencyKey(QStringLiteral("order-preview"));
    return m_repository->previewOrder(std::move(request));
}

QCoro::Task<CashierBenefitsPreview> CashierBenefitsController::previewExistingOrder(
    const CashierState &state, const QString &promotionCode,
    std::optional<qint64> membershipId) const
{
    // A given membership wins over the state's, even when it is 0. With member 42 in the state, no
    // argument sends 42 and an explicit 0 sends 0.
    return m_repository->previewExistingOrder(state.appendOrderId,
        membershipId.value_or(state.memberId), normalizedPromotionCode(promotionCode));
}

QCoro::Task<QJsonObject> CashierBenefitsController::getOrder(qint64 orderId) const
{
    return m_repository->getOrder(orderId);
}

QCoro::Task<> CashierBenefitsController::redeemMemberCoupon(
    qint64 couponId, qint64 orderId, QString key) const
{
    return m_repository->redeemMemberCoupon(couponId, orderId, std::move(key));
}

QCoro::Task<QJsonObject> CashierBenefitsController::updateOrderMembership(
    qint64 orderId, qint64 membershipId, QString approvalToken, QString key) const
{
    return m_repository->updateOrderMembership(
        orderId, membershipId, std::move(approvalToken), std::move(key));
}

QCoro::Task<QJsonObject> CashierBenefitsController::updateOrderPromotionCode(
    qint64 orderId, QString promotionCode, QString key) const
{
    // The code goes on as the caller wrote it; trimming and upper-casing belong to the preview
    // methods.
    return m_repository->updateOrderPromotionCode(
        orderId, std::move(promotionCode), std::move(key));
}

QCoro::Task<QJsonObject> CashierBenefitsController::voidAdjustment(
    qint64 orderId, qint64 adjustmentId, QString reason, QString key) const
{
    return m_repository->voidAdjustment(orderId, adjustmentId, std::move(reason), std::move(key));
}

QCoro::Task<QJsonObject> CashierBenefitsController::applyDiscount(
    qint64 orderId, PosApiClient::OrderDiscount discount, QString key) const
{
    // There is no separate token parameter here, because OrderDiscount has an approvalToken field
    // of its own.
    return m_repository->applyDiscount(orderId, std::move(discount), std::move(key));
}

QCoro::Task<QJsonObject> CashierBenefitsController::applyItemGift(qint64 orderId,
    qint64 orderItemId, QString reasonCode, QString reason, QString approvalToken,
    QString key) const
{
    return m_repository->applyItemGift(orderId, orderItemId, std::move(reasonCode),
        std::move(reason), std::move(approvalToken), std::move(key));
}

} // namespace quorvale
