/*
 * Presents a SplitController to QML and passes the user's actions back to it. On each stateChanged
 * the dialog state updates the pending payment notes, the amount fields and the cash panel, and
 * then emits viewChanged so that the view reads matching values. The split itself, with its mode,
 * shares, picked lines and phase, stays in the controller; this class keeps the language, the text
 * fields and a few display flags. Preparing and submitting are coroutines started through run(),
 * which logs a failure and keeps the controller alive until the step ends.
 */
#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "core/pos_logging.h"

#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/presentation/dialogs/checkout_dialog_opening.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

// The split dialog's frame: its view and header, the choice of mode and the equal and amount
// shares, and the operations of configuring; choosing items and orderers, and collecting, stand
// apart.

namespace quorvale {

namespace {

// Holds the controller until its step ends: an answer that arrives after the dialog closed
// still finishes on the service.
QCoro::Task<> holding(std::shared_ptr<SplitController> controller, QCoro::Task<> step)
{
    // The parameter is never read, but it still does its work: a coroutine's parameters are kept
    // in its frame, so this shared_ptr lasts as long as the awaited step.
    Q_UNUSED(controller);
    co_await std::move(step);
}

// These names are what QML sees, both as the current mode and as the pill keys. The return after
// the switch covers a value outside the enum.
const char *modeName(SplitCheckoutMode mode)
{
    switch (mode) {
    case SplitCheckoutMode::equal:
        return "equal";
    case SplitCheckoutMode::amount:
        return "amount";
    case SplitCheckoutMode::byItem:
        return "byItem";
    case SplitCheckoutMode::byOrderer:
        return "byOrderer";
    }
    return "equal";
}

} // namespace

// Maps a reason to its translated sentence. `none` yields an empty string, which
// ordererReasonShown relies on to hide the explanation.
QString ordererUnavailableText(const QString &langCode, OrdererSplitUnavailableReason reason)
{
    const char *key = nullptr;
    switch (reason) {
    case OrdererSplitUnavailableReason::none:
        return {};
    case OrdererSplitUnavailableReason::notDineIn:
        key = "split.orderer_unavailable_dine_in";
        break;
    case OrdererSplitUnavailableReason::billLocked:
        key = "split.orderer_unavailable_locked";
        break;
    case OrdererSplitUnavailableReason::hasAdjustments:
        key = "split.orderer_unavailable_adjustments";
        break;
    case OrdererSplitUnavailableReason::insufficientOrderers:
        key = "split.orderer_unavailable_people";
        break;
    case OrdererSplitUnavailableReason::tooManyOrderers:
        key = "split.orderer_unavailable_too_many";
        break;
    }
    return posT(langCode, QString::fromLatin1(key));
}

// Connects to the controller before the first sync. The cash panel is filled at once, while the
// amount fields wait for the first stateChanged, since only that handler calls syncAmountFields.
SplitDialogState::SplitDialogState(std::shared_ptr<SplitController> controller, QObject *parent)
    : PosDialogSession(parent), m_controller(std::move(controller))
{
    m_langCode = m_controller->langCode();
    // viewChanged comes last on purpose: a getter that QML calls in response must find the notes,
    // fields and cash panel already in step with the new state.
    connect(m_controller.get(), &SplitController::stateChanged, this, [this] {
        m_pendingNotes.follow(m_controller->state().pendingReceipt);
        syncAmountFields();
        syncCashPanel();
        emit viewChanged();
    });
    connect(&m_pendingNotes, &PendingPaymentNotes::changed, this, &SplitDialogState::viewChanged);
    connect(&m_cashPanel, &CashTenderPanelState::textEdited, this,
            [this](const QString &text) { m_controller->updateCashReceived(text); });
    connect(&m_cashPanel, &CashTenderPanelState::submitRequested, this,
            &SplitDialogState::confirmShare);
    connect(&m_cashPanel, &CashTenderPanelState::cancelRequested, this, &SplitDialogState::close);
    syncCashPanel();
    // Closing ends the split on screen; what was sent stays on the service.
    connect(this, &PosDialogSession::ended, this, [this] { m_controller->close(); });
}

SplitDialogState::~SplitDialogState()
{
    // Covers destruction without a preceding ended signal. After a normal end the controller's
    // close() runs a second time here. Members and connections still exist in the destructor body,
    // so a state change raised by this call can still be handled.
    m_controller->close();
}

void SplitDialogState::setLangCode(const QString &code)
{
    // Compares the normalized code, so two spellings of one locale do not cause a refresh. The
    // cash panel keeps its own language and must be updated before the view is told.
    const QString normalized = normalizePOSLocale(code);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    syncCashPanel();
    emit viewChanged();
}

// Pushes language, currency, tender and the submit flag into the panel. Without a tender the panel
// keeps its last one, but submitting is switched off. It is possible only when a tender exists,
// covers the amount and no collection is running.
void SplitDialogState::syncCashPanel()
{
    m_cashPanel.setLangCode(m_langCode);
    m_cashPanel.setCurrency(currency());
    if (const auto &tender = m_controller->state().cashTender)
        m_cashPanel.setTender(*tender);
    const SplitState &state = m_controller->state();
    m_cashPanel.setCanSubmit(!state.collecting && state.cashTender && state.cashTender->covers());
}

QString SplitDialogState::text(const char *key) const
{
    return posT(m_langCode, QString::fromLatin1(key));
}

QString SplitDialogState::money(qint64 amountMinor) const
{
    return formatMoneyMinor(amountMinor, currency());
}

QString SplitDialogState::currency() const
{
    return m_controller->currency();
}

// Translates the phase into the name of the page QML shows. The collecting phase splits further,
// and the order of its checks matters: a missing current share wins over a pending receipt, and
// only then does the ordinary collecting page apply.
QString SplitDialogState::view() const
{
    switch (m_controller->state().phase) {
    case SplitPhase::preparing:
        return QStringLiteral("preparing");
    case SplitPhase::configure:
        return QStringLiteral("configure");
    case SplitPhase::collecting:
        // Nothing left to collect reads as done.
        if (!m_controller->state().currentShare())
            return QStringLiteral("done");
        if (m_controller->state().pendingReceipt)
            return QStringLiteral("pending");
        return QStringLiteral("collecting");
    case SplitPhase::paymentComplete:
        return QStringLiteral("paymentComplete");
    case SplitPhase::done:
        return QStringLiteral("done");
    case SplitPhase::error:
        return QStringLiteral("error");
    }
    return QStringLiteral("error");
}

QString SplitDialogState::subtitle() const
{
    const SplitState &state = m_controller->state();
    return checkoutDialogSubtitle(m_langCode, state.bill, state.order, "split.subtitle_config",
                                  "split.subtitle_bill",
                                  {{QStringLiteral("total"), money(state.totalMinor())},
                                   {QStringLiteral("paid"), money(state.paidMinor())}});
}

QString SplitDialogState::progressText() const
{
    return m_controller->state().progressText;
}

QString SplitDialogState::errorText() const
{
    return m_controller->state().errorText;
}

QString SplitDialogState::mode() const
{
    return QString::fromLatin1(modeName(m_controller->state().mode));
}

// Orderer mode is the only pill that can be disabled; its availability is read once per rebuild.
// selectMode casts its index straight to SplitCheckoutMode, so a caller that passes a pill's
// position depends on this list having the enum's order.
QVariantList SplitDialogState::modePills() const
{
    static const std::pair<SplitCheckoutMode, const char *> pills[] = {
        {SplitCheckoutMode::equal, "split.equal"},
        {SplitCheckoutMode::amount, "split.by_amount"},
        {SplitCheckoutMode::byItem, "split.by_item"},
        {SplitCheckoutMode::byOrderer, "split.by_orderer"},
    };
    const bool ordererOpen = m_controller->ordererAvailability().isAvailable();
    QVariantList out;
    for (const auto &[mode, key] : pills) {
        out.append(QVariantMap{
            {QStringLiteral("key"), QString::fromLatin1(modeName(mode))},
            {QStringLiteral("label"), text(key)},
            {QStringLiteral("selected"), m_controller->state().mode == mode},
            {QStringLiteral("enabled"), mode != SplitCheckoutMode::byOrderer || ordererOpen}});
    }
    return out;
}

QString SplitDialogState::ordererUnavailableText() const
{
    // The qualified name is required: inside the class, the member of the same name hides the free
    // function.
    return quorvale::ordererUnavailableText(m_langCode, m_controller->ordererAvailability().reason);
}

// The flag alone is not enough. If orderer mode becomes available after the user asked for the
// reason, the text turns empty and the explanation disappears without the flag being reset.
bool SplitDialogState::ordererReasonShown() const
{
    return m_ordererReasonShown && !ordererUnavailableText().isEmpty();
}

// Sets the flag only while orderer mode is unavailable, and only once, so repeated taps on the
// disabled pill do not refresh the view again. selectMode clears it.
void SplitDialogState::explainOrdererMode()
{
    if (m_ordererReasonShown || m_controller->ordererAvailability().isAvailable())
        return;
    m_ordererReasonShown = true;
    emit viewChanged();
}

int SplitDialogState::guestCount() const
{
    return m_controller->state().guestCount;
}

bool SplitDialogState::canRemoveGuest() const
{
    return guestCount() > SplitController::minGuests;
}

bool SplitDialogState::canAddGuest() const
{
    return guestCount() < SplitController::maxGuests;
}

QVariantList SplitDialogState::shareRows() const
{
    const SplitState &state = m_controller->state();
    // A split needs at least two payers, so rows can be removed from three shares upward, and only
    // in amount mode, where shares are edited one by one.
    const bool removable =
        state.mode == SplitCheckoutMode::amount && state.shares.size() > 2;
    QVariantList out;
    for (const SplitPayerShare &share : state.shares) {
        out.append(QVariantMap{{QStringLiteral("label"), share.label},
                               {QStringLiteral("amountText"), money(share.amountMinor)},
                               {QStringLiteral("removable"), removable}});
    }
    return out;
}

// QML receives plain pointers while m_amountFields keeps ownership. That is why syncAmountFields
// delays deletion of fields it replaces.
QVariantList SplitDialogState::amountFields() const
{
    QVariantList out;
    for (const auto &field : m_amountFields)
        out.append(QVariant::fromValue(field.get()));
    return out;
}

PosTextController *SplitDialogState::amountField(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_amountFields.size()))
        return nullptr;
    return m_amountFields[index].get();
}

// Keeps one text field per share. While sharesGeneration stays the same, existing fields are left
// alone, so a state change caused by typing does not rewrite the text under the cursor. With two
// fields and three shares, one field is added at index 2.
void SplitDialogState::syncAmountFields()
{
    const SplitState &state = m_controller->state();
    bool changed = false;
    if (state.sharesGeneration != m_fieldsGeneration) {
        // New shares: the old fields belong to shares that are gone. QML may still hold them
        // for a moment, so they go on the next turn of the loop.
        for (auto &field : m_amountFields)
            field.release()->deleteLater();
        m_amountFields.clear();
        m_fieldsGeneration = state.sharesGeneration;
        changed = true;
    }
    while (static_cast<qsizetype>(m_amountFields.size()) < state.shares.size()) {
        const int index = static_cast<int>(m_amountFields.size());
        auto field = std::make_unique<PosTextController>();
        // The text is set before textChanged is connected, so filling a new field does not send
        // its own amount back to the controller as if the user had typed it.
        field->setText(minorToMajorString(state.shares[index].amountMinor, currency()));
        // Captures the index and looks the field up on each signal instead of keeping a pointer to
        // it. A field that no longer exists gives null and the edit is dropped.
        connect(field.get(), &PosTextController::textChanged, this, [this, index] {
            PosTextController *source = amountField(index);
            if (!source)
                return;
            // Text that cannot be parsed, such as an emptied field, counts as 0, so the share
            // total follows every edit.
            const qint64 amount =
                tryParseMajorToMinor(source->text(), currency()).value_or(0);
            m_controller->setShareAmount(index, amount);
        });
        m_amountFields.push_back(std::move(field));
        changed = true;
    }
    // Emitted once after the loop, so QML reloads the list when it is complete and not after each
    // added field.
    if (changed)
        emit amountFieldsChanged();
}

bool SplitDialogState::canAddPayer() const
{
    return m_controller->state().shares.size() < SplitController::maxShares;
}

QString SplitDialogState::shareTotalText() const
{
    const SplitState &state = m_controller->state();
    return money(state.sharesTotalMinor()) + QStringLiteral(" / ") + money(state.totalMinor());
}

// While a submission runs, its label replaces the one for the mode. Equal and amount share a label
// because both collect by payer share.
QString SplitDialogState::startText() const
{
    const SplitState &state = m_controller->state();
    if (state.submitting)
        return text("ticket.submitting");
    switch (state.mode) {
    case SplitCheckoutMode::equal:
    case SplitCheckoutMode::amount:
        return text("split.start_share_collection");
    case SplitCheckoutMode::byItem:
        return text("split.start_item_collection");
    case SplitCheckoutMode::byOrderer:
        return text("split.start_orderer_collection");
    }
    return {};
}

// Blocks a second start while one is being submitted. Beyond that only orderer mode has a
// condition here; share totals and picked lines do not affect the result.
bool SplitDialogState::canStart() const
{
    const SplitState &state = m_controller->state();
    if (state.submitting)
        return false;
    if (state.mode == SplitCheckoutMode::byOrderer)
        return m_controller->ordererAvailability().isAvailable();
    return true;
}

// Starts a step without waiting for it. The caller gets no result, so an exception that escapes
// the step ends in the log; progress and errors reach the view through the controller's state.
void SplitDialogState::run(QCoro::Task<> task)
{
    posSpawn(holding(m_controller, std::move(task)),
        [](std::exception_ptr) { qCWarning(lcPosCheckout, "A split step failed unexpectedly"); });
}

QCoro::Task<> SplitDialogState::prepare()
{
    if (m_started)
        co_return;
    // Set before the first await, so a second start() during preparation returns at once and does
    // not prepare the split twice.
    m_started = true;
    QCoro::Task<> preparing = m_controller->prepare(m_approval);
    co_await std::move(preparing);
}

void SplitDialogState::start()
{
    run(prepare());
}

// The range check must come before the cast, which would accept a number that stands for no mode.
// An explanation of orderer mode belongs to the earlier choice, so it is hidden before the
// controller is asked to switch.
void SplitDialogState::selectMode(int index)
{
    if (index < 0 || index > 3)
        return;
    if (m_ordererReasonShown) {
        m_ordererReasonShown = false;
        emit viewChanged();
    }
    m_controller->selectMode(static_cast<SplitCheckoutMode>(index));
}

void SplitDialogState::changeGuests(int delta)
{
    m_controller->changeGuestCount(delta);
}

// Payers are added and removed one at a time only in amount mode; in the other modes the call is
// ignored.
void SplitDialogState::addPayer()
{
    if (m_controller->state().mode == SplitCheckoutMode::amount)
        m_controller->addPayer();
}

void SplitDialogState::removePayer(int index)
{
    if (m_controller->state().mode == SplitCheckoutMode::amount)
        m_controller->removePayer(index);
}

// pickLine takes the new quantity, not a step: with 2 picked, this asks for 1. The index is
// checked first because it comes from the view, and a bad one would read outside the list.
void SplitDialogState::lowerPick(int index)
{
    const QList<SplitLine> &lines = m_controller->state().splitLines;
    if (index >= 0 && index < lines.size())
        m_controller->pickLine(index, lines[index].pickedQuantity - 1);
}

void SplitDialogState::raisePick(int index)
{
    const QList<SplitLine> &lines = m_controller->state().splitLines;
    if (index >= 0 && index < lines.size())
        m_controller->pickLine(index, lines[index].pickedQuantity + 1);
}

// Picks all or nothing: with three units remaining on the line, true asks for 3 and false for 0.
void SplitDialogState::setLinePicked(int index, bool picked)
{
    const QList<SplitLine> &lines = m_controller->state().splitLines;
    if (index >= 0 && index < lines.size())
        m_controller->pickLine(index, picked ? lines[index].remainingQty() : 0);
}

// Checks canStart() again, so a call made while submitting or without orderer mode available does
// nothing. Equal and amount use the same controller call; item and orderer splits each have their
// own.
QCoro::Task<> SplitDialogState::submit()
{
    if (!canStart())
        co_return;
    switch (m_controller->state().mode) {
    case SplitCheckoutMode::equal:
    case SplitCheckoutMode::amount: {
        QCoro::Task<> submitting = m_controller->submitPayers();
        co_await std::move(submitting);
        break;
    }
    case SplitCheckoutMode::byItem: {
        QCoro::Task<> submitting = m_controller->submitItemsSplit();
        co_await std::move(submitting);
        break;
    }
    case SplitCheckoutMode::byOrderer: {
        QCoro::Task<> submitting = m_controller->submitOrdererSplit();
        co_await std::move(submitting);
        break;
    }
    }
}

void SplitDialogState::startCollection()
{
    run(submit());
}

void SplitDialogState::close()
{
    dismiss();
}

// Opens the dialog for an order known only by its id; start() then has the controller prepare the
// split. The controller is a shared_ptr because the dialog state and any running step both hold
// it.
void showRealSplitDialog(QPointer<QQuickItem> context, qint64 orderId)
{
    showCheckoutDialog(context, "split",
                       QStringLiteral("features/cashier/presentation/dialogs/SplitDialog.qml"),
                       [orderId](Scope &scope) {
                           auto controller = std::make_shared<SplitController>(
                               scope.read(splitServicesProvider), orderId);
                           auto state = std::make_unique<SplitDialogState>(controller);
                           // Set before the state is handed over, so the dialog has the session's
                           // time preferences from its first display.
                           state->setTimePreferences(
                               checkoutTimePreferences(scope.read(posSessionStateProvider)));
                           return state;
                       });
}

} // namespace quorvale
