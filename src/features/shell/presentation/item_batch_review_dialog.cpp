/*
 * Builds the texts and formatted view of one addition to an order and drives the dialog in which
 * staff accept or reject it. showItemBatchReviewDialog creates the state, starts the load and
 * hands the state to the dialog host. Accepting and rejecting both end in decide, which finishes
 * the dialog or keeps the failure for message(). Meanwhile followRealtime tracks whether a notice
 * of the same batch still waits, and canDecide combines that with the loaded review and the busy
 * flag. The coroutines hold QPointers because the dialog may be gone when they resume.
 */
#include "features/shell/presentation/item_batch_review_dialog.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"
#include "shared/presentation/pos_snack_bar.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace quorvale {

namespace {

// One text in three languages. The name is a plain ASCII key compared as Latin-1, while the
// translations are read as UTF-8, which the Chinese and the accented Spanish need.
struct ReviewText {
    const char *name;
    const char *en;
    const char *es;
    const char *zh;
};

const ReviewText reviewTexts[] = {
    {"cardButton", "Review and process", "Revisar y procesar", "查看并处理"},
    {"title", "Review this addition", "Revisar esta adición", "核对本次加菜"},
    {"subtitle", "Confirm items, options and quantities before sending.",
     "Confirma artículos, opciones y cantidades antes de enviar.",
     "确认菜品、规格和数量后再发送厨房。"},
    {"later", "Later", "Más tarde", "稍后处理"},
    {"additionTotal", "Addition total", "Total de la adición", "本次加菜合计"},
    {"orderTotal", "Updated order total", "Total actualizado del pedido", "更新后的整单合计"},
    {"reject", "Reject addition", "Rechazar adición", "拒绝本次加菜"},
    {"accept", "Accept and send", "Aceptar y enviar", "接收并发送厨房"},
    {"decidedElsewhere", "This addition was processed on another terminal. Close this window.",
     "Esta adición se procesó en otro terminal. Cierra esta ventana.",
     "本次加菜已在其他终端处理，请关闭窗口。"},
    {"reasonTitle", "Reason for rejecting this addition", "Motivo para rechazar esta adición",
     "拒绝本次加菜的原因"},
    {"accepted", "Addition accepted. Only new items entered production.",
     "Adición aceptada. Solo los artículos nuevos entraron en producción.",
     "已接收加菜，仅新增菜品进入厨房和打印流程。"},
    {"rejected", "Addition rejected. The original order is unchanged.",
     "Adición rechazada. El pedido original no cambia.", "已拒绝本次加菜，原订单不受影响。"},
    {"failureTitle", "Could not review this addition", "No se pudo revisar esta adición",
     "无法核对本次加菜"},
    {"loadFailed", "Could not load the addition. Try again.",
     "No se pudo cargar la adición. Inténtalo de nuevo.", "加菜明细加载失败，请重试。"},
    {"reload", "Reload", "Volver a cargar", "重新加载"},
};

constexpr int reasonMaxLength = 200;
constexpr int reasonMaxLines = 3;

QString sequenceChip(const QString &lang, qint64 sequence)
{
    // Chinese puts words on both sides of the number, so each language builds its whole phrase: 2
    // gives "Addition 2", "Adición 2" or "第 2 次加菜".
    const QString number = QString::number(sequence);
    return posAdhocTextForLang(lang, QStringLiteral("Addition ") + number,
                               QStringLiteral("Adición ") + number,
                               QStringLiteral("第 ") + number + QStringLiteral(" 次加菜"));
}

QString quantityText(const QString &quantity)
{
    return QStringLiteral("× ") + quantity;
}

// The sub-items of a line, one row each, deeper levels indented further.
void appendChildRows(QVariantList &rows, const QList<PosItemBatchReviewLine> &children, int depth)
{
    for (const PosItemBatchReviewLine &child : children) {
        const QString text = child.comboGroupName.isEmpty()
            ? child.name
            : child.comboGroupName + QStringLiteral(" · ") + child.name;
        rows.append(QVariantMap{{QStringLiteral("text"), text},
                                {QStringLiteral("quantity"), quantityText(child.quantity)},
                                {QStringLiteral("depth"), depth}});
        // A child's own sub-items follow its row before the next sibling comes, so the flat list
        // keeps the tree's order: below a child at depth 0 its sub-items stand at depth 1.
        appendChildRows(rows, child.children, depth + 1);
    }
}

} // namespace

QString itemBatchReviewText(const QString &langCode, const QString &which)
{
    for (const ReviewText &text : reviewTexts) {
        if (which == QLatin1String(text.name))
            return posAdhocTextForLang(langCode, QString::fromUtf8(text.en),
                                       QString::fromUtf8(text.es), QString::fromUtf8(text.zh));
    }
    // An unknown name gives an empty text and no error, so a mistyped key shows only as a blank
    // label.
    return {};
}

QVariantMap itemBatchReviewView(const PosItemBatchReview &review, const QString &langCode)
{
    auto text = [&langCode](const char *which) {
        return itemBatchReviewText(langCode, QLatin1String(which));
    };
    QVariantList chips;
    auto chip = [&chips](const char *icon, const QString &label) {
        chips.append(QVariantMap{{QStringLiteral("icon"), QLatin1String(icon)},
                                 {QStringLiteral("text"), label}});
    };
    // The table and the order get a chip only when they have a label; the sequence and the item
    // count are always there, so the list holds two to four chips.
    if (!review.tableLabel.isEmpty())
        chip("table_restaurant", review.tableLabel);
    if (!review.orderLabel.isEmpty())
        chip("receipt_long", review.orderLabel);
    chip("add_shopping_cart", sequenceChip(langCode, review.batchSequence));
    // Counts the top-level lines, neither their sub-items nor their quantities: a single line of
    // "× 3" counts as 1.
    chip("format_list_numbered",
         QString::number(review.lines.size())
             + posAdhocTextForLang(langCode, QStringLiteral(" items"),
                                   QStringLiteral(" artículos"), QStringLiteral(" 项")));

    const QString notePrefix = posAdhocTextForLang(langCode, QStringLiteral("Special request: "),
                                                   QStringLiteral("Solicitud especial: "),
                                                   QStringLiteral("特殊要求："));
    QVariantList lines;
    for (const PosItemBatchReviewLine &line : review.lines) {
        QVariantList children;
        appendChildRows(children, line.children, 0);
        lines.append(QVariantMap{
            {QStringLiteral("key"), QStringLiteral("item-batch-review-line-") + line.name},
            {QStringLiteral("name"), line.name},
            {QStringLiteral("quantity"), quantityText(line.quantity)},
            {QStringLiteral("total"), formatMoneyMinor(line.totalMinor, review.currency)},
            {QStringLiteral("options"), line.optionsText},
            {QStringLiteral("note"), line.note.isEmpty() ? QString() : notePrefix + line.note},
            {QStringLiteral("children"), children}});
    }
    return {{QStringLiteral("title"), text("title")},
            {QStringLiteral("subtitle"), text("subtitle")},
            {QStringLiteral("later"), text("later")},
            {QStringLiteral("reject"), text("reject")},
            {QStringLiteral("accept"), text("accept")},
            {QStringLiteral("chips"), chips},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("additionTotalLabel"), text("additionTotal")},
            {QStringLiteral("additionTotal"),
             formatMoneyMinor(review.batchTotalMinor, review.currency)},
            {QStringLiteral("orderTotalLabel"), text("orderTotal")},
            {QStringLiteral("orderTotal"),
             formatMoneyMinor(review.orderTotalMinor, review.currency)}};
}

RealtimeItemBatchReviewDialogState::RealtimeItemBatchReviewDialogState(
    PosRealtimeController &realtime, PosSessionController *session, PosRealtimeNotice notice,
    QObject *parent)
    : PosDialogSession(parent), m_realtime(&realtime), m_notice(std::move(notice))
{
    // Connect first, then take the state once by hand: the notice may have been decided before the
    // dialog existed, and the signal reports only later changes. The session below is the sender
    // of its own connection, so the pointer its lambda captures cannot outlive it there.
    connect(m_realtime, &PosRealtimeController::stateChanged, this,
            &RealtimeItemBatchReviewDialogState::followRealtime);
    followRealtime();
    if (session) {
        // A signed-out or locked terminal shows no staff member's review.
        connect(session, &PosSessionController::stateChanged, this, [this, session] {
            // Calls dismiss directly and not close(), so that the end of the session closes the
            // dialog even while a decision keeps it busy.
            if (session->state().phase != PosSessionPhase::authenticated && isOpen())
                dismiss();
        });
    }
}

void RealtimeItemBatchReviewDialogState::followRealtime()
{
    // Pending means that some notice with this batch number still requires a decision. A vanished
    // controller counts as not pending, and so does an empty batch number, which would otherwise
    // match any notice that has none.
    bool pending = false;
    if (m_realtime && !m_notice.batchNo.isEmpty()) {
        for (const PosRealtimeNotice &notice : m_realtime->state().notices) {
            if (notice.batchNo == m_notice.batchNo && notice.requiresItemBatchDecision()) {
                pending = true;
                break;
            }
        }
    }
    // Signals only when the answer flips, so realtime updates about other batches do not make the
    // bindings read again.
    if (pending == m_stillPending)
        return;
    m_stillPending = pending;
    emit changed();
}

void RealtimeItemBatchReviewDialogState::setLangCode(const QString &langCode)
{
    const QString normalized = normalizePOSLocale(langCode);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    emit changed();
    // The review map holds texts already worded in the old language, so it has to be read anew as
    // well.
    emit reviewChanged();
}

// Worded when asked for and not when the failure is stored, so an error already on screen follows
// a change of language.
QString RealtimeItemBatchReviewDialogState::Failure::text(const QString &langCode) const
{
    if (refusal)
        return posApiErrorText(langCode, refusal->first, refusal->second);
    return itemBatchReviewText(langCode, QStringLiteral("loadFailed"));
}

// Rethrows the stored exception to sort it by type. Only a RealtimeActionFailure brings a code and
// a message; anything else leaves the refusal empty. The pointer must hold an exception, as
// std::rethrow_exception requires.
RealtimeItemBatchReviewDialogState::Failure
RealtimeItemBatchReviewDialogState::failureOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RealtimeActionFailure &failure) {
        return {std::make_pair(failure.code(), failure.message())};
    } catch (...) {
        return {};
    }
}

QString RealtimeItemBatchReviewDialogState::view() const
{
    // A loaded review wins over a failure. With neither set the view is "progress", which is also
    // the case before start() is called.
    if (m_review)
        return QStringLiteral("content");
    return m_loadFailure ? QStringLiteral("failure") : QStringLiteral("progress");
}

QString RealtimeItemBatchReviewDialogState::failureText() const
{
    return m_loadFailure ? m_loadFailure->text(m_langCode) : QString();
}

QVariantMap RealtimeItemBatchReviewDialogState::reviewView() const
{
    return m_review ? itemBatchReviewView(*m_review, m_langCode) : QVariantMap();
}

QString RealtimeItemBatchReviewDialogState::message() const
{
    if (!m_stillPending)
        return itemBatchReviewText(m_langCode, QStringLiteral("decidedElsewhere"));
    return m_decisionFailure ? m_decisionFailure->text(m_langCode) : QString();
}

QString RealtimeItemBatchReviewDialogState::text(const QString &which) const
{
    return itemBatchReviewText(m_langCode, which);
}

QVariantMap RealtimeItemBatchReviewDialogState::texts() const
{
    QVariantMap all;
    for (const ReviewText &entry : reviewTexts) {
        const QString name = QLatin1String(entry.name);
        all.insert(name, text(name));
    }
    return all;
}

void RealtimeItemBatchReviewDialogState::start()
{
    // Without this a second call would run another load beside the first; after a failure the way
    // back is reload().
    if (m_started)
        return;
    m_started = true;
    posSpawn(load());
}

void RealtimeItemBatchReviewDialogState::reload()
{
    // A failure is stored only once a load has ended, and it is cleared here before the next one
    // starts. A double tap therefore finds nothing to reload the second time.
    if (!m_loadFailure)
        return;
    m_loadFailure.reset();
    m_decisionFailure.reset();
    emit changed();
    posSpawn(load());
}

void RealtimeItemBatchReviewDialogState::close()
{
    if (!m_busy)
        dismiss();
}

void RealtimeItemBatchReviewDialogState::accept(QQuickItem *context)
{
    if (canDecide())
        posSpawn(acceptAddition(context));
}

void RealtimeItemBatchReviewDialogState::reject(QQuickItem *context)
{
    if (canDecide())
        posSpawn(rejectAddition(context));
}

QCoro::Task<> RealtimeItemBatchReviewDialogState::load()
{
    QPointer<RealtimeItemBatchReviewDialogState> self(this);
    // Each load takes the next number and compares it after the wait, so an older answer cannot
    // overwrite a newer one: if load 2 starts while load 1 still waits, load 1 finds 2 in
    // m_loadSequence and drops its result.
    const quint64 sequence = ++m_loadSequence;
    std::optional<PosItemBatchReview> review;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing controller takes the same path as a failed
        // request and ends in the failure view.
        if (!m_realtime)
            throw std::logic_error("POS client is not ready");
        auto loading = m_realtime->loadItemBatchReview(m_notice);
        review = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is tested first, because m_loadSequence belongs to an object that may be gone by
    // now.
    if (!self || sequence != m_loadSequence)
        co_return;
    if (review)
        m_review = std::move(review);
    else
        m_loadFailure = failureOf(failure);
    // A failed load changes the view but not the review map, so reviewChanged stays silent then
    // and the lines are not rebuilt.
    emit changed();
    if (m_review)
        emit reviewChanged();
}

QCoro::Task<> RealtimeItemBatchReviewDialogState::acceptAddition(QPointer<QQuickItem> context)
{
    // Taken before the wait: the item may be destroyed by the time the outcome is shown, and the
    // message then still has its window.
    QPointer<QQuickWindow> window = context ? context->window() : nullptr;
    auto deciding = decide(std::nullopt, window);
    co_await std::move(deciding);
}

QCoro::Task<> RealtimeItemBatchReviewDialogState::rejectAddition(QPointer<QQuickItem> context)
{
    QPointer<RealtimeItemBatchReviewDialogState> self(this);
    QPointer<QQuickWindow> window = context ? context->window() : nullptr;
    auto asking = showPosVirtualKeyboard(context, QString(), text(QStringLiteral("reasonTitle")),
                                         reasonMaxLength, reasonMaxLines,
                                         PosVirtualKeyboardType::text);
    const std::optional<QString> typed = co_await std::move(asking);
    // No text or only blanks sends nothing. The rest is tested again because the keyboard may have
    // stayed open for long: the dialog may have closed, or the addition may have been decided on
    // another terminal. The self test must stand before isOpen and canDecide, which need the
    // object.
    if (!typed || typed->trimmed().isEmpty() || !self || !isOpen() || !canDecide())
        co_return;
    auto deciding = decide(typed->trimmed(), window);
    co_await std::move(deciding);
}

QCoro::Task<> RealtimeItemBatchReviewDialogState::decide(std::optional<QString> reason,
                                                         QPointer<QQuickWindow> window)
{
    QPointer<RealtimeItemBatchReviewDialogState> self(this);
    QPointer<PosRealtimeController> realtime = m_realtime;
    if (!canDecide() || !realtime)
        co_return;
    // Set before the first wait, so that canDecide turns false at once and a second tap on either
    // button starts nothing. It also blocks close() until the outcome is known.
    m_busy = true;
    m_decisionFailure.reset();
    emit changed();
    bool sent = false;
    std::exception_ptr failure;
    try {
        auto deciding = reason ? realtime->rejectItemBatchNotice(m_notice, *reason)
                               : realtime->acceptItemBatchNotice(m_notice);
        sent = co_await std::move(deciding);
    } catch (...) {
        failure = std::current_exception();
    }
    // The end of the session may have dismissed the dialog during the wait. The decision may have
    // been taken all the same; only its report is dropped.
    if (!self || !isOpen())
        co_return;
    if (sent) {
        // The message is built while the dialog is still open, and after finish only locals are
        // used, so nothing here depends on the state outliving it.
        const QString done = text(reason ? QStringLiteral("rejected") : QStringLiteral("accepted"));
        finish(true);
        if (window)
            showPosSnackBar(window->contentItem(), done, QStringLiteral("item-batch-review-message"));
        co_return;
    }
    // Nothing was sent while another action of the order ran: the staff member may try again.
    m_busy = false;
    // Without an exception the failure stays empty from the reset above: no error is shown, and
    // the decision can be repeated while the notice still waits.
    if (failure)
        m_decisionFailure = failureOf(failure);
    emit changed();
}

QCoro::Task<> showItemBatchReviewDialog(QPointer<QQuickItem> context, PosRealtimeNotice notice)
{
    // The scope is reached through the item's QML engine, so an item that no engine knows cannot
    // open the dialog; the task then ends after the warning.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(lcPosShell,
            "The addition review was asked for without a shown QML item of the terminal");
        co_return;
    }
    auto state = std::make_unique<RealtimeItemBatchReviewDialogState>(
        scope->read(posRealtimeControllerProvider), &scope->read(posSessionControllerProvider),
        std::move(notice));
    // The addition is read as soon as the dialog exists.
    state->start();
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/shell/presentation/RealtimeItemBatchReviewDialog.qml"));
    // Ownership of the state passes to the host here, so it must be started before this line and
    // not touched after it.
    auto shown = PosDialogHost::open(context, url, std::move(state));
    co_await std::move(shown);
}

} // namespace quorvale
