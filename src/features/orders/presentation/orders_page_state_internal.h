#pragma once

// Small steps the orders page's source files share; not for use outside them.

#include "features/orders/data/orders_repository.h"

#include <exception>
#include <functional>

namespace quorvale::orderspage {

// A 401 ends the staff session: it goes to the session, whether the page is still shown or
// not, and shows nothing; the shell then leaves the page.
inline bool endsSession(std::exception_ptr failure, const std::function<void()> &unauthorized)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OrdersFailure &ordersFailure) {
        if (!ordersFailure.unauthorized())
            return false;
        if (unauthorized)
            unauthorized();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace quorvale::orderspage
