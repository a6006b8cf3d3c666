#include "features/cashier/presentation/dialogs/split_dialog_state.h"
#include "core/pos_logging.h"

#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"

#include "core/pos_async.h"
#include "features/cashier/presentation/dialogs/checkout_dialog_opening.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <cmath>

namespace quorvale {

namespace {

// Holds the controller until its step ends: an answer that arrives after the dialog closed
// still finishes on the service.
QCoro::Task<> holding(std::shared_ptr<SplitController> controller, QCoro::Task<> step)
{
    Q_UNUSED(controller);
    co_await std::move(step);
}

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

bool isWhole(double quantity)
{
    return std::fabs(quantity - std::round(quantity)) < 1e-9;
}

QString quantityLabel(double quantity)
{
    if (isWhole(quantity))
        return QString::number(static_cast<qint64>(std::llround(quantity)));
    return QString::number(quantity, 'g', 10);
}

} // namespace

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

SplitDialogState::SplitDialogState(std::shared_ptr<SplitController> controller, QObject *parent)
    : PosDialogSession(parent), m_controller(std::move(controller))
{
    m_langCode = m_controller->langCode();
    connect(m_controller.get(), &SplitController::stateChanged, this, [this] {
        syncAmountFields();
        syncCashPanel();
        emit viewChanged();
    });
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
    m_controller->close();
}

void SplitDialogState::setLangCode(const QString &code)
{
    const QString normalized = normalizePOSLocale(code);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    syncCashPanel();
    emit viewChanged();
}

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
    if (!state.bill)
        return text("split.subtitle_config");
    return posT(m_langCode, QStringLiteral("split.subtitle_bill"),
                {{QStringLiteral("bill"), checkoutOperationalReference(state.bill, state.order)},
                 {QStringLiteral("total"), money(state.totalMinor())},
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
    return quorvale::ordererUnavailableText(m_langCode, m_controller->ordererAvailability().reason);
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
        field->setText(minorToMajorString(state.shares[index].amountMinor, currency()));
        connect(field.get(), &PosTextController::textChanged, this, [this, index] {
            PosTextController *source = amountField(index);
            if (!source)
                return;
            const qint64 amount =
                tryParseMajorToMinor(source->text(), currency()).value_or(0);
            m_controller->setShareAmount(index, amount);
        });
        m_amountFields.push_back(std::move(field));
        changed = true;
    }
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

QVariantList SplitDialogState::itemLines() const
{
    QVariantList out;
    for (const SplitLine &line : m_controller->state().splitLines) {
        const double remaining = line.remainingQty();
        const bool whole = isWhole(remaining);
        out.append(QVariantMap{
            {QStringLiteral("name"), line.name},
            {QStringLiteral("totalText"),
             posT(m_langCode, QStringLiteral("split.item_total"),
                  {{QStringLiteral("qty"), quantityLabel(remaining)},
                   {QStringLiteral("amount"), money(line.amountMinor)}})},
            {QStringLiteral("whole"), whole},
            {QStringLiteral("checked"), remaining > 0 && line.pickedQuantity >= remaining},
            {QStringLiteral("pickedText"),
             quantityLabel(std::round(line.pickedQuantity)) + QLatin1Char('/')
                 + quantityLabel(std::round(remaining))},
            {QStringLiteral("picking"), line.pickedQuantity > 0},
            {QStringLiteral("canLower"), line.pickedQuantity > 0},
            {QStringLiteral("canRaise"), line.pickedQuantity < remaining}});
    }
    return out;
}

bool SplitDialogState::canAddItemGroup() const
{
    const QList<SplitLine> &lines = m_controller->state().splitLines;
    return std::any_of(lines.begin(), lines.end(),
                       [](const SplitLine &line) { return line.pickedQuantity > 0; });
}

QVariantList SplitDialogState::itemGroupChips() const
{
    QVariantList out;
    const QList<ItemSplitGroup> &groups = m_controller->state().itemGroups;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        out.append(QVariantMap{{QStringLiteral("text"),
                                QStringLiteral("P%1 \u00b7 ").arg(i + 1)
                                    + money(groups[i].estimateMinor())}});
    }
    return out;
}

namespace {

QString itemQuantityLabel(const CheckoutBillItem &item)
{
    const double quantity = item.quantityMilli >= 1 ? item.quantityMilli / 1000.0 : item.quantity;
    return quantityLabel(quantity);
}

// What a planned group is expected to cost: each item's share of its line, truncated.
qint64 estimateGroupMinor(const CheckoutBill &bill, const CheckoutSplitGroupInput &group)
{
    qint64 sum = 0;
    for (const CheckoutSplitGroupItemInput &entry : group.items) {
        for (const CheckoutBillItem &item : bill.items) {
            const qint64 milli = billItemQuantityMilli(item);
            if (item.id == entry.billItemId && milli >= 1)
                sum += item.amountMinor * entry.quantityMilli / milli;
        }
    }
    return sum;
}

QString assignmentValue(const SharedItemAssignment &assignment)
{
    switch (assignment.choice) {
    case SharedItemSplitChoice::shared:
        return QStringLiteral("shared");
    case SharedItemSplitChoice::equal:
        return QStringLiteral("equal");
    case SharedItemSplitChoice::orderer:
        return QStringLiteral("guest:%1").arg(assignment.guestIdentityId);
    }
    return QStringLiteral("shared");
}

SharedItemAssignment parseAssignment(const QString &value)
{
    if (value == QLatin1String("equal"))
        return {SharedItemSplitChoice::equal, 0};
    if (value.startsWith(QLatin1String("guest:")))
        return {SharedItemSplitChoice::orderer, value.mid(6).toLongLong()};
    return {};
}

} // namespace

QVariantList SplitDialogState::ordererPersons() const
{
    const SplitState &state = m_controller->state();
    QVariantList out;
    if (!state.ordererPlan)
        return out;
    for (const OrdererSplitPerson &person : state.ordererPlan->persons()) {
        QStringList lines;
        for (qsizetype i = 0; i < person.items.size() && i < 3; ++i) {
            lines.append(itemQuantityLabel(person.items[i]) + QStringLiteral(" \u00d7 ")
                         + person.items[i].name);
        }
        if (person.items.size() > 3) {
            lines.append(posT(m_langCode, QStringLiteral("split.more_items"),
                              {{QStringLiteral("count"), person.items.size() - 3}}));
        }
        const QString status = person.participantStatus.toLower();
        out.append(QVariantMap{
            {QStringLiteral("label"), m_controller->ordererLabel(person)},
            {QStringLiteral("left"),
             status == QLatin1String("left") || status == QLatin1String("removed")},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("estimate"), money(person.estimatedMinor())}});
    }
    return out;
}

QVariantList SplitDialogState::sharedItemRows() const
{
    const SplitState &state = m_controller->state();
    QVariantList out;
    if (!state.ordererPlan)
        return out;
    QVariantList choices{
        QVariantMap{{QStringLiteral("label"), text("split.keep_shared")},
                    {QStringLiteral("value"), QStringLiteral("shared")}},
        QVariantMap{{QStringLiteral("label"), text("split.equal_all_orderers")},
                    {QStringLiteral("value"), QStringLiteral("equal")}}};
    for (const OrdererSplitPerson &person : state.ordererPlan->persons()) {
        choices.append(QVariantMap{
            {QStringLiteral("label"),
             posT(m_langCode, QStringLiteral("split.assign_to_person"),
                  {{QStringLiteral("name"), m_controller->ordererLabel(person)}})},
            {QStringLiteral("value"), QStringLiteral("guest:%1").arg(person.guestIdentityId)}});
    }
    for (const CheckoutBillItem &item : state.ordererPlan->sharedItems()) {
        const QString value = assignmentValue(state.sharedAssignments.value(item.id));
        int current = 0;
        for (qsizetype i = 0; i < choices.size(); ++i) {
            if (choices[i].toMap().value(QStringLiteral("value")).toString() == value)
                current = static_cast<int>(i);
        }
        out.append(QVariantMap{
            {QStringLiteral("current"), current},
            {QStringLiteral("text"), itemQuantityLabel(item) + QStringLiteral(" \u00d7 ") + item.name},
            {QStringLiteral("amount"), money(item.amountMinor)},
            {QStringLiteral("value"), assignmentValue(state.sharedAssignments.value(item.id))},
            {QStringLiteral("choices"), choices}});
    }
    return out;
}

QVariantList SplitDialogState::ordererSummary() const
{
    const SplitState &state = m_controller->state();
    QVariantList out;
    if (!state.ordererPlan || !state.bill)
        return out;
    try {
        const QList<CheckoutSplitGroupInput> groups = state.ordererPlan->buildGroups(
            [this](const OrdererSplitPerson &person) { return m_controller->ordererLabel(person); },
            state.sharedAssignments, text("split.shared_bill"));
        for (const CheckoutSplitGroupInput &group : groups) {
            out.append(QVariantMap{{QStringLiteral("text"),
                                    group.payerLabel + QStringLiteral(" \u00b7 ")
                                        + money(estimateGroupMinor(*state.bill, group))}});
        }
    } catch (const UnknownSplitOrderer &) {
        // The start button says so when pressed.
    }
    return out;
}

void SplitDialogState::addItemGroup()
{
    m_controller->addCurrentItemGroup();
}

void SplitDialogState::removeItemGroup(int index)
{
    m_controller->removeItemGroup(index);
}

void SplitDialogState::assignSharedItem(int row, const QString &value)
{
    const auto &plan = m_controller->state().ordererPlan;
    if (!plan || row < 0 || row >= plan->sharedItems().size())
        return;
    m_controller->setSharedAssignment(plan->sharedItems()[row].id, parseAssignment(value));
}

QString SplitDialogState::estimateText() const
{
    const SplitState &state = m_controller->state();
    qint64 estimate = 0;
    for (const ItemSplitGroup &group : state.itemGroups)
        estimate += group.estimateMinor();
    for (const SplitLine &line : state.splitLines)
        estimate += line.estimateMinor();
    return money(estimate) + QStringLiteral(" / ") + money(state.totalMinor());
}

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

bool SplitDialogState::canStart() const
{
    const SplitState &state = m_controller->state();
    if (state.submitting)
        return false;
    if (state.mode == SplitCheckoutMode::byOrderer)
        return m_controller->ordererAvailability().isAvailable();
    return true;
}

void SplitDialogState::run(QCoro::Task<> task)
{
    posSpawn(holding(m_controller, std::move(task)),
        [](std::exception_ptr) { qCWarning(lcPosCheckout, "A split step failed unexpectedly"); });
}

QCoro::Task<> SplitDialogState::prepare()
{
    if (m_started)
        co_return;
    m_started = true;
    QCoro::Task<> preparing = m_controller->prepare(m_approval);
    co_await std::move(preparing);
}

void SplitDialogState::start()
{
    run(prepare());
}

void SplitDialogState::selectMode(int index)
{
    if (index < 0 || index > 3)
        return;
    m_controller->selectMode(static_cast<SplitCheckoutMode>(index));
}

void SplitDialogState::changeGuests(int delta)
{
    m_controller->changeGuestCount(delta);
}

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

void SplitDialogState::setLinePicked(int index, bool picked)
{
    const QList<SplitLine> &lines = m_controller->state().splitLines;
    if (index >= 0 && index < lines.size())
        m_controller->pickLine(index, picked ? lines[index].remainingQty() : 0);
}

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

// ---- Collection --------------------------------------------------------------------------------

QVariantList SplitDialogState::shareChips() const
{
    const SplitState &state = m_controller->state();
    QVariantList out;
    for (qsizetype i = 0; i < state.shares.size(); ++i) {
        const SplitPayerShare &share = state.shares[i];
        QString label = share.label + QLatin1Char(' ') + money(share.amountMinor);
        if (share.paid)
            label += QStringLiteral(" \u2713");
        out.append(QVariantMap{{QStringLiteral("text"), label},
                               {QStringLiteral("paid"), share.paid},
                               {QStringLiteral("current"), i == state.currentShareIndex}});
    }
    return out;
}

QString SplitDialogState::partialText() const
{
    const SplitState &state = m_controller->state();
    const qint64 total = state.totalMinor();
    const qint64 paid = state.paidMinor();
    const qint64 remaining = std::clamp<qint64>(total - paid, 0, std::max<qint64>(total, 0));
    if (paid <= 0 || remaining <= 0)
        return {};
    return posT(m_langCode, QStringLiteral("split.partial_collected"),
                {{QStringLiteral("paid"), money(paid)},
                 {QStringLiteral("remaining"), money(remaining)}});
}

QString SplitDialogState::shareDueLabel() const
{
    const SplitPayerShare *share = m_controller->state().currentShare();
    return share ? posT(m_langCode, QStringLiteral("split.share_due"),
                        {{QStringLiteral("payer"), share->label}})
                 : QString();
}

QString SplitDialogState::shareDueAmount() const
{
    const SplitPayerShare *share = m_controller->state().currentShare();
    return share ? money(share->amountMinor) : QString();
}

bool SplitDialogState::showsInvoice() const
{
    const auto &policy = m_controller->state().fiscalPolicy;
    return policy && policy->invoiceAvailable;
}

QString SplitDialogState::invoiceLine() const
{
    const SplitState &state = m_controller->state();
    return state.fiscalPolicy
        ? fiscalRecipientCardLine(m_langCode, *state.fiscalPolicy, state.fiscalRecipientConfirmed,
                                  state.fiscalRecipient)
        : QString();
}

bool SplitDialogState::invoiceHighlighted() const
{
    const SplitState &state = m_controller->state();
    return state.fiscalPolicy
        && fiscalRecipientCardHighlighted(*state.fiscalPolicy, state.fiscalRecipient);
}

QVariantList SplitDialogState::methods() const
{
    const SplitState &state = m_controller->state();
    return checkoutPaymentMethodCards(state.paymentMethods, state.selectedMethod);
}

bool SplitDialogState::cashSelected() const
{
    const auto &method = m_controller->state().selectedMethod;
    return method && method->isCash();
}

bool SplitDialogState::collecting() const
{
    return m_controller->state().collecting;
}

bool SplitDialogState::showsReturnToEdit() const
{
    const SplitState &state = m_controller->state();
    return state.usesBillFamily() && state.paidMinor() == 0;
}

bool SplitDialogState::canReturnToEdit() const
{
    const SplitState &state = m_controller->state();
    return showsReturnToEdit() && !state.collecting && !state.submitting;
}

QString SplitDialogState::confirmText() const
{
    const SplitState &state = m_controller->state();
    if (state.collecting)
        return text("split.collecting");
    const SplitPayerShare *share = state.currentShare();
    if (!share)
        return {};
    return posT(m_langCode, QStringLiteral("split.collect_share"),
                {{QStringLiteral("payer"), share->label},
                 {QStringLiteral("amount"), money(share->amountMinor)}});
}

bool SplitDialogState::canConfirm() const
{
    const SplitState &state = m_controller->state();
    if (state.collecting || !state.currentShare() || !state.selectedMethod)
        return false;
    return !state.selectedMethod->isCash() || (state.cashTender && state.cashTender->covers());
}

QString SplitDialogState::paidWithText() const
{
    return posT(m_langCode, QStringLiteral("settlement.paid_with"),
                {{QStringLiteral("method"), m_controller->state().lastMethodName}});
}

bool SplitDialogState::allPaid() const
{
    return m_controller->state().allPaidAfterLast;
}

QString SplitDialogState::changeText() const
{
    const qint64 change = m_controller->state().lastChangeMinor;
    return change > 0 ? money(change) : QString();
}

QString SplitDialogState::acknowledgeText() const
{
    return m_controller->state().lastChangeMinor > 0 ? text("settlement.change_completed")
                                                     : text("common.done");
}

QVariantList SplitDialogState::doneRows() const
{
    const SplitState &state = m_controller->state();
    QVariantList rows;
    const auto row = [](const QString &label, const QString &value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    if (state.usesBillFamily()) {
        for (const SplitPayerShare &share : state.shares) {
            rows.append(row(share.label + QLatin1Char(' ') + share.billNo,
                            money(share.amountMinor) + QStringLiteral(" \u2713")));
        }
        return rows;
    }
    const QString reference = checkoutOperationalReference(state.bill, state.order);
    rows.append(row(text("split.bill"), reference.isEmpty() ? QStringLiteral("\u2014") : reference));
    rows.append(row(text("split.paid_total"),
                    money(state.paidMinor()) + QStringLiteral(" / ") + money(state.totalMinor())));
    return rows;
}

QCoro::Task<> SplitDialogState::editFiscalRecipient()
{
    const std::optional<CheckoutFiscalPolicy> policy = m_controller->state().fiscalPolicy;
    if (!policy || !policy->invoiceAvailable || !m_pickRecipient || collecting())
        co_return;
    QPointer<SplitDialogState> self(this);
    QCoro::Task<FiscalRecipientSelection> picking =
        m_pickRecipient(m_controller->state().fiscalRecipient, m_langCode, *policy);
    const FiscalRecipientSelection answer = co_await std::move(picking);
    if (!self || !isOpen() || !answer.confirmed)
        co_return;
    m_controller->setFiscalRecipient(answer.recipient);
}

QCoro::Task<bool> SplitDialogState::ensureFiscalRecipient()
{
    if (!m_controller->needsFiscalRecipient())
        co_return true;
    const CheckoutFiscalPolicy policy = *m_controller->state().fiscalPolicy;
    if (!m_pickRecipient)
        co_return false;
    QPointer<SplitDialogState> self(this);
    QCoro::Task<FiscalRecipientSelection> picking =
        m_pickRecipient(m_controller->state().fiscalRecipient, m_langCode, policy);
    const FiscalRecipientSelection answer = co_await std::move(picking);
    if (!self || !isOpen() || !answer.confirmed)
        co_return false;
    m_controller->setFiscalRecipient(answer.recipient);
    co_return !(policy.identityRequired && !answer.recipient);
}

QCoro::Task<> SplitDialogState::collect()
{
    if (view() != QLatin1String("collecting") || !m_controller->readyToCollect())
        co_return;
    // The controller outlives the dialog while the payment runs.
    const std::shared_ptr<SplitController> controller = m_controller;
    QCoro::Task<bool> asking = ensureFiscalRecipient();
    const bool go = co_await std::move(asking);
    if (!go)
        co_return;
    QCoro::Task<> paying = controller->collectCurrent();
    co_await std::move(paying);
}

void SplitDialogState::chooseMethod(int index)
{
    m_controller->selectMethod(index);
}

void SplitDialogState::confirmShare()
{
    run(collect());
}

void SplitDialogState::editInvoice()
{
    run(editFiscalRecipient());
}

void SplitDialogState::acknowledge()
{
    if (m_controller->acknowledgeCurrentPayment())
        dismiss();
}

void SplitDialogState::returnToEdit()
{
    if (canReturnToEdit())
        run(m_controller->returnBillFamilyToEdit());
}

void showRealSplitDialog(QPointer<QQuickItem> context, qint64 orderId)
{
    showCheckoutDialog(context, "split",
                       QStringLiteral("features/cashier/presentation/dialogs/SplitDialog.qml"),
                       [orderId](Scope &scope) {
                           auto controller = std::make_shared<SplitController>(
                               scope.read(splitServicesProvider), orderId);
                           return std::make_unique<SplitDialogState>(controller);
                       });
}

} // namespace quorvale
