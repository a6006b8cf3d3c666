/*
 * Suspends a caller until the shared run emits finished; a null or already done completion returns
 * at once.
 */
#include "features/cashier/application/cashier_completion.h"

#include <QCoro/QCoroSignal>

namespace quorvale {

QCoro::Task<> CashierCompletion::wait(std::shared_ptr<CashierCompletion> completion)
{
    if (completion && !completion->isDone())
        co_await qCoro(completion.get(), &CashierCompletion::finished);
}

} // namespace quorvale
