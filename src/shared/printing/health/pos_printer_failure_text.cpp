#include "shared/printing/health/pos_printer_failure_text.h"

#include "shared/data/api/pos_api_exception.h"

namespace quorvale {

QString posPrinterFailureText(std::exception_ptr failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &e) {
        // Its what() is only the code; the message is what staff can act on.
        return e.message().trimmed().isEmpty() ? e.code() : e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

} // namespace quorvale
