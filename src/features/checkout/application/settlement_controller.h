#pragma once

#include "core/scope.h"

#include <QObject>

namespace quorvale {

enum class SettlementPhase {
    idle,
    preparing,
    ready,
    submitting,
    awaitingPayment,
    reconciliationRequired,
    succeeded,
    failed,
};

struct SettlementState {
    SettlementPhase phase = SettlementPhase::idle;
    bool operator==(const SettlementState &) const = default;
};

// One checkout's settlement; lives while a settlement dialog holds it.
class SettlementController : public QObject
{
    Q_OBJECT
public:
    explicit SettlementController(QObject *parent = nullptr) : QObject(parent) {}
    const SettlementState &state() const { return m_state; }

signals:
    void stateChanged();

protected:
    void setState(SettlementState state)
    {
        if (state == m_state)
            return;
        m_state = state;
        emit stateChanged();
    }

private:
    SettlementState m_state;
};

extern const AutoDisposeProvider<SettlementController> settlementControllerProvider;

} // namespace quorvale
