#include "features/cashier/application/cashier_controller.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/i18n/pos_locale.h"
#include "shared/preferences/pos_preferences_store.h"

#include <QPointer>
#include <QTimer>

namespace quorvale {

// Built from the session record: every new record returns the controller to its first state.
// The reset reads the record again so that the next record does the same.
const Provider<CashierController> cashierControllerProvider{
    {"cashierControllerProvider"},
    [](Scope &scope) {
        scope.read(posSessionStateProvider);
        return std::make_unique<CashierController>(scope.read(posPreferencesStoreProvider));
    },
    [](CashierController &controller, Scope &scope) {
        controller.resetKeepingLanguage();
        scope.read(posSessionStateProvider);
    }};

CashierController::CashierController(POSPreferencesStore &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
    // Shortly after start the stored language replaces the initial one.
    QTimer::singleShot(0, this, [this] { posSpawn(loadStoredLanguage()); });
}

void CashierController::setState(CashierState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

QCoro::Task<> CashierController::loadStoredLanguage()
{
    QPointer<CashierController> self(this);
    std::optional<QString> stored;
    try {
        stored = co_await m_preferences.getString(QString::fromLatin1(languagePreferenceKey));
    } catch (...) {
        co_return;
    }
    // A language chosen while the preference was being read wins.
    if (!self || m_languageChosen || !stored)
        co_return;
    CashierState next = m_state;
    next.langCode = normalizePOSLocale(*stored);
    setState(std::move(next));
}

QCoro::Task<> CashierController::setLanguage(QString code)
{
    const QString normalized = normalizePOSLocale(code);
    m_languageChosen = true;
    if (normalized == m_state.langCode)
        co_return;
    CashierState next = m_state;
    next.langCode = normalized;
    setState(std::move(next));
    try {
        co_await m_preferences.setString(QString::fromLatin1(languagePreferenceKey), normalized);
    } catch (...) {
        // The language is in force for this run either way; a failed write reports nothing.
    }
}

void CashierController::requestLanguage(const QString &code)
{
    posSpawn(setLanguage(code));
}

void CashierController::resetKeepingLanguage()
{
    ++m_generation;
    CashierState first;
    first.langCode = m_state.langCode;
    setState(std::move(first));
}

} // namespace quorvale
