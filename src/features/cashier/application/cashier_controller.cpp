/*
 * Keeps the cashier's single state record and is where ticket edits, language changes and session
 * changes turn into a new record. An edit checks whether the ticket may change, works on a copy,
 * and passes through replaceLine and writeLines, which limit discounts, to setState, which stores
 * the record and signals it. A new session goes through rebuild: old work is discarded first, then
 * build gives the starting state and, when signed in, queues a catalog load. The session and load
 * counters let work that resumes later notice that it has been overtaken. The language is held
 * outside the record, so a rebuild keeps it.
 */
#include "features/cashier/application/cashier_controller.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_benefit_submission_state.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_discount_policy_controller.h"
#include "features/cashier/application/cashier_item_adjustment_state.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "features/cashier/data/cashier_demo_catalog.h"
#include "features/cashier/data/catalog_mapping.h"
#include "features/cashier/data/pos_catalog_cache_repository.h"
#include "features/cashier/domain/cashier_arithmetic.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"
#include "shared/preferences/pos_preferences_store.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quorvale {

namespace {

// Every line of `sent` is still pending on the ticket, at the quantity it went with.
bool keepsLines(const QList<TicketLine> &pending, const QList<TicketLine> &sent)
{
    // Lines pair up by id and exact quantity: a line sent with quantity 2 that is now 3 gives
    // false. Extra pending lines do not matter, and an empty sent list gives true.
    return std::all_of(sent.cbegin(), sent.cend(), [&](const TicketLine &line) {
        return std::any_of(pending.cbegin(), pending.cend(), [&](const TicketLine &now) {
            return now.id == line.id && now.quantity == line.quantity;
        });
    });
}

// The session record and its client, read so that the controller is rebuilt with each new one.
CashierSession cashierSessionOf(Scope &scope)
{
    CashierSession session;
    session.state = scope.read(posSessionStateProvider);
    session.client = scope.read(posApiClientProvider);
    return session;
}

// Both parameters are taken by value, so the coroutine holds its own guarded pointer and its own
// share of the client while it waits. If the scope is already gone, the caller gets a default
// result instead of a dispatch.
QCoro::Task<POSServerPrintDispatchResult> dispatchQueuedThrough(
    QPointer<Scope> scope, std::shared_ptr<PosApiClient> client)
{
    if (!scope)
        co_return POSServerPrintDispatchResult {};
    QCoro::Task<POSServerPrintDispatchResult> dispatch
        = scope->read(posServerPrintDispatcherProvider).dispatchQueuedJobs(std::move(client));
    const POSServerPrintDispatchResult result = co_await std::move(dispatch);
    co_return result;
}

CashierServices cashierServicesOf(Scope &scope)
{
    CashierServices services { scope.read(posPreferencesStoreProvider) };
    services.catalogCache = &scope.read(posCatalogCacheRepositoryProvider);
    services.handleUnauthorized
        = [&scope] { scope.read(posSessionControllerProvider).handleUnauthorized(); };
    // The policy is read at each call, not once here, so the controller sees the one in force when
    // it asks.
    services.discountPolicy
        = [&scope] { return scope.read(cashierDiscountPolicyControllerProvider).state().policy; };
    const QPointer<Scope> guarded(&scope);
    services.dispatchQueuedPrintJobs = [guarded](std::shared_ptr<PosApiClient> client) {
        return dispatchQueuedThrough(guarded, std::move(client));
    };
    return services;
}

} // namespace

// The first function makes the controller and gives it its session; the second runs for later
// session records on the same object, so pointers and signal connections to it stay valid.
const Provider<CashierController> cashierControllerProvider { { "cashierControllerProvider" },
    [](Scope &scope) {
        auto controller = std::make_unique<CashierController>(cashierServicesOf(scope));
        controller->rebuild(cashierSessionOf(scope));
        return controller;
    },
    [](CashierController &controller, Scope &scope) {
        controller.rebuild(cashierSessionOf(scope));
    } };

// Members are initialised in the header's order, so m_services is ready when the catalog behaviour
// takes its cache from it. The behaviours receive a controller still under construction: their
// constructors may keep the reference but must not call on behaviours created after them.
CashierController::CashierController(CashierServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_memberAndBill(std::make_unique<CashierMemberAndBillState>(*this))
    , m_orderContinuation(std::make_unique<CashierOrderContinuationState>(*this))
    , m_loadedOrderBenefits(std::make_unique<CashierLoadedOrderBenefitsState>(*this))
    , m_benefits(std::make_unique<CashierBenefitsState>(*this))
    , m_benefitSubmission(std::make_unique<CashierBenefitSubmissionState>(*this))
    , m_itemAdjustment(std::make_unique<CashierItemAdjustmentState>(*this))
    , m_orderSubmission(std::make_unique<CashierOrderSubmissionState>(*this))
    , m_orderContext(std::make_unique<CashierOrderContextState>(*this))
    , m_catalogRefresh(std::make_unique<CashierCatalogRefreshState>(*this, m_services.catalogCache))
{
    // Assigned directly because there is no earlier state to compare with and nobody can be
    // connected to stateChanged yet.
    m_state = CashierState::initial(m_language);
    // Shortly after start the stored language replaces the initial one.
    QTimer::singleShot(0, this, [this] { posSpawn(loadStoredLanguage()); });
}

// The other services stay empty: no catalog cache, no print dispatch, no known discount policy,
// and the system clock.
CashierController::CashierController(POSPreferencesStore &preferences, QObject *parent)
    : CashierController(CashierServices { preferences }, parent)
{
}

CashierController::~CashierController()
{
    // The behaviours are members, so they still exist here and can be stopped before they are
    // destroyed.
    discardState();
}

// The one way to replace the record after construction. Besides storing it, this drops what the
// submission attempt remembers once the ticket no longer matches it.
void CashierController::setState(CashierState state)
{
    // An equal record emits nothing, so callers may set a state without first checking whether it
    // differs.
    if (state == m_state)
        return;
    // Stored before the checks below, because they judge the new ticket and not the one it
    // replaces.
    m_state = std::move(state);
    // An order made of the draft belongs to it only while the ticket still holds the draft: once
    // the ticket shows an order or is emptied, an equal draft later is a new order.
    if (!m_state.hasDraftOnlyTicket()) {
        m_orderSubmission->attempt().forgetCreatedOrder();
        m_orderSubmission->attempt().forgetUnconfirmedCreate();
    }
    // An addition in doubt belongs to the ticket while it still adds those lines to that order.
    if (const auto &doubt = m_orderSubmission->attempt().unconfirmedAppend(); doubt
        && !(m_state.appendModeActive && m_state.appendOrderId == doubt->orderId
            && keepsLines(m_state.pendingLines(), doubt->lines)))
        m_orderSubmission->attempt().forgetUnconfirmedAppend();
    // Emitted last, so listeners that read the submission attempt find it already in step with the
    // ticket.
    emit stateChanged();
}

void CashierController::handleUnauthorized()
{
    if (m_services.handleUnauthorized)
        m_services.handleUnauthorized();
}

std::optional<CashierDiscountPolicy> CashierController::discountPolicy() const
{
    return m_services.discountPolicy ? m_services.discountPolicy() : std::nullopt;
}

QDateTime CashierController::now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
}

// Gives nullopt when there is no client or no dispatcher, which callers can tell apart from a
// dispatch that ran and returned a result.
QCoro::Task<std::optional<POSServerPrintDispatchResult>>
CashierController::dispatchQueuedPrintJobs()
{
    // A share of its own keeps this client alive through the wait, even if a rebuild replaces
    // m_session meanwhile.
    const std::shared_ptr<PosApiClient> client = m_session.client;
    if (!client || !m_services.dispatchQueuedPrintJobs)
        co_return std::nullopt;
    QCoro::Task<POSServerPrintDispatchResult> dispatch = m_services.dispatchQueuedPrintJobs(client);
    const POSServerPrintDispatchResult result = co_await std::move(dispatch);
    co_return result;
}

// Leaves m_state as it is; rebuild replaces it afterwards. The counters rise before the behaviours
// are disposed of, so anything that disposal sets going already sees the new numbers.
void CashierController::discardState()
{
    ++m_sessionGeneration;
    ++m_loadGeneration;
    m_catalogRefresh->disposeCatalogRefresh();
    m_benefits->disposeCashierBenefitsState();
    m_orderSubmission->disposeOrderSubmission();
    m_itemAdjustment->disposeItemAdjustment();
}

// The order matters: discardState raises the session generation that build captures, and build
// reads the new m_session. Called the other way round, the catalog load queued by build would find
// its generation outdated and never start.
void CashierController::rebuild(CashierSession session)
{
    discardState();
    m_session = std::move(session);
    setState(build());
}

// Chooses the starting state by session phase. It returns the state without storing it; only the
// authenticated phase also queues work.
CashierState CashierController::build()
{
    const PosSessionState &session = m_session.state;
    switch (session.phase) {
    case PosSessionPhase::demo:
        // The demo catalog is at hand, so this state is ready at once and nothing is requested.
        return catalogState(cashierDemoCatalog(), CashierState::initial(m_language));
    case PosSessionPhase::authenticated: {
        // Right after this step, and only for this build.
        const quint64 generation = m_sessionGeneration;
        // Waits for the event loop because rebuild stores the state only after build returns; a
        // load started here would work on the old one. With two rebuilds in a row, say generations
        // 4 and 5, the first callback finds 4 against 5 and does nothing, so one load starts. The
        // timer is bound to this object and does not fire after its destruction.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_sessionGeneration)
                posSpawn(m_catalogRefresh->loadCatalog());
        });
        return CashierState::initial(m_language, session.currency)
            .copyWith({ .catalogStatus = CatalogStatus::loading });
    }
    default:
        return CashierState::initial(m_language);
    }
}

// Runs once, started from the constructor's timer. The controller may be destroyed during the
// read, so self is checked before any member is touched again.
QCoro::Task<> CashierController::loadStoredLanguage()
{
    QPointer<CashierController> self(this);
    std::optional<QString> stored;
    try {
        stored
            = co_await m_services.preferences.getString(QString::fromLatin1(languagePreferenceKey));
    } catch (...) {
        // A failed read leaves the current language in force.
        co_return;
    }
    // A language chosen while the preference was being read wins.
    if (!self || m_languageChosen || !stored || stored->trimmed().isEmpty())
        co_return;
    const QString normalized = normalizePOSLocale(*stored);
    if (normalized == m_state.langCode)
        co_return;
    // Kept beside the state because build starts from m_language; without this, the next session
    // change would bring the former language back.
    m_language = normalized;
    setState(m_state.copyWith({ .langCode = normalized }));
    co_await reloadCatalogForLanguage();
}

// Takes the code by value, since a reference could dangle once the coroutine is suspended. The new
// language shows at once, while the catalog reload waits until the write has ended, whether or not
// it succeeded.
QCoro::Task<> CashierController::setLanguage(QString code)
{
    QPointer<CashierController> self(this);
    const QString normalized = normalizePOSLocale(code);
    // Set before the early return, so choosing the language already shown also keeps a stored one
    // that arrives later from replacing it.
    m_languageChosen = true;
    if (normalized == m_state.langCode)
        co_return;
    m_language = normalized;
    setState(m_state.copyWith({ .langCode = normalized }));
    try {
        co_await m_services.preferences.setString(
            QString::fromLatin1(languagePreferenceKey), normalized);
    } catch (...) {
        // The language is in force for this run either way; a failed write reports nothing.
    }
    // The write may outlast the controller, so members are used only if it still exists.
    if (self)
        co_await reloadCatalogForLanguage();
}

// Does nothing outside a signed-in session; the demo catalog is not built again for a language.
QCoro::Task<> CashierController::reloadCatalogForLanguage()
{
    // Dish names and the ticket's lines follow the language.
    if (m_session.state.phase == PosSessionPhase::authenticated)
        co_await m_catalogRefresh->loadCatalog(true);
}

void CashierController::requestLanguage(const QString &code)
{
    posSpawn(setLanguage(code));
}

// Puts a catalog into the given state and returns the result; the caller has to store it. The
// selected table is reconciled with the new table list first, and the ticket's lines are kept but
// localized from the new catalog.
CashierState CashierController::catalogState(
    const CashierCatalog &catalog, const CashierState &state) const
{
    CashierState next = m_orderContext->reconcileSelectedTableContext(state, catalog.tables);
    const auto hasCategory = [&](const QString &id) {
        return std::any_of(catalog.categories.cbegin(), catalog.categories.cend(),
            [&](const MenuCategory &category) { return category.id == id; });
    };
    // The selection survives if the new catalog still has it, otherwise it falls back to
    // "__all__", then to the first category. If "drinks" was selected and the catalog now has
    // "__all__" and "mains", the result is "__all__"; without any categories it stays empty.
    QString category;
    if (hasCategory(state.selectedCategoryId))
        category = state.selectedCategoryId;
    else if (hasCategory(QStringLiteral("__all__")))
        category = QStringLiteral("__all__");
    else if (!catalog.categories.isEmpty())
        category = catalog.categories.first().id;
    return next.copyWith({ .currency = catalog.currency,
        .lines = localizeTicketLinesForCatalog(state.lines, catalog),
        .categories = catalog.categories,
        .items = catalog.items,
        .tables = catalog.tables,
        .selectedCategoryId = category,
        .catalogStatus = CatalogStatus::ready,
        .catalogError = QString() });
}

// Looks the area up in the state's own table list: a dine-in ticket at table 7 gives table 7's
// area, or 0 if the list does not hold that table. The result can therefore change when a new
// table list arrives.
qint64 CashierController::catalogAreaId(const CashierState &state) const
{
    if (state.orderType != u"dine_in" || state.selectedTableId <= 0)
        return 0;
    for (const DiningTable &table : state.tables) {
        if (table.tableId == state.selectedTableId)
            return table.areaId;
    }
    return 0;
}

qsizetype CashierController::lineIndex(const QString &lineId) const
{
    for (qsizetype i = 0; i < m_state.lines.size(); ++i) {
        if (m_state.lines.at(i).id == lineId)
            return i;
    }
    return -1;
}

qsizetype CashierController::selectedIndex() const
{
    return m_state.selectedLineId ? lineIndex(*m_state.selectedLineId) : -1;
}

// Adds one portion, either to the line that already has this dish and configuration or as a new
// line. A ticket showing an existing order is not changed; it gets a hint in submitError instead.
void CashierController::addItemWithConfiguration(
    const MenuItem &item, const ItemConfiguration &configuration)
{
    if (m_state.submitting || item.soldOut)
        return;
    if (m_state.isViewingExistingOrder()) {
        setState(m_state.copyWith(
            { .submitError = posT(m_state.langCode, QStringLiteral("ticket.enter_append_hint")) }));
        return;
    }
    // A true result means the submission behaviour refuses the edit; the other edits in this class
    // use it the same way.
    if (m_orderSubmission->refuseDraftChange(DraftChange::add))
        return;
    // Adding the same dish with the same configuration twice gives one line of quantity 2. The id
    // is also used to select a newly appended line, so pendingTicketLine has to give its line this
    // same id.
    const QString id = ticketLineIdentity(item.id, configuration);
    if (const qsizetype index = lineIndex(id); index >= 0) {
        const TicketLine &existing = m_state.lines.at(index);
        replaceLine(index, existing.copyWith({ .quantity = existing.quantity + 1 }));
        return;
    }
    QList<TicketLine> lines = m_state.lines;
    lines.append(pendingTicketLine(item, configuration));
    // This path does not use writeLines, so the bill discount stays as it was. The previous order
    // number and error are emptied because a new dish has been taken.
    setState(m_state.copyWith({ .lines = std::move(lines),
        .selectedLineId = id,
        .lastOrderNo = QString(),
        .submitError = QString() }));
    // Comes after setState, so the benefits are invalidated with the new line already on the
    // ticket.
    m_benefits->invalidateCashierBenefits();
}

// Stores the lines and cuts the bill discount to what they still owe. With a discount of 3000 and
// lines now due 2000, it becomes 2000; with no lines left it becomes 0.
void CashierController::writeLines(QList<TicketLine> lines, std::optional<QString> selectedLineId)
{
    qint64 due = 0;
    for (const TicketLine &line : lines)
        due = cashier::addSaturating(due, line.dueMinor());
    const qint64 adjustment = std::clamp<qint64>(m_state.billAdjustmentMinor, 0, due);
    CashierStatePatch patch { .lines = std::move(lines), .billAdjustmentMinor = adjustment };
    // An unset field in the patch means no change, so having no selection needs the explicit clear
    // flag; otherwise the id of a removed line would stay selected.
    if (selectedLineId)
        patch.selectedLineId = selectedLineId;
    else
        patch.clearSelectedLineId = true;
    // A discount cut to nothing must not leave its type, rate or reason behind for a later one.
    if (adjustment == 0) {
        patch.billAdjustmentType = QStringLiteral("fixed");
        patch.billAdjustmentRateBasisPoints = 0;
        patch.clearBillAdjustmentReason = true;
    }
    // Lines and discount change in one step, so listeners never see the new lines with a bill
    // discount above their worth.
    setState(m_state.copyWith(patch));
    m_benefits->invalidateCashierBenefits();
}

// The shared end of the line edits: ignores a running submission or a bad index, and brings the
// line's discount into range before storing it.
void CashierController::replaceLine(qsizetype index, const TicketLine &line)
{
    if (m_state.submitting || index < 0 || index >= m_state.lines.size())
        return;
    TicketLine normalized = line;
    // A gift carries no discount, and a discount never exceeds the line's amount. If lowering the
    // quantity takes the amount from 1200 to 600, a discount of 1000 becomes 600.
    if (normalized.isGift) {
        normalized.discountMinor = 0;
        normalized.discountReason.clear();
    } else if (normalized.discountMinor > normalized.amountMinor()) {
        normalized.discountMinor = normalized.amountMinor();
    }
    // Edited in a copy: setState compares with m_state, so a change made in place would look like
    // no change and emit nothing.
    QList<TicketLine> lines = m_state.lines;
    lines[index] = normalized;
    // The changed line also becomes the selected one, so raising or lowering a quantity moves the
    // selection there.
    writeLines(std::move(lines), normalized.id);
}

void CashierController::incrementLine(const QString &lineId)
{
    const qsizetype index = lineIndex(lineId);
    // The refusal is asked last, only for a line that exists and is unsent. A running submission
    // is caught later, in replaceLine.
    if (index < 0 || m_state.lines.at(index).submitted
        || m_orderSubmission->refuseDraftChange(DraftChange::add, lineId))
        return;
    const TicketLine &line = m_state.lines.at(index);
    replaceLine(index, line.copyWith({ .quantity = line.quantity + 1 }));
}

void CashierController::decrementLine(const QString &lineId)
{
    const qsizetype index = lineIndex(lineId);
    if (index < 0 || m_state.lines.at(index).submitted)
        return;
    const TicketLine &line = m_state.lines.at(index);
    // Quantity 2 goes down to 1, but 1 removes the line. removeLine then asks about a removal, so
    // the lowering check below must not run first.
    if (line.quantity <= 1) {
        removeLine(lineId);
        return;
    }
    if (!m_orderSubmission->refuseDraftChange(DraftChange::lower, lineId))
        replaceLine(index, line.copyWith({ .quantity = line.quantity - 1 }));
}

void CashierController::removeLine(const QString &lineId)
{
    if (m_state.submitting)
        return;
    const qsizetype index = lineIndex(lineId);
    if (index < 0 || m_state.lines.at(index).submitted
        || m_orderSubmission->refuseDraftChange(DraftChange::remove, lineId))
        return;
    QList<TicketLine> remaining;
    for (const TicketLine &line : m_state.lines) {
        if (line.id != lineId)
            remaining.append(line);
    }
    // The last remaining line is selected, whichever was selected before: removing A from A, B, C
    // selects C.
    std::optional<QString> selected;
    if (!remaining.isEmpty())
        selected = remaining.last().id;
    writeLines(std::move(remaining), selected);
}

// The id is not checked. One without a line makes selectedIndex return -1, and the discount and
// gift methods then do nothing.
void CashierController::selectLine(const QString &lineId)
{
    setState(m_state.copyWith({ .selectedLineId = lineId }));
}

// Limits the count to 1 to 99, so 0 becomes 1 and 120 becomes 99. The refusal is asked only if the
// limited count differs from the present one.
void CashierController::setGuestCount(int count)
{
    if (m_state.submitting
        || (std::clamp(count, 1, 99) != m_state.guestCount
            && m_orderSubmission->refuseDraftChange(DraftChange::context)))
        return;
    setState(m_state.copyWith({ .guestCount = std::clamp(count, 1, 99) }));
}

void CashierController::setRightMode(CashierRightMode mode)
{
    // Going to the menu while a table is being picked for a new ticket gives up that pick; other
    // mode changes keep the intent.
    setState(m_state.copyWith({ .rightMode = mode,
        .clearOrderContextIntent
        = mode == CashierRightMode::menu && m_state.selectingTableForNewTicket }));
}

void CashierController::setSearchQuery(const QString &query)
{
    if (m_state.rightMode == CashierRightMode::tables)
        setState(m_state.copyWith({ .tableSearchQuery = query }));
    else
        setState(m_state.copyWith({ .menuSearchQuery = query }));
}

void CashierController::selectCategory(const QString &categoryId)
{
    setState(m_state.copyWith({ .selectedCategoryId = categoryId }));
}

void CashierController::setTableAreaFilter(const QString &area)
{
    setState(m_state.copyWith({ .rightMode = CashierRightMode::tables,
        .tableAreaFilter = area == u"全部" ? QString() : area }));
}

void CashierController::clearSubmitError()
{
    if (!m_state.submitError.isEmpty())
        setState(m_state.copyWith({ .submitError = QString() }));
}

void CashierController::cancelOrderLoad()
{
    // Only the counter moves; the state on show is left alone.
    raiseLoadGeneration();
}

void CashierController::applyBillAdjustment(
    qint64 amountMinor, const QString &discountType, qint64 rateBasisPoints, const QString &reason)
{
    if (m_state.submitting || m_orderSubmission->refuseDraftChange(DraftChange::benefit))
        return;
    // The discount stays between 0 and the billable amount: 1500 on a bill of 1200 becomes 1200.
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    const qint64 amount
        = std::clamp<qint64>(amountMinor, 0, std::max<qint64>(0, m_state.billableMinor()));
    // A discount of nothing is a clearing, so type, rate and reason are reset too.
    if (amount == 0) {
        clearBillAdjustment();
        return;
    }
    setState(m_state.copyWith({ .billAdjustmentMinor = amount,
        .billAdjustmentType = discountType,
        .billAdjustmentRateBasisPoints = rateBasisPoints,
        .billAdjustmentReason = reason }));
}

void CashierController::clearBillAdjustment()
{
    // The refusal is asked only when there is a discount to take away.
    if (m_state.submitting
        || (m_state.billAdjustmentMinor > 0
            && m_orderSubmission->refuseDraftChange(DraftChange::benefit)))
        return;
    setState(m_state.copyWith({ .billAdjustmentMinor = 0,
        .billAdjustmentType = QStringLiteral("fixed"),
        .billAdjustmentRateBasisPoints = 0,
        .clearBillAdjustmentReason = true }));
}

void CashierController::applySelectedLineDiscount(qint64 amountMinor, const QString &reason)
{
    const qsizetype index = selectedIndex();
    if (index < 0)
        return;
    const TicketLine &line = m_state.lines.at(index);
    // A gift has nothing left to discount, and a submitted line is no longer edited here.
    if (line.isGift || line.submitted
        || m_orderSubmission->refuseDraftChange(DraftChange::benefit, line.id))
        return;
    // Limited to the line's amount; replaceLine then goes on to fit the bill discount to the
    // lowered total.
    const qint64 amount
        = std::clamp<qint64>(amountMinor, 0, std::max<qint64>(0, line.amountMinor()));
    replaceLine(index,
        line.copyWith({ .discountMinor = amount,
            .discountReason = reason.trimmed(),
            .clearDiscountReason = amount == 0 }));
}

void CashierController::clearSelectedLineDiscount()
{
    const qsizetype index = selectedIndex();
    if (index < 0 || m_state.lines.at(index).submitted)
        return;
    // Without a discount there is nothing to refuse, so the question is skipped.
    if (m_state.lines.at(index).discountMinor > 0
        && m_orderSubmission->refuseDraftChange(DraftChange::benefit, m_state.lines.at(index).id))
        return;
    replaceLine(index,
        m_state.lines.at(index).copyWith({ .discountMinor = 0, .clearDiscountReason = true }));
}

bool CashierController::applySelectedLineGift(const QString &reason, const QString &reasonCode)
{
    // replaceLine checks this as well but returns nothing; without the check here a gift it
    // ignored would be reported as applied.
    if (m_state.submitting)
        return false;
    const qsizetype index = selectedIndex();
    const QString trimmed = reason.trimmed();
    if (index < 0 || trimmed.isEmpty() || m_state.lines.at(index).submitted
        || m_orderSubmission->refuseDraftChange(DraftChange::benefit, m_state.lines.at(index).id))
        return false;
    // The line's discount is dropped, and the reason code is stored trimmed and in lower case;
    // unlike the reason, it may be empty.
    replaceLine(index,
        m_state.lines.at(index).copyWith({ .discountMinor = 0,
            .isGift = true,
            .giftReasonCode = reasonCode.trimmed().toLower(),
            .giftReason = trimmed,
            .clearDiscountReason = true }));
    return true;
}

void CashierController::clearSelectedLineGift()
{
    const qsizetype index = selectedIndex();
    if (index < 0 || m_state.lines.at(index).submitted)
        return;
    if (m_state.lines.at(index).isGift
        && m_orderSubmission->refuseDraftChange(DraftChange::benefit, m_state.lines.at(index).id))
        return;
    // A discount the line had before it became a gift does not come back, because marking the gift
    // set it to 0.
    replaceLine(
        index, m_state.lines.at(index).copyWith({ .isGift = false, .clearGiftReason = true }));
}

} // namespace quorvale
