#pragma once

#include <QString>

#include <exception>

namespace quorvale {

// The text form of a printing failure as staff and the service see it: a service error's
// message, any other error's own text; empty for something that is no exception.
QString posPrinterFailureText(std::exception_ptr failure);

} // namespace quorvale
