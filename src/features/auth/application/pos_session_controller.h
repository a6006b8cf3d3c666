#pragma once

#include "core/scope.h"
#include "features/auth/domain/pos_session_state.h"

#include <QObject>

#include <QCoro/QCoroTask>

namespace quorvale {

// Owns the terminal's identity, the credentials and the session record.
class PosSessionController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int phase READ phaseValue NOTIFY stateChanged)
public:
    explicit PosSessionController(QObject *parent = nullptr);

    const PosSessionState &state() const { return m_state; }
    int phaseValue() const { return static_cast<int>(m_state.phase); }

    // The start-up restore.
    QCoro::Task<> restore();

signals:
    void stateChanged();

protected:
    void setState(PosSessionState state);

private:
    PosSessionState m_state;
};

extern const Provider<PosSessionController> posSessionControllerProvider;

} // namespace quorvale
