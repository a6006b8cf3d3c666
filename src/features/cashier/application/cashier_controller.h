#pragma once

#include "core/scope.h"
#include "features/cashier/domain/cashier_state.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace quorvale {

class POSPreferencesStore;

// Owns the ticket and the catalog; what the rest of the terminal reads of it so far is the
// cashier language and whether a submission is in flight.
class CashierController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString langCode READ langCode NOTIFY stateChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
public:
    static constexpr const char *languagePreferenceKey = "quorvale.pos.language";

    explicit CashierController(POSPreferencesStore &preferences, QObject *parent = nullptr);

    const CashierState &state() const { return m_state; }
    QString langCode() const { return m_state.langCode; }
    bool submitting() const { return m_state.submitting; }

    QCoro::Task<> setLanguage(QString code);
    // From QML: starts setLanguage without waiting.
    Q_INVOKABLE void requestLanguage(const QString &code);

    // Back to the first state, keeping only the language (a new session starts from here).
    void resetKeepingLanguage();

signals:
    void stateChanged();

protected:
    void setState(CashierState state);

private:
    QCoro::Task<> loadStoredLanguage();

    POSPreferencesStore &m_preferences;
    CashierState m_state;
    quint64 m_generation = 0;
    bool m_languageChosen = false;
};

extern const Provider<CashierController> cashierControllerProvider;

} // namespace quorvale
