/*
 * Drives one card of the realtime notice list. The free functions at the top derive the look,
 * action row, texts and chips from a notice, the time and the language. RealtimeNoticeCardState
 * binds to the controllers once its view has an engine with a scope, and rebuild then copies its
 * notice out of the realtime state after each change. Actions that wait for an answer run as
 * coroutines on their own copy of the notice, because the card can be gone before the answer
 * comes; decideAndReport and printAndReport turn answers into messages. After a suspension,
 * guarded pointers must be checked again before use.
 */
#include "features/shell/presentation/realtime_notice_card.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/rejected_order_refund.h"
#include "features/orders/data/orders_repository.h"
#include "quorvale_core/currency_metadata.h"
#include "features/manual_transfer/presentation/manual_transfer_review_dialog.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/domain/pos_realtime_events.h"
#include "features/shell/presentation/item_batch_review_dialog.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/printing/status/order_confirmation_print_status.h"
#include "shared/time/pos_time_formatter.h"

#include <QJsonObject>

namespace quorvale {

// The cards take the current time from this provider, so waiting times are computed from whatever
// clock the scope holds.
const Provider<NoticeCardClock> noticeCardClockProvider{
    {"noticeCardClockProvider"}, [](Scope &) { return std::make_unique<NoticeCardClock>(); }};

namespace {

// Takes UTF-8 literals, as the Spanish and Chinese texts hold characters outside ASCII that need
// decoding.
QString adhoc(const QString &lang, const char *en, const char *es, const char *zh)
{
    return posAdhocTextForLang(lang, QString::fromUtf8(en), QString::fromUtf8(es),
                               QString::fromUtf8(zh));
}

// The texts of one decision's outcome.
struct OutcomeTexts {
    // Each array is ordered English, Spanish, Chinese, the order in which pick reads it. The
    // refused texts end in a separator because the reason is appended to them.
    const char *done[3];
    const char *refused[3];
    const char *failed[3];
};

// These tables live as long as the program, which matters because decideAndReport keeps a
// reference to one across its suspension.
const OutcomeTexts acceptTexts{
    {"Order accepted and sent to preparation", "Pedido aceptado y enviado a preparación",
     "已接单，订单已进入制作流程"},
    {"Could not accept: ", "No se pudo aceptar: ", "接单失败："},
    {"Could not accept. Check the network and try again.",
     "No se pudo aceptar. Revisa la red e inténtalo de nuevo.", "接单失败，请检查网络后重试"}};
const OutcomeTexts rejectTexts{
    {"Order rejected", "Pedido rechazado", "已拒单，订单已更新"},
    {"Could not reject: ", "No se pudo rechazar: ", "拒单失败："},
    {"Could not reject. Check the network and try again.",
     "No se pudo rechazar. Revisa la red e inténtalo de nuevo.", "拒单失败，请检查网络后重试"}};
const OutcomeTexts resolveTexts{
    {"Service call marked as resolved", "Llamada marcada como resuelta", "服务呼叫已标记为解决"},
    {"Could not resolve: ", "No se pudo resolver: ", "解决失败："},
    {"Could not resolve. Check the network and try again.",
     "No se pudo resolver. Revisa la red e inténtalo de nuevo.", "解决失败，请检查网络后重试"}};

// The parameter is a reference to an array of exactly three, so a table entry of another length
// does not compile.
QString pick(const QString &lang, const char *const (&texts)[3])
{
    return adhoc(lang, texts[0], texts[1], texts[2]);
}

QString printStateName(OrderConfirmationPrintState state)
{
    // There is no default case, so a compiler can warn when a new state is not handled;
    // notRequested leaves the switch and takes the name below it.
    switch (state) {
    case OrderConfirmationPrintState::pending:
        return QStringLiteral("pending");
    case OrderConfirmationPrintState::printed:
        return QStringLiteral("printed");
    case OrderConfirmationPrintState::attentionRequired:
        return QStringLiteral("attention_required");
    case OrderConfirmationPrintState::notRequested:
        break;
    }
    return QStringLiteral("not_requested");
}

} // namespace

// The first match wins, so the pending decisions are tested before the event types. An
// "order.items_added" notice that needs a decision gets the cart icon in amber; one that needs
// none falls through to the same icon in blue.
NoticeKindLook noticeKindLook(const PosRealtimeNotice &notice)
{
    if (notice.requiresPaymentBeforeAcceptance())
        return {QStringLiteral("payments"), QColor(0xF7, 0x90, 0x09)};
    if (notice.requiresOrderAcceptance())
        return {QStringLiteral("assignment_turned_in"), QColor(0xD9, 0x2D, 0x20)};
    if (notice.requiresItemBatchDecision())
        return {QStringLiteral("add_shopping_cart"), QColor(0xF7, 0x90, 0x09)};
    const QString &type = notice.eventType;
    if (type == QLatin1String("payment.manual_transfer.proof_submitted"))
        return {QStringLiteral("account_balance_wallet"), QColor(0xB5, 0x6A, 0x00)};
    if (type == QLatin1String("order.created"))
        return {QStringLiteral("receipt"), QColor(0x5E, 0x7C, 0xE2)};
    if (type == QLatin1String("order.items_added"))
        return {QStringLiteral("add_shopping_cart"), QColor(0x5E, 0x7C, 0xE2)};
    if (type == QLatin1String("waiter_call.created"))
        return {QStringLiteral("room_service"), QColor(0xFF, 0x8A, 0x00)};
    if (type == QLatin1String("print.task.created"))
        return {QStringLiteral("print"), QColor(0x18, 0xA0, 0x58)};
    return {QStringLiteral("notifications_active"), QColor(0x5E, 0x7C, 0xE2)};
}

// Picks the one row of buttons the card offers. The first match wins, and a notice that asks for
// none of the listed decisions can only be acknowledged.
NoticeActionRow noticeActionRow(const PosRealtimeNotice &notice)
{
    if (notice.requiresOrderAcceptance())
        return NoticeActionRow::order;
    if (notice.requiresItemBatchDecision())
        return NoticeActionRow::itemBatch;
    if (notice.requiresPaymentBeforeAcceptance())
        return NoticeActionRow::payment;
    if (notice.requiresManualTransferReview())
        return NoticeActionRow::transfer;
    if (notice.eventType == QLatin1String("waiter_call.created"))
        return NoticeActionRow::waiterCall;
    return NoticeActionRow::acknowledge;
}

int noticeWaitMinutes(const QDateTime &createdAt, const QDateTime &now)
{
    // An invalid time on either side counts as no wait at all, so the chip then reads as just
    // submitted.
    if (!createdAt.isValid() || !now.isValid())
        return 0;
    const qint64 seconds = createdAt.secsTo(now);
    // Whole minutes, rounded down: 59 seconds give 0 and 125 seconds give 2. A creation time ahead
    // of this terminal's clock gives 0 instead of a negative wait.
    return seconds <= 0 ? 0 : int(seconds / 60);
}

// Must stay in step with the conditions under which noticeChips adds its waiting chip: rebuild
// runs the minute timer by this answer, and if the two differ, the shown minutes stand still or
// the timer ticks for nothing.
bool noticeHasWaitChip(const PosRealtimeNotice &notice)
{
    return (!notice.tableName.isEmpty() || !notice.orderLabel.isEmpty())
        && (notice.requiresOrderAcceptance() || notice.requiresPaymentBeforeAcceptance());
}

NoticeTexts noticeTexts(const PosRealtimeNotice &notice, const QString &langCode)
{
    const NoticeTexts given{notice.title, notice.message};
    // Without a payload there is nothing to rebuild from, so any given text is used as it stands,
    // whatever the language.
    if (notice.payload.isEmpty() && !(given.title.isEmpty() && given.message.isEmpty()))
        return given;
    // With a payload the texts are made again from the event, so they follow the language now in
    // use and not the one in which the notice was first worded.
    PosRealtimeEnvelope event;
    event.eventId = notice.eventId;
    event.eventType = notice.eventType;
    event.payload = notice.payload;
    event.createdAt = notice.createdAt;
    if (const auto rebuilt = PosRealtimeEvents::noticeFromEvent(event, langCode, notice.createdAt))
        return {rebuilt->title, rebuilt->message};
    // The event type may yield no notice; the stored texts are then better than none, though both
    // may be empty.
    return given;
}

// Only an order waiting for acceptance shows its print status, and only when a table or an order
// label identifies it.
bool noticeShowsPrintStatus(const PosRealtimeNotice &notice)
{
    return (!notice.tableName.isEmpty() || !notice.orderLabel.isEmpty())
        && notice.requiresOrderAcceptance();
}

QList<NoticeChip> noticeChips(const PosRealtimeNotice &notice, const QDateTime &now,
                              const QString &langCode)
{
    QList<NoticeChip> chips;
    // Without a table or an order label the card gets no chips, not even an amount or a waiting
    // time.
    if (notice.tableName.isEmpty() && notice.orderLabel.isEmpty())
        return chips;
    if (!notice.tableName.isEmpty())
        chips.append({notice.tableName, false});
    if (!notice.orderLabel.isEmpty())
        chips.append({notice.orderLabel, false});
    if (notice.requiresManualTransferReview()) {
        // Only a positive amount is shown, and as the urgent chip, since it is the figure to
        // compare with the transfer.
        if (notice.totalMinor > 0)
            chips.append({formatMoneyMinor(notice.totalMinor, notice.currency), true});
        if (!notice.transferReference.isEmpty())
            chips.append({notice.transferReference, false});
    }
    if (notice.requiresItemBatchDecision()) {
        // Sequences count from 1 here; zero or less means that there is no number to show.
        if (notice.batchSequence > 0) {
            const QString sequence = QString::number(notice.batchSequence);
            chips.append({posAdhocTextForLang(langCode, QStringLiteral("Addition ") + sequence,
                                              QStringLiteral("Adición ") + sequence,
                                              QStringLiteral("第 ") + sequence
                                                  + QStringLiteral(" 次加菜")),
                          false});
        }
        if (notice.itemCount > 0)
            chips.append({QString::number(notice.itemCount)
                              + adhoc(langCode, " items", " artículos", " 项"),
                          false});
        // Tested against zero and not for being positive, so a negative batch total is shown as
        // well.
        if (notice.batchTotalMinor != 0)
            chips.append({formatMoneyMinor(notice.batchTotalMinor, notice.currency), false});
    }
    if (notice.requiresOrderAcceptance() || notice.requiresPaymentBeforeAcceptance()) {
        // Computed for both kinds of notice: the payment text does not name the minutes, but its
        // urgency below depends on them.
        const int minutes = noticeWaitMinutes(notice.createdAt, now);
        QString text;
        if (notice.requiresPaymentBeforeAcceptance()) {
            text = posT(langCode, QStringLiteral("payment_gate.awaiting_payment"));
        } else if (minutes < 1) {
            // Under a full minute there is no number worth showing, so "Waiting 0 min" does not
            // appear.
            text = adhoc(langCode, "Just submitted", "Recién enviado", "刚刚提交");
        } else {
            // Created at 12:00:00 and seen at 12:07:40, the wait is 460 seconds, so count is 7 and
            // the English text is "Waiting 7 min".
            const QString count = QString::number(minutes);
            text = posAdhocTextForLang(langCode, QStringLiteral("Waiting %1 min").arg(count),
                                       QStringLiteral("Esperando %1 min").arg(count),
                                       QStringLiteral("已等待 %1 分钟").arg(count));
        }
        // The limit itself is already urgent, as the comparison includes it.
        chips.append({text, minutes >= noticeUrgentWaitMinutes});
    }
    return chips;
}

RealtimeNoticeCardState::RealtimeNoticeCardState(QObject *parent) : QObject(parent)
{
    // Only set up here; rebuild starts and stops the timer, so a card without a waiting chip
    // causes no wake-ups.
    m_minuteTimer.setInterval(std::chrono::minutes(1));
    connect(&m_minuteTimer, &QTimer::timeout, this, &RealtimeNoticeCardState::rebuild);
}

void RealtimeNoticeCardState::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
    // The engine is reached through the view, so this is the point where the card can first bind
    // to the controllers.
    attach();
}

void RealtimeNoticeCardState::setEventId(qint64 eventId)
{
    if (m_eventId == eventId)
        return;
    m_eventId = eventId;
    emit eventIdChanged();
    // Does nothing while the card is not yet bound; attach rebuilds at its end, so the view and
    // the event id may be set in either order.
    rebuild();
}

void RealtimeNoticeCardState::attach()
{
    QQmlEngine *engine = m_view ? qmlEngine(m_view) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    // Binding happens once. Without the test on m_scope, a second view would connect the signals
    // again and rebuild would run twice for each change.
    if (m_scope || !scope)
        return;
    m_scope = scope;
    m_realtime = &scope->read(posRealtimeControllerProvider);
    m_session = &scope->read(posSessionControllerProvider);
    m_cashier = &scope->read(cashierControllerProvider);
    m_clock = &scope->read(noticeCardClockProvider);
    connect(m_realtime, &PosRealtimeController::stateChanged, this,
            &RealtimeNoticeCardState::rebuild);
    connect(m_session, &PosSessionController::stateChanged, this,
            &RealtimeNoticeCardState::rebuild);
    connect(m_cashier, &CashierController::stateChanged, this, &RealtimeNoticeCardState::rebuild);
    rebuild();
}

// Derives all the card shows from the current states in one pass. The getters only read the stored
// results, so whatever changes an input has to end up here.
void RealtimeNoticeCardState::rebuild()
{
    if (!m_realtime || !m_session || !m_cashier || !m_clock)
        return;
    const PosRealtimeState &state = m_realtime->state();
    // Cleared before the search, so a notice that has left the list is seen as gone. The match is
    // copied, as the list may change while the card still shows it.
    m_present = false;
    for (const PosRealtimeNotice &notice : state.notices) {
        if (notice.eventId == m_eventId) {
            m_notice = notice;
            m_present = true;
            break;
        }
    }
    // Resetting the notice keeps the getters and the lines below from showing values of the one
    // that left.
    if (!m_present)
        m_notice = PosRealtimeNotice();
    m_langCode = m_cashier->langCode();
    m_texts = m_present ? noticeTexts(m_notice, m_langCode) : NoticeTexts();
    m_look = noticeKindLook(m_notice);
    // Asked by order and not by notice, so two cards for the same order are both busy while either
    // one is being decided.
    m_processing = state.isOrderProcessing(m_notice.orderId);
    m_chips = noticeChips(m_notice, m_clock->now(), m_langCode);
    const PosSessionState &session = m_session->state();
    // The time is shown by the session's zone and formats, which is why a session change also
    // leads to a rebuild.
    PosDateTimePreferences preferences;
    preferences.timezone = session.timezone;
    preferences.effectiveDateFormat = session.effectiveDateFormat;
    preferences.effectiveTimeFormat = session.effectiveTimeFormat;
    m_clockText = PosTimeFormatter::clock(m_notice.createdAt, preferences);
    // Only a waiting chip changes with the time alone.
    if (m_present && noticeHasWaitChip(m_notice)) {
        // Starting a running timer would restart its minute, and frequent state changes could then
        // keep it from ever firing.
        if (!m_minuteTimer.isActive())
            m_minuteTimer.start();
    } else {
        m_minuteTimer.stop();
    }
    // One signal after all the fields are set, so a reader woken by it does not see a mix of old
    // and new values.
    emit changed();
}

// Plain maps with the keys "text" and "urgent", because QML cannot read the fields of a bare C++
// struct.
QVariantList RealtimeNoticeCardState::chips() const
{
    QVariantList list;
    for (const NoticeChip &chip : m_chips)
        list.append(QVariantMap{{QStringLiteral("text"), chip.text},
                                {QStringLiteral("urgent"), chip.urgent}});
    return list;
}

QJsonValue RealtimeNoticeCardState::printStatus() const
{
    const OrderConfirmationPrintSummary &summary = m_notice.orderConfirmationPrint;
    QJsonObject object{{QStringLiteral("state"), printStateName(summary.state)},
                       {QStringLiteral("attention_code"), summary.attentionCode}};
    // The key is left out when nothing has been printed, so readers must expect it to be missing.
    // The time is given in UTC, with milliseconds.
    if (summary.lastPrintedAt)
        object.insert(QStringLiteral("last_printed_at"),
                      summary.lastPrintedAt->toUTC().toString(Qt::ISODateWithMs));
    return object;
}

QString RealtimeNoticeCardState::printLabel() const
{
    return orderConfirmationPrintActionText(m_langCode, m_notice.orderConfirmationPrint);
}

// Looks up a button text by key. An unknown key gives an empty string and no warning, so a
// misspelt one shows as a blank button.
QString RealtimeNoticeCardState::text(const QString &which) const
{
    if (which == QLatin1String("later"))
        return adhoc(m_langCode, "Later", "Más tarde", "稍后处理");
    if (which == QLatin1String("gotIt"))
        return adhoc(m_langCode, "Got it", "Entendido", "知道了");
    if (which == QLatin1String("resolve"))
        return adhoc(m_langCode, "Resolve", "Resolver", "解决");
    if (which == QLatin1String("accept"))
        return adhoc(m_langCode, "Accept", "Aceptar", "接单");
    if (which == QLatin1String("reject"))
        return adhoc(m_langCode, "Reject", "Rechazar", "拒单");
    if (which == QLatin1String("review"))
        return adhoc(m_langCode, "View and review", "Ver y revisar", "查看并审核");
    if (which == QLatin1String("reviewAddition"))
        return itemBatchReviewText(m_langCode, QStringLiteral("cardButton"));
    return {};
}

QVariantMap RealtimeNoticeCardState::texts() const
{
    QVariantMap all;
    // Each name must have a branch in text(); one added only here would end up in the map with an
    // empty value.
    for (const char *name : {"later", "gotIt", "resolve", "accept", "reject", "review",
                             "reviewAddition"}) {
        const QString key = QLatin1String(name);
        all.insert(key, text(key));
    }
    return all;
}

void RealtimeNoticeCardState::later()
{
    // A persistent notice is snoozed because it still needs handling; the others can be dismissed
    // for good.
    if (!m_realtime || !m_present)
        return;
    if (m_notice.persistent)
        m_realtime->snoozeNotice(m_notice.eventId);
    else
        m_realtime->dismissNotice(m_notice.eventId);
}

void RealtimeNoticeCardState::spawn(QCoro::Task<> flow)
{
    if (m_view && m_view->window())
        m_window = m_view->window();
    // Nobody awaits the flow, so an exception that escapes it would go unnoticed without this log
    // entry.
    posSpawn(std::move(flow),
        [](std::exception_ptr) { qCWarning(lcPosShell, "A notice action ended unexpectedly"); });
}

void RealtimeNoticeCardState::showMessage(const QString &text)
{
    // A decision that resolves the notice takes its card off the list before the outcome is
    // reported; the card still exists then, so the message goes to the window it was shown in.
    if (m_view && m_view->window())
        m_window = m_view->window();
    // Without a window or a text there is nothing to show, and the call ends quietly.
    if (m_window && !text.isEmpty())
        showPosSnackBar(m_window->contentItem(), text, QStringLiteral("realtime-notice-message"));
}

void RealtimeNoticeCardState::accept()
{
    // The flow takes the notice by value, as rebuild may replace m_notice while the flow is
    // suspended. The test on m_processing keeps a second tap from deciding an order that is
    // already being worked on.
    if (m_present && !m_processing)
        spawn(acceptFlow(m_notice));
}

void RealtimeNoticeCardState::reject()
{
    if (m_present && !m_processing)
        spawn(rejectFlow(m_notice));
}

void RealtimeNoticeCardState::printOrderConfirmation()
{
    if (m_present && canPrint())
        spawn(orderPrintFlow(m_notice));
}

void RealtimeNoticeCardState::resolveWaiterCall()
{
    if (m_present)
        spawn(waiterCallFlow(m_notice));
}

void RealtimeNoticeCardState::cancelUnpaid()
{
    if (m_present && !m_processing)
        spawn(cancelUnpaidFlow(m_notice));
}

void RealtimeNoticeCardState::printPaymentConfirmation()
{
    if (m_present && !m_processing)
        spawn(paymentPrintFlow(m_notice));
}

void RealtimeNoticeCardState::collect()
{
    // Opens the dialog directly instead of through spawn, so the view has to be checked here.
    if (m_present && !m_processing && m_view)
        showRealSettlementDialog(m_view, m_notice.orderId);
}

void RealtimeNoticeCardState::openTransferReview()
{
    if (m_present)
        spawn(transferReviewFlow(m_notice));
}

void RealtimeNoticeCardState::showItemBatchReview()
{
    // The notice may have changed since the button was drawn, so the need for a decision is tested
    // again at the moment of the tap.
    if (m_present && !m_processing && m_notice.requiresItemBatchDecision())
        spawn(showItemBatchReviewDialog(m_view, m_notice));
}

// Runs one decision of the controller and reports its outcome. A decision that resolves its
// notice takes the card off the list, and the card may be gone before the answer comes: the
// outcome then still goes to the window the card was shown in.
namespace {

// Returns true only when the decision went through; rejectFlow uses this to know whether a refund
// has to be considered. Exceptions are turned into messages here and do not reach the caller.
template<typename Decide>
QCoro::Task<bool> decideAndReport(QPointer<RealtimeNoticeCardState> card, Decide decide,
                                  const OutcomeTexts &texts, std::function<void(QString)> show)
{
    // Both are read before the wait, because card may be null after it.
    const QString lang = card->langCode();
    const QPointer<QQuickWindow> window = card->shownWindow();
    QString message;
    bool done = false;
    try {
        auto deciding = decide();
        co_await std::move(deciding);
        message = pick(lang, texts.done);
        done = true;
    } catch (const RealtimeActionFailure &failure) {
        // The service answered and refused, so its reason follows the prefix, as in "Could not
        // accept: " and then the error text. Any other exception below is reported as a network
        // problem.
        message = pick(lang, texts.refused) + posApiErrorText(lang, failure.code(), failure.message());
    } catch (...) {
        message = pick(lang, texts.failed);
    }
    // show reaches the card through a pointer it does not check, so it may be called only while
    // the card exists; otherwise the message goes straight to the window.
    if (card)
        show(message);
    else if (window && !message.isEmpty())
        showPosSnackBar(window->contentItem(), message, QStringLiteral("realtime-notice-message"));
    co_return done;
}

// Queues a confirmation print and says whether it was queued now or already waiting. A failure
// that is not the service's answer says nothing: the print controls show the printer's state.
template<typename Print>
QCoro::Task<> printAndReport(QPointer<RealtimeNoticeCardState> card, Print print,
                             std::function<void(QString)> show)
{
    const QString lang = card->langCode();
    QString message;
    try {
        auto printing = print();
        const int queued = co_await std::move(printing);
        // The answer is a number of queued prints: 0 means that one was already waiting, 1 or more
        // that this request queued it.
        message = posT(lang, queued < 1 ? QStringLiteral("payment_gate.print_already_queued")
                                        : QStringLiteral("payment_gate.print_queued"));
    } catch (const RealtimeActionFailure &failure) {
        message = posApiErrorText(lang, failure.code(), failure.message());
    } catch (...) {
        co_return;
    }
    // If the card is gone, the message is dropped, unlike the outcome of a decision: a print
    // changes nothing about the order.
    if (card)
        show(message);
}

} // namespace

QCoro::Task<> RealtimeNoticeCardState::acceptFlow(PosRealtimeNotice notice)
{
    QPointer<RealtimeNoticeCardState> self(this);
    QPointer<PosRealtimeController> realtime = m_realtime;
    if (!realtime)
        co_return;
    // The lambda owns copies of the pointer and the notice and is kept by decideAndReport until
    // the decision ends, so it does not depend on the card.
    auto decide = [realtime, notice] { return realtime->acceptOrderNotice(notice); };
    std::function<void(QString)> show = [self](QString text) { self->showMessage(text); };
    auto reporting = decideAndReport(self, decide, acceptTexts, show);
    co_await std::move(reporting);
}

// Goes through three waits: the confirmation, the rejection itself, and the look-up of money still
// held for the order. The refund offer follows only when the rejection succeeded and that amount
// is positive.
QCoro::Task<> RealtimeNoticeCardState::rejectFlow(PosRealtimeNotice notice)
{
    QPointer<RealtimeNoticeCardState> self(this);
    QPointer<PosRealtimeController> realtime = m_realtime;
    const QString lang = m_langCode;
    auto asking = showPosConfirmDialog(
        m_view, adhoc(lang, "Reject this order?", "¿Rechazar este pedido?", "确认拒单？"),
        adhoc(lang, "New order notice", "Aviso de pedido", "新订单提醒"),
        adhoc(lang,
              "The customer will see that the order was rejected. Paid orders will enter the "
              "refund flow.",
              "El cliente verá que el pedido fue rechazado. Los pedidos pagados entrarán en el "
              "flujo de reembolso.",
              "拒单后顾客会看到订单被拒绝。如订单已付款，系统会进入退款处理流程。"),
        QStringLiteral("block"), adhoc(lang, "Reject order", "Rechazar pedido", "确认拒单"),
        adhoc(lang, "Cancel", "Cancelar", "取消"), QStringLiteral("block"), true);
    const bool confirmed = co_await std::move(asking);
    // The dialog may stay open for a long time, and both the card and the controller can be
    // destroyed meanwhile. The lines below read members, so self has to be tested first.
    if (!confirmed || !self || !realtime)
        co_return;
    // The notice leaves once the order is decided: what follows opens over the window.
    const QPointer<QQuickWindow> window = shownWindow();
    // Taken from the card while it is known to exist; after the next wait the flow uses only its
    // locals.
    const QPointer<Scope> scope = m_scope;
    auto decide = [realtime, notice] { return realtime->rejectOrderNotice(notice); };
    std::function<void(QString)> show = [self](QString text) { self->showMessage(text); };
    auto reporting = decideAndReport(self, decide, rejectTexts, show);
    const bool rejected = co_await std::move(reporting);
    // A refused or failed rejection has already been reported, and the order still stands, so
    // there is nothing to refund.
    if (!rejected || !scope || !window)
        co_return;
    // A guest who paid for the order must have the money back: staff are told and may refund it
    // at once.
    QCoro::Task<qint64> reading =
        moneyKeptByOrder(scope->read(ordersRepositoryProvider), notice.orderId, QJsonObject());
    const qint64 kept = co_await std::move(reading);
    // Zero or less means that no money is held, and the flow ends without bothering the staff.
    // Scope and window are tested again because another wait has passed.
    if (kept <= 0 || !scope || !window)
        co_return;
    // The currency comes from the cashier's state and is normalized before it is passed on with
    // the minor-unit amount.
    const QString currency =
        normalizeCurrencyCode(scope->read(cashierControllerProvider).state().currency);
    QCoro::Task<bool> offering = offerRefundOfRejectedOrder(
        window->contentItem(), notice.orderId, kept, currency, lang,
        adhoc(lang, "New order notice", "Aviso de pedido", "新订单提醒"));
    co_await std::move(offering);
}

QCoro::Task<> RealtimeNoticeCardState::waiterCallFlow(PosRealtimeNotice notice)
{
    QPointer<RealtimeNoticeCardState> self(this);
    QPointer<PosRealtimeController> realtime = m_realtime;
    if (!realtime)
        co_return;
    auto decide = [realtime, notice] { return realtime->resolveWaiterCallNotice(notice); };
    std::function<void(QString)> show = [self](QString text) { self->showMessage(text); };
    auto reporting = decideAndReport(self, decide, resolveTexts, show);
    co_await std::move(reporting);
}

QCoro::Task<> RealtimeNoticeCardState::orderPrintFlow(PosRealtimeNotice notice)
{
    QPointer<RealtimeNoticeCardState> self(this);
    QPointer<PosRealtimeController> realtime = m_realtime;
    // Asks the staff first when an earlier print may or may not have come out, since printing
    // again could give a second copy. A refusal ends the flow without a message.
    auto asking = confirmOrderConfirmationPrintIfUncertain(m_view, notice.orderConfirmationPrint);
    const bool go = co_await std::move(asking);
    if (!go || !self || !realtime)
        co_return;
    auto print = [realtime, notice] { return realtime->printOrderConfirmationNotice(notice); };
    std::function<void(QString)> show = [self](QString text) { self->showMessage(text); };
    auto reporting = printAndReport(self, print, show);
    co_await std::move(reporting);
}

QCoro::Task<> RealtimeNoticeCardState::cancelUnpaidFlow(PosRealtimeNotice notice)
{
    QPointer<RealtimeNoticeCardState> self(this);
    QPointer<PosRealtimeController> realtime = m_realtime;
    // Copied before the dialog opens, so the question and the outcome are in the same language
    // even if it is switched in between.
    const QString lang = m_langCode;
    auto asking = showPosConfirmDialog(
        m_view, posT(lang, QStringLiteral("payment_gate.cancel_title")),
        posT(lang, QStringLiteral("payment_gate.notice_title")),
        posT(lang, QStringLiteral("payment_gate.cancel_message")), QStringLiteral("cancel"),
        posT(lang, QStringLiteral("payment_gate.cancel_confirm")),
        posT(lang, QStringLiteral("common.cancel")), QStringLiteral("cancel"), true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !realtime)
        co_return;
    QString message;
    try {
        auto cancelling = realtime->cancelPendingPaymentOrderNotice(notice);
        co_await std::move(cancelling);
        message = posT(lang, QStringLiteral("payment_gate.cancel_success"));
    } catch (const RealtimeActionFailure &failure) {
        // Unlike in decideAndReport, the service's reason stands alone here, without a prefix
        // naming the action.
        message = posApiErrorText(lang, failure.code(), failure.message());
    } catch (...) {
        message = posT(lang, QStringLiteral("payment_gate.cancel_failed"));
    }
    // The wait above may have outlived the card, and showMessage needs it.
    if (self)
        self->showMessage(message);
}

QCoro::Task<> RealtimeNoticeCardState::paymentPrintFlow(PosRealtimeNotice notice)
{
    QPointer<RealtimeNoticeCardState> self(this);
    QPointer<PosRealtimeController> realtime = m_realtime;
    if (!realtime)
        co_return;
    // Needs no question beforehand, unlike orderPrintFlow; printAndReport tells whether the print
    // was queued now or was already waiting.
    auto print = [realtime, notice] { return realtime->printPaymentConfirmationNotice(notice); };
    std::function<void(QString)> show = [self](QString text) { self->showMessage(text); };
    auto reporting = printAndReport(self, print, show);
    co_await std::move(reporting);
}

QCoro::Task<> RealtimeNoticeCardState::transferReviewFlow(PosRealtimeNotice notice)
{
    if (!m_session)
        co_return;
    // Checked before the dialog opens, so staff without this permission get an explanation instead
    // of a review they cannot use.
    if (!m_session->state().permissions.contains(QStringLiteral("payment.read"))) {
        showMessage(adhoc(m_langCode,
                          "This staff member cannot review payments. Ask an administrator for "
                          "access.",
                          "Este empleado no puede revisar pagos. Solicita acceso al "
                          "administrador.",
                          "当前员工没有查看付款审核的权限，请联系管理员"));
        co_return;
    }
    // The review is opened by the id of the transfer request, not by the order or the event.
    auto reviewing = showManualTransferReviewDialog(m_view, notice.manualTransferRequestId);
    co_await std::move(reviewing);
}

} // namespace quorvale
