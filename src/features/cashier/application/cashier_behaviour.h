#pragma once

#include "features/cashier/application/cashier_behaviour_host.h"

namespace quorvale {

// One behaviour of the cashier controller: it holds its own fields and works on the host's one
// state record.
class CashierBehaviour
{
public:
    explicit CashierBehaviour(CashierBehaviourHost &host)
        : m_host(host)
    {
    }
    virtual ~CashierBehaviour() = default;
    CashierBehaviour(const CashierBehaviour &) = delete;
    CashierBehaviour &operator=(const CashierBehaviour &) = delete;

protected:
    CashierBehaviourHost &host() const { return m_host; }

private:
    CashierBehaviourHost &m_host;
};

} // namespace quorvale
