// Print-job lease requests of the terminal as print executor, and the restaurant's printers,
// printer bindings and receipt settings.
#include "shared/data/api/pos_api_client.h"

#include "shared/data/api/pos_request_fields.h"

namespace quorvale {

namespace {

// Job 42 with the action "start" gives "/v2/pos/print-jobs/42/start". The action is inserted as it
// stands, so it must be a plain Latin-1 path word.
QString printJobPath(qint64 jobId, const char *action)
{
    return QStringLiteral("/v2/pos/print-jobs/%1/%2").arg(jobId).arg(QLatin1String(action));
}

// The parts stand in the opposite order to the path: job 42 and "start" give "print-job-start-42".
// Action and id are both in the scope, so two steps of one job, or one step of two jobs, do not
// share it.
QString printJobScope(const char *action, qint64 jobId)
{
    return QStringLiteral("print-job-%1-%2").arg(QLatin1String(action)).arg(jobId);
}

// Complete and fail name the lease only as far as the queued report still knows it.
PosRequestFields &knownLease(PosRequestFields &fields, const QString &executorInstanceId,
                             const QString &claimToken, qint64 claimGeneration)
{
    // Adds to the caller's own object and returns a reference to it, so that object must outlive
    // the result. An empty id, an empty token and a generation of 0 add no members at all.
    return fields.ifNotEmpty("executor_instance_id", executorInstanceId)
        .ifNotEmpty("claim_token", claimToken)
        .ifPositive("claim_generation", claimGeneration);
}

// The strict counterpart of knownLease, used by start and defer: all three members are written
// even when empty or zero. The result is a value, so a caller can append further members before
// taking the body.
PosRequestFields fullLease(const QString &executorInstanceId, const QString &claimToken,
                           qint64 claimGeneration)
{
    PosRequestFields fields;
    fields.always("executor_instance_id", executorInstanceId)
        .always("claim_token", claimToken)
        .always("claim_generation", claimGeneration);
    return fields;
}

// `rest` may hold several segments and is inserted without escaping. Restaurant 7 with
// "printers/bindings" gives "/v2/pos/restaurants/7/printers/bindings".
QString restaurantPath(qint64 restaurantId, const QString &rest)
{
    return QStringLiteral("/v2/pos/restaurants/%1/%2").arg(restaurantId).arg(rest);
}

} // namespace

// Sends the same request as claimPrintJobText and differs only in passing the answer through
// asRecord.
QCoro::Task<QJsonObject> PosApiClient::claimPrintJob(QString executorInstanceId,
                                                     std::optional<QList<qint64>> readyPrinterIds,
                                                     std::optional<QString> idempotencyKey)
{
    // The arguments are moved into the inner coroutine, so they must not be read here afterwards.
    // That coroutine holds the client alive itself, and asRecord is static, so nothing here
    // touches the client after the wait.
    auto claiming = claimPrintJobText(std::move(executorInstanceId), std::move(readyPrinterIds),
                                      std::move(idempotencyKey));
    co_return asRecord(co_await std::move(claiming));
}

QCoro::Task<QByteArray> PosApiClient::claimPrintJobText(QString executorInstanceId,
                                                        std::optional<QList<qint64>> readyPrinterIds,
                                                        std::optional<QString> idempotencyKey)
{
    PosRequestFields fields;
    fields.always("executor_instance_id", executorInstanceId);
    // An unset list and an empty one are different requests: unset leaves "ready_printer_ids" out,
    // while an empty list still sends the member.
    if (readyPrinterIds)
        fields.always("ready_printer_ids", posIdList(*readyPrinterIds));
    // Holds the client until the answer has arrived, even if the caller drops its own pointer
    // meanwhile. The client must therefore be owned by a shared_ptr; otherwise shared_from_this
    // throws.
    auto self = shared_from_this();
    // The scope has no job id, unlike those of the later steps, because the request itself names
    // no job. The body bytes are returned unparsed.
    co_return co_await self->sendRaw(
        "POST", QStringLiteral("/v2/pos/print-jobs/claim"), {},
        self->writeHeaders(QStringLiteral("print-job-claim"), idempotencyKey), fields.body());
}

QCoro::Task<QJsonObject> PosApiClient::startPrintJob(qint64 jobId, QString executorInstanceId,
                                                     QString claimToken, qint64 claimGeneration,
                                                     std::optional<QString> idempotencyKey)
{
    // This is no coroutine: path, body and scope are built before it returns, and the caller gets
    // the task of post directly. The whole lease is sent, even if a part is empty.
    return post(printJobPath(jobId, "start"),
                fullLease(executorInstanceId, claimToken, claimGeneration).body(),
                printJobScope("start", jobId), std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::completePrintJob(qint64 jobId, QString executorInstanceId,
                                                        QString claimToken, qint64 claimGeneration,
                                                        std::optional<QString> idempotencyKey)
{
    PosRequestFields fields;
    // The returned reference can be ignored because `fields` is changed in place. If nothing of
    // the lease is known, the body is empty and only the path names the job.
    knownLease(fields, executorInstanceId, claimToken, claimGeneration);
    return post(printJobPath(jobId, "complete"), fields.body(), printJobScope("complete", jobId),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::failPrintJob(qint64 jobId, QString executorInstanceId,
                                                    QString claimToken, qint64 claimGeneration,
                                                    QString errorMessage, bool retry,
                                                    bool safeToRetry,
                                                    std::optional<QString> idempotencyKey)
{
    PosRequestFields fields;
    // Both flags are sent when false too, so the service always gets an explicit answer to each.
    // The lease members follow only where they are known, as in completePrintJob.
    fields.always("error_message", errorMessage)
        .always("retry", retry)
        .always("safe_to_retry", safeToRetry);
    knownLease(fields, executorInstanceId, claimToken, claimGeneration);
    return post(printJobPath(jobId, "fail"), fields.body(), printJobScope("fail", jobId),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::deferPrintJob(qint64 jobId, QString executorInstanceId,
                                                     QString claimToken, qint64 claimGeneration,
                                                     QString failureStage, QString failureCode,
                                                     QString errorMessage,
                                                     std::optional<QString> idempotencyKey)
{
    // The temporary from fullLease lives until the end of this statement, long enough for the
    // chain, and `body` keeps the finished object. The lease is sent whole here, unlike in
    // failPrintJob.
    const QJsonObject body = fullLease(executorInstanceId, claimToken, claimGeneration)
                                 .always("failure_stage", failureStage)
                                 .always("failure_code", failureCode)
                                 .always("error_message", errorMessage)
                                 .body();
    return post(printJobPath(jobId, "defer"), body, printJobScope("defer", jobId),
                std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::getPrinters(qint64 restaurantId)
{
    return get(restaurantPath(restaurantId, QStringLiteral("printers")));
}

QCoro::Task<QJsonObject> PosApiClient::savePrinterBindings(qint64 restaurantId, QJsonArray items)
{
    // The array is sent as given, and an empty one still goes out as "items". The caller cannot
    // supply an idempotency key for this write.
    return put(restaurantPath(restaurantId, QStringLiteral("printers/bindings")),
               PosRequestFields().always("items", items).body(),
               QStringLiteral("printer-bindings-save"));
}

QCoro::Task<QJsonObject> PosApiClient::takeOverPrinterBinding(qint64 restaurantId, qint64 printerId,
                                                              qint64 expectedOwnerTerminalId)
{
    // Printer 5 of restaurant 7 gives the path
    // "/v2/pos/restaurants/7/printers/5/binding-takeovers" and the scope
    // "printer-binding-takeover-5". The expected owner is sent whatever its value, 0 included.
    return post(
        restaurantPath(restaurantId,
                       QStringLiteral("printers/%1/binding-takeovers").arg(printerId)),
        PosRequestFields().always("expected_owner_terminal_id", expectedOwnerTerminalId).body(),
        QStringLiteral("printer-binding-takeover-%1").arg(printerId));
}

QCoro::Task<QJsonObject> PosApiClient::getReceiptSettings(qint64 restaurantId)
{
    return get(restaurantPath(restaurantId, QStringLiteral("print-settings")));
}

QCoro::Task<QJsonObject> PosApiClient::saveReceiptSettings(qint64 restaurantId, bool footerEnabled,
                                                           QString footerText,
                                                           bool ensureRefundReceiptRoute)
{
    // The footer text goes along even when the footer is switched off, and a text of spaces only
    // is sent as an empty one. The refund route member appears only when true, so false is
    // expressed by its absence.
    const QJsonObject body = PosRequestFields()
                                 .always("footer_enabled", footerEnabled)
                                 .always("footer_text", footerText.trimmed())
                                 .ifTrue("ensure_refund_receipt_route", ensureRefundReceiptRoute)
                                 .body();
    // Writes to the same path that getReceiptSettings reads.
    return put(restaurantPath(restaurantId, QStringLiteral("print-settings")), body,
               QStringLiteral("receipt-settings-save"));
}

} // namespace quorvale
