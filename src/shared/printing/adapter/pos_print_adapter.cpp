/*
 * Stores what the preflight error and the prepared job are given, without checking it.
 */
#include "shared/printing/adapter/pos_print_adapter.h"

namespace quorvale {

// The what() bytes come from the member, since the parameter is already moved from; keep
// m_errorMessage declared before m_what.
POSPrintPreflightException::POSPrintPreflightException(
    QString failureStage, QString failureCode, QString errorMessage)
    : m_failureStage(std::move(failureStage))
    , m_failureCode(std::move(failureCode))
    , m_errorMessage(std::move(errorMessage))
    , m_what(m_errorMessage.toUtf8())
{
}

POSPreparedPrintJob::POSPreparedPrintJob(Operation send, Operation open, Operation close)
    : m_send(std::move(send))
    , m_open(std::move(open))
    , m_close(std::move(close))
{
}

} // namespace quorvale
