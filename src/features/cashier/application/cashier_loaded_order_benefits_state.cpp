/*
 * Changes the member, promotion code, discounts and gifts of an order that is loaded into the
 * cashier state. A change passes the guard in startChange(), has the order read again, marks the
 * state as submitting, sends its request under an idempotency key and writes the answered order
 * back into the shared state. After a wait on the service or a person, proceed() must be asked
 * before that state is touched, because the session or the loaded order may have changed. API
 * errors that end a change meet in finishLoadedMutationError(), which decides whether the key is
 * kept.
 */
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_benefit_submission_state.h"
#include "features/cashier/application/cashier_benefits_controller.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_discount_policy_text.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QSet>
#include <QUrl>

namespace quorvale {

namespace {

// The cashier declined voiding the member coupons; the change ends without an error text.
struct CouponVoidDeclined {
};
// The change can no longer write (signed out, another order loaded); it ends silently.
struct ChangeAbandoned {
};

// The refusal for a ticket that cannot be changed for some reason other than a price lock; for a
// lock startChange() takes the ORDER_PRICE_LOCKED text instead.
QString cannotChangeText(const QString &lang)
{
    return posAdhocTextForLang(lang,
        QStringLiteral("This ticket cannot change members or benefits. Refresh and try again."),
        QStringLiteral(
            "Esta cuenta no permite cambiar socio ni beneficios. Actualiza e inténtalo de nuevo."),
        QStringLiteral("当前单据无法修改会员或优惠，请刷新后重试。"),
        QStringLiteral("目前單據無法修改會員或優惠，請重新整理後再試。"));
}

// A typed code inside a key: percent-encoded, so that no character of it can make the header
// unsendable (which would look like a request without an answer).
QString keyPart(const QString &code)
{
    // The encoded form is plain ASCII, so reading it as Latin-1 loses nothing: "A B/é" becomes
    // "A%20B%2F%C3%A9".
    return QString::fromLatin1(QUrl::toPercentEncoding(code));
}

// The coupons a MEMBER_COUPON_VOID_REQUIRED refusal names, else the order's current coupon.
QList<qint64> couponIdsFromError(const PosApiException &error, qint64 currentCouponId)
{
    const std::optional<QJsonValue> &details = error.details();
    if (details && details->isObject()) {
        const QJsonValue listed = details->toObject().value(QLatin1String("coupon_ids"));
        // A list in the refusal wins even when it holds no usable id; the current coupon stands in
        // only when there is no array at all.
        if (listed.isArray()) {
            QList<qint64> ids;
            for (const QJsonValue &value : listed.toArray()) {
                // Ids arrive as JSON numbers, hence the double. Anything else counts as 0 and is
                // dropped: [12, "x", 0, 15] gives 12 and 15.
                const qint64 id = value.isDouble() ? qint64(value.toDouble()) : 0;
                if (id > 0)
                    ids.append(id);
            }
            return ids;
        }
    }
    return currentCouponId >= 1 ? QList<qint64> { currentCouponId } : QList<qint64> {};
}

using BenefitSend = std::function<QCoro::Task<QJsonObject>(
    std::shared_ptr<CashierBenefitsController>, QString, QString)>;

// Sends a change and keeps the order it answers with for the caller of the handshake.
QCoro::Task<QJsonObject> sendKeepingAnswer(BenefitSend send,
    std::shared_ptr<CashierBenefitsController> service, QString token, QString key,
    std::shared_ptr<QJsonObject> answer)
{
    // The parameters are taken by value and so live in the coroutine's frame while the request is
    // waiting. If the request throws, the shared answer keeps the value it had.
    QCoro::Task<QJsonObject> sending = send(service, token, key);
    const QJsonObject order = co_await std::move(sending);
    *answer = order;
    co_return order;
}

// Without a callback nobody can agree, so the answer is no and the caller voids no coupon.
QCoro::Task<bool> askConsent(CashierCouponVoidConfirmation confirm, QList<qint64> couponIds)
{
    if (!confirm)
        co_return false;
    QCoro::Task<bool> asking = confirm(couponIds);
    const bool agreed = co_await std::move(asking);
    co_return agreed;
}

} // namespace

// The guard before a change: it hands out a Change only when there is a benefits service, an order
// id of at least 1 and a state that lets the price change. The Change records the order, the
// session generation and a weak pointer to the host's lifetime object, which proceed() compares
// later. Otherwise the reason goes into submitError and the result is empty, so callers can simply
// return.
std::optional<CashierLoadedOrderBenefitsState::Change>
CashierLoadedOrderBenefitsState::startChange()
{
    std::shared_ptr<CashierBenefitsController> service = host().benefits().benefitsController();
    const CashierState &state = host().state();
    const qint64 orderId = state.appendOrderId;
    if (service && orderId >= 1 && state.canMutateLoadedOrderPrice())
        return Change { std::move(service), orderId, host().sessionGeneration(),
            QPointer<QObject>(&host().lifetime()) };
    // A price lock is named first; without one, a missing service, a missing order id and the
    // other reasons share the general text.
    const QString text = state.loadedOrderPriceLocked()
        ? posApiErrorText(state.langCode, QStringLiteral("ORDER_PRICE_LOCKED"), QString())
        : cannotChangeText(state.langCode);
    host().replaceState(state.copyWith({ .submitError = text }));
    return std::nullopt;
}

// Tells whether a change may still write after a wait. It is static and takes self as a pointer so
// that the weak pointer is tested first: once the host's lifetime object is gone, self is not
// touched. A new session ends the change too, without any write to its state.
bool CashierLoadedOrderBenefitsState::proceed(
    CashierLoadedOrderBenefitsState *self, const Change &change)
{
    if (!change.alive || self->host().sessionGeneration() != change.session)
        return false;
    const CashierState &state = self->host().state();
    if (state.appendOrderId == change.orderId)
        return true;
    // Same session but another order: the submitting flag is taken down here, since the abandoned
    // change stops and no later step of it would do so.
    if (state.submitting)
        self->host().replaceState(state.copyWith({ .submitting = false }));
    return false;
}

// Runs after rereadBeforeChange(), so it patches the state left by that re-read; the error text of
// an earlier try goes with it.
void CashierLoadedOrderBenefitsState::begin(const Change &)
{
    host().replaceState(host().state().copyWith({ .submitting = true, .submitError = QString() }));
}

// Hands out the same key for as long as the description stays the same and nothing has cleared it,
// so that a try after an unclear answer repeats the request instead of making a second one. Only
// one pair is remembered: after "membership-31-8" and then "membership-31-9", asking for the first
// again creates its key anew.
QString CashierLoadedOrderBenefitsState::loadedMutationKey(const QString &description)
{
    if (description != m_pendingDescription || m_pendingKey.isEmpty()) {
        m_pendingDescription = description;
        m_pendingKey = createPosIdempotencyKey(description);
    }
    return m_pendingKey;
}

// Forgets the pending pair once the outcome is known. Otherwise the same change, made again on
// purpose, would go out under a key that is already used.
void CashierLoadedOrderBenefitsState::completeLoadedMutation()
{
    m_pendingDescription.clear();
    m_pendingKey.clear();
}

// Takes over the order as the service answered it. Callers check proceed() first, as a late answer
// would otherwise land on another order's ticket. The board refresh is started but not waited for,
// so the change does not hang on it.
void CashierLoadedOrderBenefitsState::write(const QJsonObject &order)
{
    host().memberAndBill().applyLoadedOrderSnapshot(order);
    // The order's price may have changed: its table's card on the board follows, as after a void.
    posSpawn(host().catalogRefresh().refreshTables());
}

// Ends a change that went through. The key goes first, so the state is not opened for a new change
// while the old key is still pending.
void CashierLoadedOrderBenefitsState::succeed()
{
    completeLoadedMutation();
    host().replaceState(host().state().copyWith({ .submitting = false, .submitError = QString() }));
}

// Ends a change that got no API error to judge by. The pending key is left alone in both cases;
// the text is added only for a failure, as a cashier who declined needs no error.
void CashierLoadedOrderBenefitsState::release(const Change &change, bool withNetworkText)
{
    if (!proceed(this, change))
        return;
    const CashierState &state = host().state();
    CashierStatePatch patch { .submitting = false };
    // An answer that cannot be read: whether the change happened is unknown, so its key stays.
    if (withNetworkText)
        patch.submitError = posT(state.langCode, QStringLiteral("error.network"));
    host().replaceState(state.copyWith(patch));
}

// Settles a change that failed with an API error and returns true only if the change counts as
// done after all. Expected holds what the order should show after the change. When both its fields
// are empty nothing can be matched, so the error text is shown even after a successful re-read.
QCoro::Task<bool> CashierLoadedOrderBenefitsState::finishLoadedMutationError(
    Change change, PosApiException error, Expected expected)
{
    if (!proceed(this, change))
        co_return false;
    const int status = error.statusCode();
    if (status == 401) {
        host().handleUnauthorized();
        // Handling the 401 may itself end the session, so the check is repeated before the flag is
        // cleared.
        if (proceed(this, change))
            host().replaceState(host().state().copyWith({ .submitting = false }));
        co_return false;
    }
    // A 409, for example, is a clear no and drops the key. A 503, or a status below 1, leaves the
    // outcome open and goes on to the re-read with the key still pending.
    if (status >= 1 && status <= 499) {
        // Refused: trying again is a new change.
        completeLoadedMutation();
    } else {
        // The change may have happened: the order tells.
        try {
            QCoro::Task<QJsonObject> reading = change.service->getOrder(change.orderId);
            const QJsonObject order = co_await std::move(reading);
            if (!proceed(this, change))
                co_return false;
            // Brings the fresh order into the state, which is where the comparison below looks.
            write(order);
        } catch (...) {
            // Without the order the outcome stays unknown; the key is kept for the next try.
        }
        if (!proceed(this, change))
            co_return false;
        const CashierState &state = host().state();
        // A change to member 42 that ended in a 503 counts as done when the order read back has
        // memberId 42.
        const bool happened = (expected.membershipId && state.memberId == *expected.membershipId)
            || (expected.promotionCode
                && state.promotionCode == normalizedPromotionCode(*expected.promotionCode));
        if (happened) {
            succeed();
            co_return true;
        }
    }
    const CashierState &state = host().state();
    CashierStatePatch patch { .submitting = false,
        .submitError = cashierDiscountPolicyErrorText(state.langCode, error) };
    // Only a code change marks the promotion preview as invalid; after other changes the preview
    // fields are left out of the patch.
    if (expected.promotionCode) {
        patch.promotionPreviewStatus = CashierPromotionPreviewStatus::invalid;
        patch.promotionPreviewError
            = posApiErrorText(state.langCode, error.code(), error.message());
    }
    host().replaceState(state.copyWith(patch));
    co_return false;
}

// Waits for the manager's answer, then passes the guard again and replaces the caller's change
// with the new one. An empty result means stop: the host is gone, the token is missing or blank,
// or the guard refused. The reference points into the caller's coroutine frame, so the caller must
// await this task before it ends.
QCoro::Task<QString> CashierLoadedOrderBenefitsState::approvedThenGuarded(
    QCoro::Task<std::optional<QString>> asking, std::optional<Change> &change)
{
    // Copied before the wait, so that the host's lifetime can be tested afterwards without
    // touching this object.
    const QPointer<QObject> alive = change->alive;
    const std::optional<QString> granted = co_await std::move(asking);
    if (!alive)
        co_return QString();
    const QString token = granted.value_or(QString()).trimmed();
    if (token.isEmpty())
        co_return QString();
    // The ticket may have changed while the manager decided.
    change = startChange();
    co_return change ? token : QString();
}

// Has the loaded order prepared for a price change and passes the guard again. On false the change
// is empty and must not be dereferenced; on true it is a new Change built from the current state.
QCoro::Task<bool> CashierLoadedOrderBenefitsState::rereadBeforeChange(std::optional<Change> &change)
{
    const QPointer<QObject> alive = change->alive;
    QCoro::Task<bool> preparing = host().orderContinuation().prepareLoadedPriceChange();
    const bool open = co_await std::move(preparing);
    if (!alive || !open) {
        change.reset();
        co_return false;
    }
    // The guard once more, over the order as the service has it now.
    change = startChange();
    co_return change.has_value();
}

// Runs the steps before a change in a fixed order: manager, re-read, submitting flag. The re-read
// follows the approval because the order can change while the manager decides. When no manager is
// needed the token stays as it was passed in; when one is needed but cannot be asked, the change
// ends before the re-read.
QCoro::Task<bool> CashierLoadedOrderBenefitsState::beginApproved(
    std::optional<Change> &change, bool needed, AskManager ask, QString &token)
{
    if (needed) {
        if (!ask)
            co_return false;
        QCoro::Task<QString> approving = approvedThenGuarded(ask(), change);
        token = co_await std::move(approving);
        if (token.isEmpty())
            co_return false;
    }
    QCoro::Task<bool> reading = rereadBeforeChange(change);
    if (!co_await std::move(reading))
        co_return false;
    begin(*change);
    co_return true;
}

// Voids the coupons one by one, each under a key of its own. Ids of 0 or less and repeats are
// skipped, so 7, 7, 0, 9 voids 7 and 9. A failure or an abandoned change leaves the loop as an
// exception, and coupons voided before it stay voided.
QCoro::Task<> CashierLoadedOrderBenefitsState::voidMemberCoupons(
    Change change, QList<qint64> couponIds)
{
    QSet<qint64> seen;
    for (const qint64 id : couponIds) {
        if (id <= 0 || seen.contains(id))
            continue;
        seen.insert(id);
        QCoro::Task<> voiding = change.service->repository().voidMemberCoupon(
            id, createPosIdempotencyKey(QStringLiteral("member-coupon-void-%1").arg(id)));
        co_await std::move(voiding);
        if (!proceed(this, change))
            throw ChangeAbandoned {};
    }
}

// Sends the membership update and recovers once from a refusal that wants the member coupons
// voided: consent, voids, then the update again. A second refusal of that kind goes to the caller,
// so this cannot loop. Declining and abandoning leave as exceptions of their own, because the
// caller ends them without an error text.
QCoro::Task<QJsonObject> CashierLoadedOrderBenefitsState::updateMembershipWithCouponRecovery(
    Change change, CashierCouponVoidConfirmation confirm, qint64 membershipId, QString token,
    QString key)
{
    // C++ allows no co_await inside a catch handler, so the refusal is kept here and dealt with
    // after the block. The methods below keep their failure for the same reason.
    std::optional<PosApiException> refusal;
    try {
        QCoro::Task<QJsonObject> updating
            = change.service->updateOrderMembership(change.orderId, membershipId, token, key);
        const QJsonObject order = co_await std::move(updating);
        co_return order;
    } catch (const PosApiException &error) {
        // Other errors are the outcome of the change itself and go through the caller to
        // finishLoadedMutationError().
        if (error.code() != u"MEMBER_COUPON_VOID_REQUIRED")
            throw;
        refusal = error;
    }
    if (!proceed(this, change))
        throw ChangeAbandoned {};
    const QList<qint64> ids = couponIdsFromError(*refusal, host().state().memberCouponId);
    QCoro::Task<bool> asking = askConsent(confirm, ids);
    const bool agreed = co_await std::move(asking);
    if (!proceed(this, change))
        throw ChangeAbandoned {};
    if (!agreed)
        throw CouponVoidDeclined {};
    QCoro::Task<> voiding = voidMemberCoupons(change, ids);
    co_await std::move(voiding);
    // The same update once more, under the same key; its error is the change's.
    QCoro::Task<QJsonObject> again
        = change.service->updateOrderMembership(change.orderId, membershipId, token, key);
    const QJsonObject order = co_await std::move(again);
    co_return order;
}

// Gives the order a member and, if couponId is at least 1, redeems that coupon on it. The preview
// tells beforehand whether a coupon must be voided; updateMembershipWithCouponRecovery() covers a
// service that says so only on the update. False does not mean that nothing happened: a coupon may
// already be voided.
QCoro::Task<bool> CashierLoadedOrderBenefitsState::updateLoadedOrderMember(
    CashierCouponVoidConfirmation confirmCouponVoid, qint64 couponId, qint64 membershipId,
    CashierMembershipApprovalCallback approve)
{
    std::optional<Change> change = startChange();
    if (!change)
        co_return false;
    QString token;
    // Read before any wait and used both in the question to the manager and in the test whether to
    // ask: going from 5 to 8 or from 5 to 0 needs approval, from 0 to 8 or from 5 to 5 does not.
    const qint64 previous = host().state().memberId;
    AskManager ask;
    if (approve)
        ask = [approve, previous, membershipId] { return approve(previous, membershipId); };
    // Taking a member away from an order, or giving it another one, is the manager's call.
    QCoro::Task<bool> starting
        = beginApproved(change, previous >= 1 && membershipId != previous, ask, token);
    if (!co_await std::move(starting))
        co_return false;

    std::optional<PosApiException> failure;
    try {
        const CashierState &state = host().state();
        QCoro::Task<CashierBenefitsPreview> previewing
            = change->service->previewExistingOrder(state, state.promotionCode, membershipId);
        const CashierBenefitsPreview preview = co_await std::move(previewing);
        if (!proceed(this, *change))
            co_return false;
        if (preview.requiresCouponVoid) {
            const qint64 coupon = host().state().memberCouponId;
            // The ids come from the loaded order. If it has no coupon the list is empty; the
            // cashier is asked all the same and nothing is voided.
            const QList<qint64> ids = coupon >= 1 ? QList<qint64> { coupon } : QList<qint64> {};
            QCoro::Task<bool> asking = askConsent(confirmCouponVoid, ids);
            const bool agreed = co_await std::move(asking);
            if (!proceed(this, *change))
                co_return false;
            if (!agreed) {
                release(*change, false);
                co_return false;
            }
            QCoro::Task<> voiding = voidMemberCoupons(*change, ids);
            co_await std::move(voiding);
        }

        // Order 31 and member 8 give "membership-31-8", so a repeat after an unclear answer finds
        // the same key, while another member gets a different one.
        const QString key = loadedMutationKey(
            QStringLiteral("membership-%1-%2").arg(change->orderId).arg(membershipId));
        QCoro::Task<QJsonObject> updating = updateMembershipWithCouponRecovery(
            *change, confirmCouponVoid, membershipId, token, key);
        const QJsonObject order = co_await std::move(updating);
        if (!proceed(this, *change))
            co_return false;
        // Written before the coupon is redeemed, so the ticket shows the new member even if the
        // redemption fails.
        write(order);

        if (couponId >= 1) {
            QCoro::Task<> redeeming = change->service->redeemMemberCoupon(couponId, change->orderId,
                createPosIdempotencyKey(QStringLiteral("member-coupon-redeem-%1-%2")
                                            .arg(change->orderId)
                                            .arg(couponId)));
            co_await std::move(redeeming);
            if (!proceed(this, *change))
                co_return false;
            // Redeeming answers with no order, so the order is read once more to bring its new
            // content into the ticket.
            QCoro::Task<QJsonObject> reading = change->service->getOrder(change->orderId);
            const QJsonObject redeemed = co_await std::move(reading);
            if (!proceed(this, *change))
                co_return false;
            write(redeemed);
        }
        succeed();
        co_return true;
    } catch (const CouponVoidDeclined &) {
        release(*change, false);
        co_return false;
    } catch (const ChangeAbandoned &) {
        // Nothing to release here: the proceed() that refused has already cleared the flag where
        // that was its job.
        co_return false;
    } catch (const PosApiException &error) {
        failure = error;
    } catch (...) {
        release(*change, true);
        co_return false;
    }
    QCoro::Task<bool> finishing
        = finishLoadedMutationError(*change, *failure, Expected { membershipId, std::nullopt });
    const bool done = co_await std::move(finishing);
    co_return done;
}

// Sets the order's promotion code or, with an empty one, removes it. A code is previewed before it
// is sent; removal skips the preview, as there is no promotion to count. True means the change was
// written or counted as done by finishLoadedMutationError().
QCoro::Task<bool> CashierLoadedOrderBenefitsState::setPromotionCode(QString code)
{
    std::optional<Change> change = startChange();
    if (!change)
        co_return false;
    QCoro::Task<bool> reading = rereadBeforeChange(change);
    if (!co_await std::move(reading))
        co_return false;
    const QString normalized = normalizedPromotionCode(code);
    host().replaceState(host().state().copyWith({ .submitting = true,
        .submitError = QString(),
        .promotionCode = normalized,
        .promotionPreviewStatus = CashierPromotionPreviewStatus::loading,
        .promotionPreviewError = QString() }));
    std::optional<PosApiException> failure;
    try {
        if (!normalized.isEmpty()) {
            QCoro::Task<CashierBenefitsPreview> previewing
                = change->service->previewExistingOrder(host().state(), normalized);
            const CashierBenefitsPreview preview = co_await std::move(previewing);
            if (!proceed(this, *change))
                co_return false;
            // A preview without any promotion ends the change before a key is taken or an update
            // sent. The reason goes to the preview's error and not to submitError.
            if (preview.promotionCount < 1) {
                const CashierState &state = host().state();
                host().replaceState(state.copyWith({ .submitting = false,
                    .promotionPreviewStatus = CashierPromotionPreviewStatus::invalid,
                    .promotionPreviewError = posApiErrorText(
                        state.langCode, QStringLiteral("PROMOTION_NOT_APPLICABLE"), QString()) }));
                co_return false;
            }
        }
        // A normalized code "A B" on order 31 gives "promotion-31-A%20B"; removing the code gives
        // "promotion-31-".
        const QString key = loadedMutationKey(
            QStringLiteral("promotion-%1-%2").arg(change->orderId).arg(keyPart(normalized)));
        QCoro::Task<QJsonObject> updating
            = change->service->updateOrderPromotionCode(change->orderId, normalized, key);
        const QJsonObject order = co_await std::move(updating);
        if (!proceed(this, *change))
            co_return false;
        write(order);
        succeed();
        co_return true;
    } catch (const PosApiException &error) {
        failure = error;
    } catch (...) {
        release(*change, true);
        co_return false;
    }
    QCoro::Task<bool> finishing
        = finishLoadedMutationError(*change, *failure, Expected { std::nullopt, normalized });
    const bool done = co_await std::move(finishing);
    co_return done;
}

// Adds no check of its own: setPromotionCode() already previews the code before it applies it.
QCoro::Task<bool> CashierLoadedOrderBenefitsState::validateAndApplyLoadedOrderPromotionCode(
    QString code)
{
    QCoro::Task<bool> setting = setPromotionCode(code);
    const bool applied = co_await std::move(setting);
    co_return applied;
}

// The result is dropped, so a failure shows only in the state's error fields.
QCoro::Task<> CashierLoadedOrderBenefitsState::clearLoadedOrderPromotionCode()
{
    QCoro::Task<bool> setting = setPromotionCode(QString());
    co_await std::move(setting);
}

// Voids one adjustment as a complete change with its own guard, re-read and key. Ids below 1 are
// ignored. Nothing is returned; how it ended can be read only from the state.
QCoro::Task<> CashierLoadedOrderBenefitsState::voidCurrentLoadedAdjustment(
    qint64 adjustmentId, QString reason)
{
    if (adjustmentId < 1)
        co_return;
    std::optional<Change> change = startChange();
    if (!change)
        co_return;
    QCoro::Task<bool> reading = rereadBeforeChange(change);
    if (!co_await std::move(reading))
        co_return;
    begin(*change);
    std::optional<PosApiException> failure;
    try {
        // Order 31 and adjustment 77 give "adjustment-void-31-77", so voiding a different
        // adjustment does not pick up this key.
        const QString key = loadedMutationKey(
            QStringLiteral("adjustment-void-%1-%2").arg(change->orderId).arg(adjustmentId));
        QCoro::Task<QJsonObject> voiding
            = change->service->voidAdjustment(change->orderId, adjustmentId, reason, key);
        const QJsonObject order = co_await std::move(voiding);
        if (!proceed(this, *change))
            co_return;
        write(order);
        succeed();
        co_return;
    } catch (const PosApiException &error) {
        failure = error;
    } catch (...) {
        release(*change, true);
        co_return;
    }
    QCoro::Task<bool> finishing = finishLoadedMutationError(*change, *failure, Expected {});
    co_await std::move(finishing);
}

QCoro::Task<> CashierLoadedOrderBenefitsState::clearLoadedOrderDiscount()
{
    // No Change is held here, so the host's lifetime is watched directly; the next round would use
    // this object again.
    const QPointer<QObject> alive(&host().lifetime());
    // A copy, because a successful void writes a new order into the state while the loop is still
    // walking the ids.
    const QList<qint64> ids = host().state().loadedOrderAdjustmentIds;
    // Each void is a change of its own; one that fails does not stop the next.
    for (const qint64 id : ids) {
        QCoro::Task<> voiding = voidCurrentLoadedAdjustment(
            id, QStringLiteral("order_discount_removed_before_payment"));
        co_await std::move(voiding);
        if (!alive)
            co_return;
    }
}

// Takes the selected line as it is at the call; without a line, or with a discount id below 1,
// there is nothing to void and no error is shown.
QCoro::Task<> CashierLoadedOrderBenefitsState::clearLoadedOrderItemDiscount()
{
    const std::optional<TicketLine> line = host().state().selectedLine();
    if (!line || line->discountAdjustmentId < 1)
        co_return;
    QCoro::Task<> voiding = voidCurrentLoadedAdjustment(
        line->discountAdjustmentId, QStringLiteral("item_discount_removed_before_payment"));
    co_await std::move(voiding);
}

// Works like clearLoadedOrderItemDiscount(), but on the line's gift id and with a reason of its
// own.
QCoro::Task<> CashierLoadedOrderBenefitsState::clearLoadedOrderItemGift()
{
    const std::optional<TicketLine> line = host().state().selectedLine();
    if (!line || line->giftAdjustmentId < 1)
        co_return;
    QCoro::Task<> voiding = voidCurrentLoadedAdjustment(
        line->giftAdjustmentId, QStringLiteral("gift_removed_before_payment"));
    co_await std::move(voiding);
}

// Judges from the known policy whether the service is likely to want a manager, and leans towards
// yes when it cannot tell. It matters only when earlier benefits must be voided first; otherwise
// replaceBenefit() sends without a token and waits for the service to ask.
bool CashierLoadedOrderBenefitsState::mayNeedManager(const Replacement &replacement) const
{
    if (replacement.operation == CashierBenefitOperation::gift)
        return true;
    const std::optional<CashierDiscountPolicy> policy = host().discountPolicy();
    // Amounts in different currencies cannot be compared, so a policy in another currency counts
    // as no policy.
    if (!policy || policy->currency != host().state().currency)
        return true;
    // Rounding has its own permission and limit; the discount limits are not consulted for it. An
    // amount equal to the limit still passes.
    if (replacement.discountType == u"rounding")
        return !policy->canRounding || replacement.amountMinor > policy->maxRoundingAmountMinor;
    if (!policy->canDiscount || replacement.amountMinor > policy->maxDiscountAmountMinor)
        return true;
    // A percentage must keep both limits. With at most 5000 in amount and 1500 basis points (15%),
    // a discount of 3000 at 2000 basis points passes the amount test above but needs a manager
    // here.
    return replacement.discountType == u"percentage"
        && replacement.rateBasisPoints > policy->maxDiscountRateBasisPoints;
}

// Puts a new benefit in place of earlier ones: approval where it may be needed, the voids, then
// the new benefit. The steps are separate requests, so a failure in between leaves the earlier
// voids standing and the ticket shows them. True is returned only once the new benefit's order has
// been written.
QCoro::Task<bool> CashierLoadedOrderBenefitsState::replaceBenefit(
    Replacement replacement, CashierBenefitApprovalCallback approve)
{
    std::optional<Change> change = startChange();
    if (!change)
        co_return false;
    QString token;
    AskManager ask;
    if (approve) {
        // The replacement is captured by reference, which holds only because beginApproved() is
        // awaited in this same frame; the callback must not be kept for later.
        ask = [this, &replacement, approve] {
            // The service has not refused anything yet, so an empty refusal is passed and the
            // request is filled from the replacement.
            CashierBenefitApprovalRequest request = CashierBenefitApprovalRequest::fromRefusal({},
                replacement.operation, replacement.targetType, replacement.targetId,
                replacement.amountMinor, replacement.reason, host().state().currency);
            // The policy's limits are attached when they are known, so that the request can say
            // what is exceeded; a gift is not measured against them.
            const std::optional<CashierDiscountPolicy> policy = host().discountPolicy();
            if (policy && replacement.operation != CashierBenefitOperation::gift) {
                const QString kind = replacement.discountType == u"rounding"
                    ? QStringLiteral("rounding_amount")
                    : replacement.discountType == u"percentage"
                    ? QStringLiteral("discount_percentage")
                    : QStringLiteral("discount_amount");
                request.limitExceeded
                    = CashierDiscountLimitExceeded { kind, *policy, replacement.amountMinor };
            }
            return approve(request);
        };
    }
    // Asked first: once the earlier benefit is voided, a cancelled approval would leave the
    // guest with neither.
    QCoro::Task<bool> starting = beginApproved(
        change, !replacement.voids.isEmpty() && mayNeedManager(replacement), ask, token);
    // With nothing to void, a cancelled approval costs the guest nothing, so beginApproved() is
    // then told that no manager is needed and the token stays empty.
    if (!co_await std::move(starting))
        co_return false;

    std::optional<PosApiException> failure;
    try {
        for (const qint64 id : std::as_const(replacement.voids)) {
            // The voids get keys of their own and leave the pending pair alone, which belongs to
            // the new benefit.
            QCoro::Task<QJsonObject> voiding
                = change->service->voidAdjustment(change->orderId, id, replacement.voidReason,
                    createPosIdempotencyKey(
                        QStringLiteral("adjustment-void-%1-%2").arg(change->orderId).arg(id)));
            const QJsonObject voided = co_await std::move(voiding);
            if (!proceed(this, *change))
                co_return false;
            // Written after each void, so the ticket already shows what is gone if a later request
            // fails.
            write(voided);
        }
        const QString key = loadedMutationKey(replacement.keyDescription);
        const std::shared_ptr<CashierBenefitsController> service = change->service;
        const auto send = replacement.send;
        QJsonObject order;
        // A token from the early approval is sent straight away, without the handshake; if the
        // service still refuses, the error ends the change instead of asking the manager a second
        // time.
        if (!token.isEmpty()) {
            QCoro::Task<QJsonObject> sending = send(service, token, key);
            order = co_await std::move(sending);
        } else {
            // Without a token first; the manager only when the service asks.
            auto answer = std::make_shared<QJsonObject>();
            // The handshake may call this again with an approval; the key is the same each time,
            // so the calls count as one change.
            CashierBenefitSubmissionState::BenefitAction action
                = [service, send, key, answer](QString approval) {
                      return sendKeepingAnswer(send, service, approval, key, answer);
                  };
            QCoro::Task<> handshake = host().benefitSubmission().runBenefitAdjustment(
                replacement.amountMinor, replacement.targetId, replacement.targetType,
                replacement.operation, replacement.reason, approve, action);
            co_await std::move(handshake);
            // The handshake itself returns nothing, so the order is picked up from where
            // sendKeepingAnswer() left it.
            order = *answer;
        }
        if (!proceed(this, *change))
            co_return false;
        write(order);
        succeed();
        co_return true;
    } catch (const CashierBenefitApprovalCancelled &) {
        // What was voided stays voided; nothing else is said.
        if (proceed(this, *change))
            host().replaceState(host().state().copyWith({ .submitting = false }));
        co_return false;
    } catch (const PosApiException &error) {
        failure = error;
    } catch (...) {
        release(*change, true);
        co_return false;
    }
    QCoro::Task<bool> finishing = finishLoadedMutationError(*change, *failure, Expected {});
    const bool done = co_await std::move(finishing);
    co_return done;
}

// Puts one discount on the order in place of all adjustments listed for it. An amount of 0 or less
// does nothing, even for a percentage, since the amount is also what the limits and the approval
// are based on.
QCoro::Task<> CashierLoadedOrderBenefitsState::applyLoadedOrderDiscount(qint64 amountMinor,
    QString discountType, qint64 rateBasisPoints, QString reason,
    CashierBenefitApprovalCallback approve)
{
    if (amountMinor <= 0)
        co_return;
    const qint64 orderId = host().state().appendOrderId;
    const bool percentage = discountType == u"percentage";
    Replacement replacement;
    replacement.voids = host().state().loadedOrderAdjustmentIds;
    replacement.voidReason = QStringLiteral("replaced_by_order_discount");
    replacement.operation = CashierBenefitOperation::orderDiscount;
    replacement.amountMinor = amountMinor;
    replacement.discountType = discountType;
    replacement.rateBasisPoints = rateBasisPoints;
    replacement.targetId = orderId;
    replacement.targetType = QStringLiteral("order");
    replacement.reason = reason;
    // Amount and rate are both part of the description, so a corrected value gets a new key. On
    // order 31, 10% worth 500 gives "order-discount-31-percentage-500-1000", while the request
    // carries amount 0 and rate 1000.
    replacement.keyDescription = QStringLiteral("order-discount-%1-%2-%3-%4")
                                     .arg(orderId)
                                     .arg(discountType)
                                     .arg(amountMinor)
                                     .arg(rateBasisPoints);
    // A percentage sends its rate; the service works the amount out.
    PosApiClient::OrderDiscount discount { discountType, percentage ? 0 : amountMinor,
        percentage ? rateBasisPoints : 0, 0, reason, QString() };
    // Each call fills the token into a fresh copy, because the same callback can run first without
    // a token and then with one.
    replacement.send = [orderId, discount](std::shared_ptr<CashierBenefitsController> service,
                           QString token, QString key) {
        PosApiClient::OrderDiscount withToken = discount;
        withToken.approvalToken = token;
        return service->applyDiscount(orderId, withToken, key);
    };
    QCoro::Task<bool> replacing = replaceBenefit(replacement, approve);
    co_await std::move(replacing);
}

// Gives the selected line a fixed discount. It needs a line with an order item id of at least 1,
// and an amount above 0.
QCoro::Task<> CashierLoadedOrderBenefitsState::applyLoadedOrderItemDiscount(
    qint64 amountMinor, QString reason, CashierBenefitApprovalCallback approve)
{
    const std::optional<TicketLine> line = host().state().selectedLine();
    if (!line || line->orderItemId < 1 || amountMinor <= 0)
        co_return;
    const qint64 orderId = host().state().appendOrderId;
    const qint64 itemId = line->orderItemId;
    Replacement replacement;
    // The line's gift and its earlier discount both make way; an id below 1 means there is none to
    // void.
    for (const qint64 id : { line->giftAdjustmentId, line->discountAdjustmentId }) {
        if (id >= 1)
            replacement.voids.append(id);
    }
    replacement.voidReason = QStringLiteral("replaced_by_item_discount");
    replacement.operation = CashierBenefitOperation::itemDiscount;
    replacement.amountMinor = amountMinor;
    replacement.discountType = QStringLiteral("fixed");
    // For the approval the target is the order; the line is named only in the request, through the
    // discount's item id.
    replacement.targetId = orderId;
    replacement.targetType = QStringLiteral("order");
    replacement.reason = reason;
    // Order 31, item 204 and an amount of 300 give "item-discount-31-204-300".
    replacement.keyDescription
        = QStringLiteral("item-discount-%1-%2-%3").arg(orderId).arg(itemId).arg(amountMinor);
    const PosApiClient::OrderDiscount discount { QStringLiteral("fixed"), amountMinor, 0, itemId,
        reason, QString() };
    replacement.send = [orderId, discount](std::shared_ptr<CashierBenefitsController> service,
                           QString token, QString key) {
        PosApiClient::OrderDiscount withToken = discount;
        withToken.approvalToken = token;
        return service->applyDiscount(orderId, withToken, key);
    };
    QCoro::Task<bool> replacing = replaceBenefit(replacement, approve);
    co_await std::move(replacing);
}

// Gives away the selected line. A discount on it is voided first, and since mayNeedManager() says
// yes to every gift, the manager is then asked before that void. Without a discount the gift is
// first sent with no token. False also covers a missing line.
QCoro::Task<bool> CashierLoadedOrderBenefitsState::applyLoadedOrderItemGift(
    QString reason, QString reasonCode, CashierBenefitApprovalCallback approve)
{
    const std::optional<TicketLine> line = host().state().selectedLine();
    if (!line || line->orderItemId < 1)
        co_return false;
    const qint64 orderId = host().state().appendOrderId;
    const qint64 itemId = line->orderItemId;
    Replacement replacement;
    // A gift already on the line is not voided first.
    if (line->discountAdjustmentId >= 1)
        replacement.voids.append(line->discountAdjustmentId);
    replacement.voidReason = QStringLiteral("replaced_by_gift");
    replacement.operation = CashierBenefitOperation::gift;
    // The approval shows the line's own amount as the gift's value. No discount type is set, as
    // mayNeedManager() decides on gifts before it looks at one.
    replacement.amountMinor = line->amountMinor();
    replacement.targetId = itemId;
    replacement.targetType = QStringLiteral("order_item");
    replacement.reason = reason;
    // The reason is not part of the description: on order 31 and item 204 it is "gift-31-204"
    // whatever the reason, so a repeat with another reason still uses the pending key.
    replacement.keyDescription = QStringLiteral("gift-%1-%2").arg(orderId).arg(itemId);
    replacement.send
        = [orderId, itemId, reason, reasonCode](
              std::shared_ptr<CashierBenefitsController> service, QString token, QString key) {
              return service->applyItemGift(orderId, itemId, reasonCode, reason, token, key);
          };
    QCoro::Task<bool> replacing = replaceBenefit(replacement, approve);
    const bool given = co_await std::move(replacing);
    co_return given;
}

} // namespace quorvale
