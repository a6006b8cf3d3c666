#pragma once

#include "core/scope.h"

#include <QObject>

namespace quorvale {

enum class RefundPhase { idle, loading, ready, submitting, reconciliationRequired, succeeded, failed };

struct RefundState {
    RefundPhase phase = RefundPhase::idle;
    bool operator==(const RefundState &) const = default;
};

// One refund; lives while a refund dialog holds it.
class RefundController : public QObject
{
    Q_OBJECT
public:
    explicit RefundController(QObject *parent = nullptr) : QObject(parent) {}
    const RefundState &state() const { return m_state; }

signals:
    void stateChanged();

protected:
    void setState(RefundState state)
    {
        if (state == m_state)
            return;
        m_state = state;
        emit stateChanged();
    }

private:
    RefundState m_state;
};

extern const AutoDisposeProvider<RefundController> refundControllerProvider;

} // namespace quorvale
