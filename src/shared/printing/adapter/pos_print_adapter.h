#pragma once

#include "shared/local_queue/pos_local_queue_types.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace quorvale {

// The printer could not be reached and not one byte has been sent, so the job may be offered
// again without risk of a second print.
class POSPrintPreflightException : public std::exception
{
public:
    // "connect" or "preflight"; an upper-case code of 1 to 64 characters from A-Z, 0-9, "_",
    // "." and "-"; a message for staff of at most 400 characters.
    POSPrintPreflightException(QString failureStage, QString failureCode, QString errorMessage);

    const QString &failureStage() const { return m_failureStage; }
    const QString &failureCode() const { return m_failureCode; }
    const QString &errorMessage() const { return m_errorMessage; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_failureStage;
    QString m_failureCode;
    QString m_errorMessage;
    QByteArray m_what;
};

// A routed, rendered and encoded job, not yet sent. open() reaches the printer (a second call
// while connected does nothing) and fails with POSPrintPreflightException when it cannot;
// send() writes the bytes over the open connection, or in one connection of its own when none
// is open; close() closes an open connection and does nothing otherwise.
class POSPreparedPrintJob
{
public:
    using Operation = std::function<QCoro::Task<>()>;

    POSPreparedPrintJob(Operation send, Operation open, Operation close);

    QCoro::Task<> open() const { return m_open(); }
    QCoro::Task<> send() const { return m_send(); }
    QCoro::Task<> close() const { return m_close(); }

private:
    Operation m_send;
    Operation m_open;
    Operation m_close;
};

// A printing back end as the print queue sees it.
class POSPrintAdapter
{
public:
    virtual ~POSPrintAdapter() = default;

    // Whether any local printer could print now.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Empty when available; else one sentence for staff.
    virtual QCoro::Task<QString> unavailableReason() = 0;
    // The service's printer ids this terminal can print to now.
    virtual QCoro::Task<QSet<qint64>> readyPrinterIds() = 0;
    // Routes, renders and encodes one print task; fails with an error whose text tells staff
    // why the job cannot be printed here.
    virtual QCoro::Task<std::optional<POSPreparedPrintJob>> preparePrintJob(POSLocalQueueTask task)
        = 0;
    // Prepares, opens, sends and closes; closes also after a failure.
    virtual QCoro::Task<> printJob(POSLocalQueueTask task) = 0;
};

} // namespace quorvale
