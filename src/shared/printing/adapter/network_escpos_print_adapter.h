#pragma once

#include "shared/printing/adapter/pos_print_adapter.h"
#include "shared/printing/adapter/receipt_logo_source.h"
#include "shared/printing/document/escpos_printer_document.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"
#include "shared/printing/transport/printer_print_service.h"

#include <QJsonObject>

#include <functional>
#include <memory>

namespace quorvale {

struct NetworkESCPOSPrintAdapterOptions {
    // Where the ready printer ids come from; without it, the numeric ids of the printable
    // profiles.
    std::function<QCoro::Task<QSet<qint64>>()> readyPrinterIdsLoader = {};
    // Told after bytes reached a printer.
    std::function<void(const QString &profileId)> onPrinterHealthy = {};
    // Told after a failed open or send, with the error's text.
    std::function<void(const QString &profileId, const QString &error)> onPrinterFailure = {};
    // The transports; the platform's when not given.
    std::shared_ptr<PrinterPrintService> printService = {};
    // Which logo addresses are trusted; the build's trusted domain over https when not given.
    std::shared_ptr<const ReceiptLogoUrlPolicy> logoPolicy = {};
};

// Prints queued jobs on the terminal's ESC/POS printers: routes the payload to a profile,
// decodes it, replaces what the printer's code pages cannot print by rasters (receipt logos,
// rendered text), encodes it for the paper width and sends it over the profile's transport.
// Settings are loaded afresh by every operation; the only state kept is the logo cache.
class NetworkESCPOSPrintAdapter final : public POSPrintAdapter
{
public:
    explicit NetworkESCPOSPrintAdapter(NetworkESCPOSPrintAdapterOptions options = {});
    ~NetworkESCPOSPrintAdapter() override;

    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<QString> unavailableReason() override;
    QCoro::Task<QSet<qint64>> readyPrinterIds() override;
    // Never answers none: a job that cannot be printed here is a failure.
    QCoro::Task<std::optional<POSPreparedPrintJob>> preparePrintJob(
        POSLocalQueueTask task) override;
    QCoro::Task<> printJob(POSLocalQueueTask task) override;

    // The test page of the profile's paper width; transport errors pass on unchanged.
    QCoro::Task<> printTestPage(NetworkESCPOSPrinterProfile profile, QString terminalName);
    // Finished bytes in one connection; the health callbacks are not told.
    QCoro::Task<> printBytes(QByteArray bytes, NetworkESCPOSPrinterProfile profile, int timeoutMs);
    // Every block made printable: logos downloaded, text the code pages lack rasterised.
    QCoro::Task<ESCPOSPrinterDocument> resolveDocumentForPrinting(
        ESCPOSPrinterDocument document, int paperWidthMm);

    // The job's payload object: its "payload" member when that is an object, else the whole
    // decoded object; empty when the text is not a JSON object.
    static QJsonObject payloadFromTask(const POSLocalQueueTask &task);
    // The failure of an open, as the print queue reports it to the service.
    static POSPrintPreflightException preflightException(
        std::exception_ptr error, POSPrinterConnectionType connectionType);
    static QString noPrinterMessage();

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace quorvale
