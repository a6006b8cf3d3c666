/*
 * Puts the draft's gifts and discounts on an order the service has created, one request after
 * another. Both apply methods first match the draft's pending lines to the order's item ids, then
 * wrap each change in a BenefitAction and pass it to runBenefitAdjustment(), which sends it and
 * handles a demand for approval. The draft is read from the host's shared record, which can change
 * or vanish at every co_await. What a later step needs is therefore copied beforehand or read
 * again behind a lifetime check. An exception from one step ends the run, and the steps after it
 * are not sent.
 */
#include "features/cashier/application/cashier_benefit_submission_state.h"

#include "core/json_readers.h"
#include "shared/data/api/pos_api_client.h"

#include <QPointer>

namespace quorvale {

namespace {

// A missing or unreadable number becomes 0, which the callers treat as no id.
qint64 itemNumber(const QJsonObject &item, const char *key)
{
    return json::intValue(item.value(QLatin1String(key))).value_or(0);
}

// A refusal's details when they are an object.
QJsonObject refusalDetails(const PosApiException &error)
{
    const std::optional<QJsonValue> &details = error.details();
    return details && details->isObject() ? details->toObject() : QJsonObject();
}

} // namespace

QHash<QString, qint64> CashierBenefitSubmissionState::matchPendingOrderItemIds(
    const QJsonObject &order) const
{
    // Each dish keeps its item ids in the order of the response. If dish 5 came back as items 11
    // and 12, the first pending line of dish 5 gets 11 and the second gets 12.
    QHash<qint64, QList<qint64>> itemsByDish;
    for (const QJsonValue &value : order.value(QLatin1String("items")).toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        const qint64 dish = itemNumber(item, "menu_item_id");
        const qint64 id = itemNumber(item, "id");
        // Combo components belong to their set's line.
        if (itemNumber(item, "parent_order_item_id") != 0 || dish < 1 || id < 1)
            continue;
        itemsByDish[dish].append(id);
    }
    QHash<QString, qint64> out;
    for (const TicketLine &line : host().state().pendingLines()) {
        // Taking an id removes it, so no two lines share an item. A dish the order lacks gives an
        // empty list, and its line stays out of the result; callers then look up 0 and skip it.
        QList<qint64> &ids = itemsByDish[line.menuItemId];
        if (!ids.isEmpty())
            out.insert(line.id, ids.takeFirst());
    }
    return out;
}

// The parameters are taken by value because the coroutine's frame must keep them through the
// waits, including the time a manager takes to answer.
QCoro::Task<> CashierBenefitSubmissionState::runBenefitAdjustment(qint64 amountMinor,
    qint64 targetId, QString targetType, CashierBenefitOperation operation, QString reason,
    CashierBenefitApprovalCallback approve, BenefitAction action)
{
    const QPointer<QObject> alive(&host().lifetime());
    // C++ forbids co_await inside a catch block, so the handler only fills this in and the asking
    // happens after it.
    std::optional<CashierBenefitApprovalRequest> request;
    try {
        QCoro::Task<QJsonObject> plain = action(QString());
        co_await std::move(plain);
        co_return;
    } catch (const PosApiException &error) {
        // Building the approval request reads the host's currency, so a refusal that arrives after
        // the controller is gone is passed on instead.
        if (error.code() != u"APPROVAL_TOKEN_REQUIRED" || !alive)
            throw;
        request = CashierBenefitApprovalRequest::fromRefusal(refusalDetails(error), operation,
            targetType, targetId, amountMinor, reason, host().state().currency);
    }
    std::optional<QString> token;
    if (approve) {
        QCoro::Task<std::optional<QString>> asking = approve(*request);
        token = co_await std::move(asking);
    }
    // No callback, no answer and a blank token all end as a cancelled approval.
    const QString approved = token ? token->trimmed() : QString();
    if (approved.isEmpty())
        throw CashierBenefitApprovalCancelled();
    // The same change under the same key; a second refusal ends it.
    QCoro::Task<QJsonObject> withToken = action(approved);
    co_await std::move(withToken);
}

QCoro::Task<> CashierBenefitSubmissionState::applyGiftLines(std::shared_ptr<PosApiClient> client,
    qint64 orderId, QJsonObject order, QString key, CashierBenefitApprovalCallback approve)
{
    // The gift lines are copied before the first wait, because the record they come from can be
    // replaced while a request runs.
    QList<TicketLine> gifts;
    for (const TicketLine &line : host().state().lines) {
        if (line.isGift)
            gifts.append(line);
    }
    if (gifts.isEmpty() || orderId < 1)
        co_return;
    const QHash<QString, qint64> matched = matchPendingOrderItemIds(order);
    for (const TicketLine &line : gifts) {
        // The map covers pending lines only, so a gift line that is not pending yields 0 and is
        // skipped.
        const qint64 itemId = matched.value(line.id);
        if (itemId < 1)
            continue;
        const QString reason = line.giftReason.trimmed().isEmpty() ? QStringLiteral("POS gift")
                                                                   : line.giftReason.trimmed();
        const QString code = line.giftReasonCode.trimmed().isEmpty()
            ? QStringLiteral("other")
            : line.giftReasonCode.trimmed();
        // The item id keeps the keys of one submission apart: key "k" and item 12 give
        // "k-gift-12", and a repeat that matches the same item gives the same key.
        const QString stepKey = key + QStringLiteral("-gift-") + QString::number(itemId);
        // The action may run twice, the second time after the approval, so it owns copies of
        // everything it sends; only the token differs between the runs.
        BenefitAction action = [client, orderId, itemId, code, reason, stepKey](
                                   QString token) -> QCoro::Task<QJsonObject> {
            return client->giftOrderItem(orderId, itemId, code, reason, token, stepKey);
        };
        QCoro::Task<> step = runBenefitAdjustment(line.amountMinor(), itemId,
            QStringLiteral("order_item"), CashierBenefitOperation::gift, reason, approve, action);
        co_await std::move(step);
    }
}

QCoro::Task<> CashierBenefitSubmissionState::applyDiscounts(std::shared_ptr<PosApiClient> client,
    qint64 orderId, QJsonObject order, QString key, CashierBenefitApprovalCallback approve)
{
    if (orderId < 1)
        co_return;
    const QPointer<QObject> alive(&host().lifetime());
    const QHash<QString, qint64> matched = matchPendingOrderItemIds(order);
    // This is a copy, since the loop waits between lines while the record may change.
    const QList<TicketLine> pending = host().state().pendingLines();
    for (const TicketLine &line : pending) {
        const qint64 itemId = matched.value(line.id);
        // A gift line is left to applyGiftLines() and gets no discount on top.
        if (line.isGift || line.discountMinor <= 0 || itemId < 1)
            continue;
        const QString reason = line.discountReason.trimmed().isEmpty()
            ? QStringLiteral("POS item discount: ") + line.name
            : line.discountReason.trimmed();
        PosApiClient::OrderDiscount discount;
        discount.amountMinor = line.discountMinor;
        discount.orderItemId = itemId;
        discount.reason = reason;
        const QString stepKey = key + QStringLiteral("-item-discount-") + QString::number(itemId);
        BenefitAction action
            = [client, orderId, discount, stepKey](QString token) -> QCoro::Task<QJsonObject> {
            PosApiClient::OrderDiscount withToken = discount;
            withToken.approvalToken = token;
            return client->applyOrderDiscount(orderId, withToken, stepKey);
        };
        // The approval names the whole order as its target, unlike a gift's, which names the item;
        // the item id travels inside the discount.
        QCoro::Task<> step
            = runBenefitAdjustment(line.discountMinor, orderId, QStringLiteral("order"),
                CashierBenefitOperation::itemDiscount, reason, approve, action);
        co_await std::move(step);
        // The next round and the bill discount below use the host again, which is gone once the
        // controller is.
        if (!alive)
            co_return;
    }

    // The bill discount is read only now, after the item discounts have been waited for, so
    // changes made meanwhile count.
    const CashierState &state = host().state();
    if (state.billAdjustmentMinor <= 0)
        co_return;
    const QString reason
        = state.billAdjustmentReason.value_or(QStringLiteral("POS order discount"));
    const QString stepKey = key + QStringLiteral("-order-discount");
    // A bare pointer does not show whether the controller still lives, so the action looks at
    // `alive` before it follows this one.
    CashierBehaviourHost *owner = &host();
    BenefitAction action = [client, orderId, reason, stepKey, owner, alive](
                               QString token) -> QCoro::Task<QJsonObject> {
        // The discount as it stands when it is sent.
        PosApiClient::OrderDiscount discount;
        if (alive) {
            const CashierState &now = owner->state();
            // Only one of the two values is sent. At 1000 basis points the request carries rate
            // 1000 and amount 0, while the approval below is still asked for with the computed
            // amount in billAdjustmentMinor.
            const bool percentage = now.billAdjustmentType == u"percentage";
            discount.discountType = now.billAdjustmentType;
            discount.amountMinor = percentage ? 0 : now.billAdjustmentMinor;
            discount.rateBasisPoints = percentage ? now.billAdjustmentRateBasisPoints : 0;
        }
        discount.reason = reason;
        discount.approvalToken = token;
        return client->applyOrderDiscount(orderId, discount, stepKey);
    };
    QCoro::Task<> step = runBenefitAdjustment(state.billAdjustmentMinor, orderId,
        QStringLiteral("order"), CashierBenefitOperation::orderDiscount, reason, approve, action);
    co_await std::move(step);
}

} // namespace quorvale
