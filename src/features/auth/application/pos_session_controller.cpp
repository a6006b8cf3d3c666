#include "features/auth/application/pos_session_controller.h"

#include "core/pos_async.h"

#include <QTimer>

namespace quorvale {

const Provider<PosSessionController> posSessionControllerProvider{
    {"posSessionControllerProvider"}, [](Scope &) {
        auto controller = std::make_unique<PosSessionController>();
        auto *raw = controller.get();
        QTimer::singleShot(0, raw, [raw] { posSpawn(raw->restore()); });
        return controller;
    }};

PosSessionController::PosSessionController(QObject *parent) : QObject(parent) {}

void PosSessionController::setState(PosSessionState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

QCoro::Task<> PosSessionController::restore()
{
    // Nothing is bound to this device yet.
    PosSessionState next = m_state;
    next.phase = PosSessionPhase::unpaired;
    setState(std::move(next));
    co_return;
}

} // namespace quorvale
