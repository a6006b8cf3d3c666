#pragma once

#include "core/scope.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace quorvale {

class PosApiClient;

enum class POSPrinterBindingSaveStatus {
    synced,
    localOnlyUnauthenticated,
    localOnlyPermissionDenied,
    localOnlyRemoteFailed,
};

struct POSPrinterBindingSaveResult {
    // The merged settings after a synced save, else the settings as they were given.
    NetworkESCPOSPrinterSettings settings;
    POSPrinterBindingSaveStatus status = POSPrinterBindingSaveStatus::localOnlyUnauthenticated;
    // The failure's text for a failed call; empty otherwise.
    QString message;
};

// A printer of the restaurant still bound to another terminal.
struct POSPrinterBindingIssue {
    qint64 printerId = 0;
    QString printerName;
    QString connectionType; // as the service sent it
    QString host;
    qint64 port = 0;
    QString bluetoothDeviceId;
    QString usbDeviceId;
    qint64 ownerTerminalId = 0;
    QString ownerTerminalName;
    bool ownerTerminalOnline = false;
    qint64 pendingPrintJobCount = 0;

    static POSPrinterBindingIssue fromMap(const QJsonObject &map);

    bool operator==(const POSPrinterBindingIssue &) const = default;
};

// How a save's outcome is told: its text, whether it is an error, and the notice's colour.
struct PrinterBindingSaveStatusPresentation {
    QString text;
    bool isError = false;
    QColor color;
};

// Keeps the terminal's printers and the restaurant's record in step: saves the printers
// locally, then publishes every printable one as a binding of this terminal and merges the
// answer back; lists the printers still bound to another terminal and moves one here. An
// answer of 401 does not sign anyone out here: the save reports it as a failed sync.
class POSPrinterBindingService
{
public:
    POSPrinterBindingService(qint64 restaurantId, bool mayUpdateRestaurantSettings,
                             std::shared_ptr<PosApiClient> client);

    bool isSignedIn() const { return m_client && m_restaurantId > 0; }

    // The printers still bound to another terminal; none while signed out.
    QCoro::Task<QList<POSPrinterBindingIssue>> loadIssues();
    // Only a failure of the first local save is thrown; every later one becomes the status.
    QCoro::Task<POSPrinterBindingSaveResult> save(NetworkESCPOSPrinterSettings settings);
    // The settings as stored after the move.
    QCoro::Task<NetworkESCPOSPrinterSettings> takeOver(POSPrinterBindingIssue issue);

private:
    QCoro::Task<QSet<qint64>> currentCloudPrinterIds();

    qint64 m_restaurantId;
    bool m_mayUpdateRestaurantSettings;
    std::shared_ptr<PosApiClient> m_client;
};

// One binding of the save body; "printer_id" only for an id among the restaurant's printers.
QJsonObject printerBindingPayload(const NetworkESCPOSPrinterProfile &profile,
                                  const QSet<qint64> &cloudPrinterIds);
// Whether every sent binding stands, by its endpoint, among the answer's printers.
bool cloudContainsEveryBinding(const QJsonObject &answer, const QJsonArray &sent);
PrinterBindingSaveStatusPresentation printerBindingSaveStatusMessage(
    const QString &langCode, const POSPrinterBindingSaveResult &result);

// A new service for every session record and REST client.
extern const Provider<std::shared_ptr<POSPrinterBindingService>> posPrinterBindingServiceProvider;

} // namespace quorvale
