#include "features/cashier/application/cashier_controller.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_benefit_submission_state.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_item_adjustment_state.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/application/cashier_order_continuation_state.h"
#include "features/cashier/application/cashier_order_submission_state.h"
#include "shared/i18n/pos_locale.h"
#include "shared/preferences/pos_preferences_store.h"

#include <QPointer>
#include <QTimer>

namespace quorvale {

namespace {

// The session record and its client, read so that the controller is rebuilt with each new one.
CashierSession cashierSessionOf(Scope &scope)
{
    CashierSession session;
    session.state = scope.read(posSessionStateProvider);
    session.client = scope.read(posApiClientProvider);
    return session;
}

CashierServices cashierServicesOf(Scope &scope)
{
    CashierServices services{scope.read(posPreferencesStoreProvider)};
    services.handleUnauthorized = [&scope] {
        scope.read(posSessionControllerProvider).handleUnauthorized();
    };
    return services;
}

} // namespace

const Provider<CashierController> cashierControllerProvider{
    {"cashierControllerProvider"},
    [](Scope &scope) {
        auto controller = std::make_unique<CashierController>(cashierServicesOf(scope));
        controller->rebuild(cashierSessionOf(scope));
        return controller;
    },
    [](CashierController &controller, Scope &scope) {
        controller.rebuild(cashierSessionOf(scope));
    }};

CashierController::CashierController(CashierServices services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_memberAndBill(std::make_unique<CashierMemberAndBillState>(*this)),
      m_orderContinuation(std::make_unique<CashierOrderContinuationState>(*this)),
      m_loadedOrderBenefits(std::make_unique<CashierLoadedOrderBenefitsState>(*this)),
      m_benefits(std::make_unique<CashierBenefitsState>(*this)),
      m_benefitSubmission(std::make_unique<CashierBenefitSubmissionState>(*this)),
      m_itemAdjustment(std::make_unique<CashierItemAdjustmentState>(*this)),
      m_orderSubmission(std::make_unique<CashierOrderSubmissionState>(*this)),
      m_orderContext(std::make_unique<CashierOrderContextState>(*this)),
      m_catalogRefresh(std::make_unique<CashierCatalogRefreshState>(*this))
{
    m_state = CashierState::initial(m_language);
    // Shortly after start the stored language replaces the initial one.
    QTimer::singleShot(0, this, [this] { posSpawn(loadStoredLanguage()); });
}

CashierController::CashierController(POSPreferencesStore &preferences, QObject *parent)
    : CashierController(CashierServices{preferences}, parent)
{
}

CashierController::~CashierController()
{
    discardState();
}

void CashierController::setState(CashierState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void CashierController::handleUnauthorized()
{
    if (m_services.handleUnauthorized)
        m_services.handleUnauthorized();
}

QDateTime CashierController::now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc();
}

void CashierController::discardState()
{
    ++m_sessionGeneration;
    ++m_loadGeneration;
    m_catalogRefresh->disposeCatalogRefresh();
    m_benefits->disposeCashierBenefitsState();
}

void CashierController::rebuild(CashierSession session)
{
    discardState();
    m_session = std::move(session);
    setState(build());
}

CashierState CashierController::build()
{
    const PosSessionState &session = m_session.state;
    if (session.phase == PosSessionPhase::authenticated)
        return CashierState::initial(m_language, session.currency);
    return CashierState::initial(m_language);
}

QCoro::Task<> CashierController::loadStoredLanguage()
{
    QPointer<CashierController> self(this);
    std::optional<QString> stored;
    try {
        stored = co_await m_services.preferences.getString(
            QString::fromLatin1(languagePreferenceKey));
    } catch (...) {
        co_return;
    }
    // A language chosen while the preference was being read wins.
    if (!self || m_languageChosen || !stored || stored->trimmed().isEmpty())
        co_return;
    const QString normalized = normalizePOSLocale(*stored);
    if (normalized == m_state.langCode)
        co_return;
    m_language = normalized;
    setState(m_state.copyWith({.langCode = normalized}));
}

QCoro::Task<> CashierController::setLanguage(QString code)
{
    const QString normalized = normalizePOSLocale(code);
    m_languageChosen = true;
    if (normalized == m_state.langCode)
        co_return;
    m_language = normalized;
    setState(m_state.copyWith({.langCode = normalized}));
    try {
        co_await m_services.preferences.setString(QString::fromLatin1(languagePreferenceKey),
                                                  normalized);
    } catch (...) {
        // The language is in force for this run either way; a failed write reports nothing.
    }
}

void CashierController::requestLanguage(const QString &code)
{
    posSpawn(setLanguage(code));
}

CashierState CashierController::catalogState(const CashierCatalog &, const CashierState &state) const
{
    return state;
}

qint64 CashierController::catalogAreaId(const CashierState &) const
{
    return 0;
}

void CashierController::addItemWithConfiguration(const MenuItem &, const ItemConfiguration &) {}

void CashierController::replaceLine(qsizetype, const TicketLine &) {}

} // namespace quorvale
