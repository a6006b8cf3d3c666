#include "features/cashier/application/cashier_order_submission_state.h"

#include "core/json_readers.h"
#include "features/cashier/application/cashier_benefit_submission_state.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_discount_policy_text.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/data/cashier_continuation_repository.h"
#include "features/cashier/data/cashier_order_mapper.h"
#include "features/cashier/data/pos_display_order_label.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace quorvale {

namespace {

QJsonValue positiveOrNull(qint64 value)
{
    return value > 0 ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// What a create sends, in the form the attempt fingerprints.
QJsonObject createPayload(const CashierState &state, const QJsonArray &items)
{
    const bool dineIn = state.orderType == u"dine_in";
    const QJsonValue none(QJsonValue::Null);
    return { { "mode", "create" }, { "order_type", state.orderType },
        { "membership_id", positiveOrNull(state.memberId) },
        { "promotion_code",
            state.promotionCode.isEmpty() ? none : QJsonValue(state.promotionCode) },
        { "table_id", dineIn ? QJsonValue(state.selectedTableId) : none },
        { "table_session_id", dineIn ? positiveOrNull(state.selectedTableSessionId) : none },
        { "table_session_party_id",
            dineIn ? positiveOrNull(state.selectedTableSessionPartyId) : none },
        { "guest_count", dineIn ? QJsonValue(state.guestCount) : none },
        { "lang_code", state.langCode }, { "items", items } };
}

PosApiClient::OrderRequest createRequest(const QJsonObject &payload)
{
    const auto number = [&](const char *key) -> std::optional<qint64> {
        const QJsonValue value = payload.value(QLatin1String(key));
        return value.isNull() ? std::nullopt : std::optional<qint64>(value.toInteger());
    };
    PosApiClient::OrderRequest request;
    request.orderType = payload.value("order_type").toString();
    request.langCode = payload.value("lang_code").toString();
    request.items = payload.value("items").toArray();
    request.membershipId = number("membership_id");
    if (payload.value("promotion_code").isString())
        request.promotionCode = payload.value("promotion_code").toString();
    request.tableId = number("table_id");
    request.tableSessionId = number("table_session_id");
    request.tableSessionPartyId = number("table_session_party_id");
    request.guestCount = number("guest_count");
    return request;
}

qint64 orderIdOf(const QJsonObject &order)
{
    return json::numberIntValue(order.value(QLatin1String("id"))).value_or(0);
}

// The service refused additions because the loaded order moved on.
bool isAppendConflict(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        static const QStringList codes { QStringLiteral("ORDER_APPEND_NOT_ALLOWED"),
            QStringLiteral("ORDER_APPEND_TARGET_CHANGED"), QStringLiteral("ORDER_PRICE_LOCKED"),
            QStringLiteral("ORDER_NOT_EDITABLE") };
        // A send turned away unread (its key still in progress) says nothing of the order.
        if (error.turnedAwayUnread())
            return false;
        return error.statusCode() == 409 || codes.contains(error.code());
    } catch (...) {
        return false;
    }
}

// No answer, a server failure or an answer that could not be read: the request may have done
// its work.
bool outcomeUnknown(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        return error.statusCode() == 0 || error.statusCode() >= 500;
    } catch (...) {
        return true;
    }
}

bool turnedAwayUnread(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        return error.turnedAwayUnread();
    } catch (...) {
        return false;
    }
}

// The answer of one send of a create. `open` tells whether the order may have been made by this
// send or by an earlier one under the same key: a send without an answer opens it, an answer
// that settles the create (the order, or a refusal of it) closes it, and an answer that turned
// the send away unread leaves it as it was.
QCoro::Task<QJsonObject> sentKeepingDoubt(QCoro::Task<QJsonObject> sending, bool *open)
{
    try {
        QJsonObject answer = co_await std::move(sending);
        *open = false;
        co_return answer;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (outcomeUnknown(failure))
            *open = true;
        else if (!turnedAwayUnread(failure))
            *open = false;
        throw;
    }
}

} // namespace

void CashierOrderSubmissionState::disposeOrderSubmission()
{
    m_attempt.complete();
    m_attempt.forgetCreatedOrder();
    m_attempt.forgetUnconfirmedCreate();
    m_attempt.forgetUnconfirmedAppend();
}

std::optional<QString> CashierOrderSubmissionState::draftChangeRefusal(
    DraftChange change, const QString &lineId) const
{
    const CashierState &state = host().state();
    if (const std::optional<CashierOrderSubmissionAttempt::UnconfirmedAppend> &doubt
        = m_attempt.unconfirmedAppend();
        doubt && state.appendModeActive && state.appendOrderId == doubt->orderId)
        return posT(state.langCode, QStringLiteral("ticket.send_unconfirmed"));
    if (!state.hasDraftOnlyTicket())
        return std::nullopt;
    if (m_attempt.unconfirmedCreate())
        return posT(state.langCode, QStringLiteral("ticket.send_unconfirmed"));
    if (!draftWasSent(state.pendingLines()))
        return std::nullopt;
    const CashierOrderSubmissionAttempt::CreatedOrder &created = m_attempt.createdOrder();
    const auto sent = std::find_if(created.lines.cbegin(), created.lines.cend(),
        [&](const TicketLine &line) { return line.id == lineId; });
    const bool wentOut = sent != created.lines.cend();
    bool refused = false;
    switch (change) {
    case DraftChange::add:
        break;
    case DraftChange::lower: {
        const auto now = std::find_if(state.lines.cbegin(), state.lines.cend(),
            [&](const TicketLine &line) { return line.id == lineId; });
        refused = wentOut && now != state.lines.cend() && now->quantity - 1 < sent->quantity;
        break;
    }
    case DraftChange::remove:
        refused = wentOut;
        break;
    case DraftChange::benefit:
    case DraftChange::context:
        // Additions go to the order at their menu price and in its context: a change of price
        // or context has no way there.
        refused = true;
        break;
    }
    if (!refused)
        return std::nullopt;
    return posT(state.langCode, QStringLiteral("ticket.sent_lines_locked"),
        { { QStringLiteral("order"), created.label } });
}

bool CashierOrderSubmissionState::refuseDraftChange(DraftChange change, const QString &lineId)
{
    const std::optional<QString> refusal = draftChangeRefusal(change, lineId);
    if (refusal)
        host().replaceState(host().state().copyWith({ .submitError = *refusal }));
    return refusal.has_value();
}

bool CashierOrderSubmissionState::draftWasSent(const QList<TicketLine> &pending) const
{
    const CashierOrderSubmissionAttempt::CreatedOrder &created = m_attempt.createdOrder();
    return created.id > 0
        && std::any_of(pending.cbegin(), pending.cend(), [&](const TicketLine &l) {
               return std::any_of(created.lines.cbegin(), created.lines.cend(),
                   [&](const TicketLine &sent) { return sent.id == l.id; });
           });
}

QCoro::Task<std::optional<QJsonObject>> CashierOrderSubmissionState::createOrderForSettlement(
    CashierBenefitApprovalCallback approve)
{
    const std::shared_ptr<PosApiClient> client = host().session().client;
    const CashierState &state = host().state();
    if (!client || !state.canSubmit())
        co_return std::nullopt;
    if (state.needsTable()) {
        host().replaceState(state.copyWith({ .submitError
            = posT(state.langCode, QStringLiteral("ticket.table_required_banner")) }));
        co_return std::nullopt;
    }
    const QList<TicketLine> pending = state.pendingLines();
    for (const TicketLine &line : pending) {
        if (line.menuId < 1 || line.categoryId < 1 || line.menuItemId < 1) {
            // The same words in every language.
            host().replaceState(state.copyWith({ .submitError = QStringLiteral("「") + line.name
                    + QStringLiteral("」缺少菜单投放信息，无法提交点餐") }));
            co_return std::nullopt;
        }
    }
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    const auto current = [&] { return alive && host().sessionGeneration() == session; };
    // The service already created an order of this draft: it is shown and never created a
    // second time; what the draft gained since goes to it below as additions.
    if (draftWasSent(pending)) {
        QCoro::Task<bool> show = showCreatedOrder(true);
        const bool shown = co_await std::move(show);
        if (!shown || !current() || !host().state().canSubmit())
            co_return std::nullopt;
    }
    // Additions go to an order only for staff who may add items; else they wait on the ticket.
    if (const CashierState &now = host().state();
        now.appendModeActive && now.appendOrderId > 0 && !host().memberAndBill().mayAddItems()) {
        host().replaceState(now.copyWith({ .submitError
            = posT(now.langCode, QStringLiteral("ticket.append_permission_required")) }));
        co_return std::nullopt;
    }
    host().raiseLoadGeneration(); // an order load still waiting must not replace the ticket
    host().replaceState(
        state.copyWith({ .submitting = true, .lastOrderNo = QString(), .submitError = QString() }));
    const CashierState snapshot = host().state();
    const bool partyTicket = snapshot.selectedTableSessionPartyId > 0;

    qint64 createdId = 0;
    QString createdLabel;
    std::optional<CashierOrderSubmissionAttempt::UnconfirmedCreate> sending;
    // Whether the order may have been made by a send of this draft under its key.
    bool createOpen = m_attempt.unconfirmedCreate().has_value();
    // The same for an addition: whether the order may have taken it.
    std::optional<CashierOrderSubmissionAttempt::UnconfirmedAppend> appending;
    bool appendOpen = false;
    std::exception_ptr failure;
    try {
        if (partyTicket) {
            // The dining party must still be seated before it gets another order.
            const std::shared_ptr<CashierContinuationRepository> reads
                = host().orderContinuation().repository();
            QCoro::Task<QJsonObject> readTables
                = reads->getTables(host().session().state.restaurantId);
            const QJsonObject tables = co_await std::move(readTables);
            if (!current())
                co_return std::nullopt;
            const CashierState &now = host().state();
            if (now.selectedTableId != snapshot.selectedTableId
                || now.selectedTableSessionId != snapshot.selectedTableSessionId
                || now.selectedTableSessionPartyId != snapshot.selectedTableSessionPartyId
                || !tablePartyIsOpen(tables, snapshot.selectedTableSessionPartyId,
                    snapshot.selectedTableSessionId, snapshot.selectedTableId)) {
                host().replaceState(now.copyWith({ .submitting = false,
                    .submitError
                    = posT(now.langCode, QStringLiteral("ticket.append_context_unavailable")) }));
                co_return std::nullopt;
            }
        }

        QJsonArray items;
        for (const TicketLine &line : snapshot.pendingLines())
            items.append(posOrderLinePayload(line));

        if (snapshot.appendModeActive && snapshot.appendOrderId > 0) {
            const qint64 orderId = snapshot.appendOrderId;
            // An addition whose answers were all lost goes again as it went, under its key.
            std::optional<CashierOrderSubmissionAttempt::UnconfirmedAppend> doubt
                = m_attempt.unconfirmedAppend();
            if (doubt && doubt->orderId != orderId)
                doubt.reset();
            appendOpen = doubt.has_value();
            appending = doubt.value_or(CashierOrderSubmissionAttempt::UnconfirmedAppend { orderId,
                QJsonObject { { "mode", "append" }, { "order_id", orderId },
                    { "reason", "pos_append" }, { "items", items } },
                snapshot.pendingLines() });
            const QJsonArray sent = appending->payload.value(QStringLiteral("items")).toArray();
            CashierOrderSubmissionAttempt::Send send
                = [client, orderId, items = sent, open = &appendOpen](
                      QString key) -> QCoro::Task<QJsonObject> {
                return sentKeepingDoubt(client->addOrderItems(orderId, items, key), open);
            };
            QCoro::Task<QJsonObject> append = m_attempt.execute(appending->payload, send);
            const QJsonObject answer = co_await std::move(append);
            if (!current())
                co_return std::nullopt;
            m_attempt.forgetUnconfirmedAppend();
            m_attempt.complete();
            // The order took the lines: they are sent from this answer on, and the ticket stays
            // busy until the order is read back into it (showOrderAfterAdditions), so that no
            // later press sends them again or adds a line that read would drop.
            QList<TicketLine> lines = host().state().lines;
            for (TicketLine &line : lines) {
                line.submitted = line.submitted
                    || std::any_of(appending->lines.cbegin(), appending->lines.cend(),
                        [&line](const TicketLine &went) { return went.id == line.id; });
            }
            host().replaceState(
                host().state().copyWith({ .lines = lines, .appendModeActive = false }));
            co_return answer;
        }

        // A create whose answers were all lost goes again as it went, under its key: the
        // service answers with the order it made of it, or makes it now.
        sending = m_attempt.unconfirmedCreate().value_or(
            CashierOrderSubmissionAttempt::UnconfirmedCreate {
                createPayload(snapshot, items), snapshot.pendingLines() });
        const QJsonObject payload = sending->payload;
        const PosApiClient::OrderRequest request = createRequest(payload);
        CashierOrderSubmissionAttempt::Send send
            = [client, request, open = &createOpen](QString key) -> QCoro::Task<QJsonObject> {
            return sentKeepingDoubt(client->createOrder(request, key), open);
        };
        QCoro::Task<QJsonObject> create = m_attempt.execute(payload, send);
        QJsonObject order = co_await std::move(create);
        if (!current())
            co_return std::nullopt;
        m_attempt.forgetUnconfirmedCreate();
        createdId = orderIdOf(order);
        createdLabel = posDisplayOrderLabel(order);
        const QString key = m_attempt.idempotencyKey();
        // From now on the draft is this order, whatever fails or closes after; its key has done
        // its work, so an equal draft later is a new order.
        if (createdId > 0) {
            m_attempt.keepCreatedOrder({ createdId, createdLabel, QString(), sending->lines });
            m_attempt.complete();
        }

        if (snapshot.memberCouponId > 0 && createdId > 0) {
            const qint64 couponId = snapshot.memberCouponId;
            std::optional<QString> couponFailure;
            try {
                QCoro::Task<QJsonObject> redeem = client->redeemMemberCoupon(couponId, createdId,
                    key + QStringLiteral("-coupon-") + QString::number(couponId));
                co_await std::move(redeem);
            } catch (const PosApiException &error) {
                couponFailure
                    = posT(snapshot.langCode, QStringLiteral("member.coupon_apply_failed"),
                        { { QStringLiteral("reason"), error.message() } });
            }
            if (!current())
                co_return std::nullopt;
            if (couponFailure) {
                QCoro::Task<> end = endWithCreatedOrder(*couponFailure);
                co_await std::move(end);
                co_return std::nullopt;
            }
            QCoro::Task<QJsonObject> read = client->getOrder(createdId);
            order = co_await std::move(read);
            if (!current())
                co_return std::nullopt;
        }

        CashierBenefitSubmissionState &benefits = host().benefitSubmission();
        QCoro::Task<> gifts = benefits.applyGiftLines(client, createdId, order, key, approve);
        co_await std::move(gifts);
        if (!current())
            co_return std::nullopt;
        QCoro::Task<> discounts = benefits.applyDiscounts(client, createdId, order, key, approve);
        co_await std::move(discounts);
        if (!current())
            co_return std::nullopt;
        if (createdId > 0) {
            QCoro::Task<QJsonObject> read = client->getOrder(createdId);
            order = co_await std::move(read);
            if (!current())
                co_return std::nullopt;
        }
        m_attempt.complete();
        host().replaceState(host().state().copyWith({ .submitting = false }));
        co_return order;
    } catch (...) {
        failure = std::current_exception();
    }

    if (!current())
        co_return std::nullopt;
    if (appending) {
        // Until an answer tells whether the order took the addition, the ticket waits to send
        // it again as it went; an answer turned away for the moment tells nothing of it.
        if (appendOpen)
            m_attempt.keepUnconfirmedAppend(*appending);
        else
            m_attempt.forgetUnconfirmedAppend();
    }
    const CashierState &now = host().state();
    if (now.appendModeActive && now.appendOrderId > 0 && isAppendConflict(failure)) {
        // The pending lines stay; the order's own lines are read again.
        QCoro::Task<> refresh = host().orderContinuation().refreshAppendFactsAfterConflict();
        co_await std::move(refresh);
        if (!current())
            co_return std::nullopt;
        // Paid meanwhile (at another terminal, say), the order takes them no more at all.
        const QString why = host().state().holdsUnsentLinesOfPaidOrder()
            ? QStringLiteral("ticket.unsent_items_kept")
            : QStringLiteral("ticket.append_target_changed");
        host().replaceState(host().state().copyWith(
            { .submitting = false, .submitError = posT(host().state().langCode, why) }));
        co_return std::nullopt;
    }
    if (sending && createdId <= 0) {
        // Until an answer tells whether the order was made, the draft waits for the same send:
        // a send turned away for the moment tells nothing of the one before it.
        if (createOpen)
            m_attempt.keepUnconfirmedCreate(*sending);
        else
            m_attempt.forgetUnconfirmedCreate();
    }
    const std::optional<QString> text = failureText(failure, partyTicket);
    if (!text)
        co_return std::nullopt;
    if (createdId > 0) {
        QCoro::Task<> end = endWithCreatedOrder(*text);
        co_await std::move(end);
        co_return std::nullopt;
    }
    host().replaceState(host().state().copyWith({ .submitting = false, .submitError = *text }));
    co_return std::nullopt;
}

std::optional<QString> CashierOrderSubmissionState::failureText(
    std::exception_ptr failure, bool partyTicket)
{
    const QString langCode = host().state().langCode;
    try {
        std::rethrow_exception(failure);
    } catch (const CashierBenefitApprovalCancelled &) {
        return posApiErrorText(langCode, QStringLiteral("APPROVAL_TOKEN_REQUIRED"), QString());
    } catch (const PosApiException &error) {
        if (error.statusCode() == 401) {
            host().replaceState(host().state().copyWith({ .submitting = false }));
            host().handleUnauthorized();
            return std::nullopt;
        }
        return cashierDiscountPolicyErrorText(langCode, error);
    } catch (...) {
    }
    return posT(langCode,
        partyTicket ? QStringLiteral("ticket.new_same_table_online")
                    : QStringLiteral("error.network"));
}

QCoro::Task<> CashierOrderSubmissionState::endWithCreatedOrder(QString failure)
{
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    CashierOrderSubmissionAttempt::CreatedOrder created = m_attempt.createdOrder();
    created.failure = failure;
    m_attempt.keepCreatedOrder(created);
    QCoro::Task<bool> show = showCreatedOrder(true);
    co_await std::move(show);
    if (!alive || host().sessionGeneration() != session)
        co_return;
    host().replaceState(host().state().copyWith({ .submitting = false, .submitError = failure }));
}

QCoro::Task<bool> CashierOrderSubmissionState::showCreatedOrder(bool busy)
{
    const CashierOrderSubmissionAttempt::CreatedOrder created = m_attempt.createdOrder();
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    if (busy) {
        host().replaceState(host().state().copyWith(
            { .submitting = true, .lastOrderNo = QString(), .submitError = QString() }));
    }
    QCoro::Task<> load
        = host().memberAndBill().loadOrderMadeOfDraft(created.id, created.label, created.lines);
    co_await std::move(load);
    if (!alive || host().sessionGeneration() != session)
        co_return false;
    // Out of reach, the draft waits with its order remembered; shown, the order tells why the
    // submission that created it ended, unless its additions have more pressing news.
    const bool shown = host().state().appendOrderId == created.id;
    CashierStatePatch done;
    if (busy)
        done.submitting = false;
    if (shown && !created.failure.isEmpty() && host().state().submitError.isEmpty())
        done.submitError = created.failure;
    host().replaceState(host().state().copyWith(done));
    co_return shown;
}

QCoro::Task<> CashierOrderSubmissionState::showOrderMadeOfDraft(qint64 orderId)
{
    // The ticket let the draft go, or a submission of it is already under way.
    if (orderId <= 0 || m_attempt.createdOrder().id != orderId || host().state().submitting)
        co_return;
    QCoro::Task<bool> show = showCreatedOrder(false);
    co_await std::move(show);
}

QList<QString> CashierOrderSubmissionState::pendingLineIds() const
{
    QList<QString> ids;
    for (const TicketLine &line : host().state().pendingLines())
        ids.append(line.id);
    return ids;
}

QCoro::Task<bool> CashierOrderSubmissionState::showOrderAfterAdditions(
    QString label, QList<QString> sent)
{
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    QSet<qint64> shownBefore;
    for (const TicketLine &line : host().state().submittedLines())
        shownBefore.insert(line.orderItemId);
    QCoro::Task<> load
        = host().memberAndBill().loadOrderIntoTicket(host().state().appendOrderId, label);
    co_await std::move(load);
    if (!alive || host().sessionGeneration() != session)
        co_return false;
    // Read, the ticket shows the order's own lines; unread, the additions stay on it as they
    // were marked when the order took them: sent, never to go a second time.
    const CashierState &now = host().state();
    const bool unread = std::any_of(now.lines.cbegin(), now.lines.cend(),
        [&sent](const TicketLine &line) { return sent.contains(line.id); });
    CashierStatePatch done;
    done.submitting = false;
    if (!unread) {
        // Read back, the order lists the dishes just sent where it keeps them: the last of them
        // is selected, so that the ticket shows it rather than the order's first line.
        for (auto line = now.lines.crbegin(); line != now.lines.crend(); ++line) {
            if (line->submitted && line->orderItemId > 0
                && !shownBefore.contains(line->orderItemId)) {
                done.selectedLineId = line->id;
                break;
            }
        }
    }
    host().replaceState(now.copyWith(done));
    co_return !unread;
}

QCoro::Task<> CashierOrderSubmissionState::submitOrder(CashierBenefitApprovalCallback approve)
{
    if (host().session().state.phase == PosSessionPhase::demo) {
        const qint64 number = host().now().toMSecsSinceEpoch() % 100000;
        host().memberAndBill().clearTicketAfterSettlement(
            QStringLiteral("DEMO-") + QString::number(number));
        co_return;
    }
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    const auto current = [&] { return alive && host().sessionGeneration() == session; };

    const QList<QString> sending = pendingLineIds();
    QCoro::Task<std::optional<QJsonObject>> submit = createOrderForSettlement(approve);
    const std::optional<QJsonObject> answer = co_await std::move(submit);
    if (!answer || !current())
        co_return;
    // Additions went to the order the ticket shows (a draft sent earlier shows its order by now).
    const CashierState &state = host().state();
    if (state.hasLoadedOrder()) {
        const QString label = posDisplayOrderLabel(*answer, state.appendOrderLabel);
        QCoro::Task<bool> show = showOrderAfterAdditions(label, sending);
        const bool read = co_await std::move(show);
        if (!current())
            co_return;
        // A failed read keeps its message.
        CashierStatePatch done { .lastOrderNo = label };
        if (read)
            done.submitError = QString();
        host().replaceState(host().state().copyWith(done));
    } else {
        host().memberAndBill().clearTicketAfterSettlement(posDisplayOrderLabel(*answer));
    }
    // Sold-out marks and availability change with every order.
    QCoro::Task<> catalog = host().catalogRefresh().loadCatalog();
    co_await std::move(catalog);
}

QCoro::Task<std::optional<SubmittedOrderReference>>
CashierOrderSubmissionState::createOrderReferenceForSettlement(
    CashierBenefitApprovalCallback approve)
{
    const QPointer<QObject> alive(&host().lifetime());
    const quint64 session = host().sessionGeneration();
    const bool sentBefore = draftWasSent(host().state().pendingLines());
    const qint64 sentOrderId = m_attempt.createdOrder().id;
    const QList<QString> sending = pendingLineIds();
    QCoro::Task<std::optional<QJsonObject>> submit = createOrderForSettlement(approve);
    const std::optional<QJsonObject> order = co_await std::move(submit);
    if (!alive)
        co_return std::nullopt;
    if (!order) {
        // A draft sent earlier with nothing added: the order it became, now in the ticket.
        const CashierState &state = host().state();
        if (sentBefore && state.appendOrderId == sentOrderId && !state.hasPendingLines())
            co_return SubmittedOrderReference { sentOrderId };
        co_return std::nullopt;
    }
    // Additions went to the order the ticket shows, which shows them sent from now on, as after
    // a Submit; a new order names itself.
    if (const CashierState &state = host().state(); state.hasLoadedOrder()) {
        const qint64 id = state.appendOrderId;
        QCoro::Task<bool> show = showOrderAfterAdditions(
            posDisplayOrderLabel(*order, state.appendOrderLabel), sending);
        co_await std::move(show);
        if (!alive || host().sessionGeneration() != session)
            co_return std::nullopt;
        co_return SubmittedOrderReference { id };
    }
    if (const qint64 id = orderIdOf(*order); id > 0)
        co_return SubmittedOrderReference { id };
    // The same words in every language.
    host().replaceState(host().state().copyWith(
        { .submitError = QStringLiteral("订单创建成功但响应缺少订单编号") }));
    co_return std::nullopt;
}

} // namespace quorvale
