#pragma once

#include "core/pos_async.h"
#include "core/scope.h"
#include "shared/printing/health/pos_printer_health_probe.h"
#include "shared/printing/health/pos_printer_health_state.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvale {

// Knows whether each printable printer can be reached: probes them all at start and every
// minute, learns from every real print, and prints test pages on request.
class POSPrinterHealthController : public QObject
{
    Q_OBJECT
public:
    using SettingsLoader = std::function<QCoro::Task<NetworkESCPOSPrinterSettings>()>;
    using TestPagePrinter =
        std::function<QCoro::Task<>(NetworkESCPOSPrinterProfile profile, QString terminalName)>;
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::seconds periodicInterval{60};
    static constexpr std::chrono::seconds bluetoothPeriodicPause{120};
    static constexpr int batchSize = 3;

    struct Services {
        std::shared_ptr<POSPrinterHealthProbe> probe;
        // Before the second probe of a printer that failed its first.
        std::chrono::milliseconds retryDelay{5000};
        bool autoStart = true;
        // The stored printer settings unless given.
        SettingsLoader loadSettings = {};
        // Prints the test page of one profile; fails with the reason.
        TestPagePrinter printTestPage = {};
        // UTC now unless given.
        Clock clock = {};
        std::shared_ptr<const PosDelay> delay = std::make_shared<PosDelay>();
    };

    explicit POSPrinterHealthController(Services services, QObject *parent = nullptr);
    ~POSPrinterHealthController() override;

    const POSPrinterHealthState &state() const { return m_state; }

    // One check of every printable profile. The call that starts a pass completes when it and
    // any pass asked for meanwhile have finished; a call during a pass only asks for one more
    // and completes at once. Fails only when the settings cannot be loaded.
    QCoro::Task<> refresh(bool periodic = false);
    void recordSuccess(const QString &profileId);
    void recordPrintFailure(const QString &profileId, const QString &errorText);
    // Refreshes first while nothing was loaded yet.
    QCoro::Task<QSet<qint64>> readyPrinterIds();
    QCoro::Task<> printTestPage(QString profileId, QString terminalName);

    // Stops the periodic pass; what runs finishes without it.
    void dispose();

    static QString missingProfileMessage();

signals:
    void stateChanged();

private:
    void setState(POSPrinterHealthState state);
    QDateTime now() const;
    QCoro::Task<> runBatch(QList<NetworkESCPOSPrinterProfile> batch, bool periodic);
    QCoro::Task<> checkProfile(NetworkESCPOSPrinterProfile profile, bool periodic);
    void recordFailure(const QString &profileId, const QString &reason, bool actualPrintFailure);

    Services m_services;
    POSPrinterHealthState m_state;
    QTimer m_periodicTimer;
    bool m_running = false;
    bool m_rerun = false;
};

extern const Provider<POSPrinterHealthController> posPrinterHealthControllerProvider;
extern const Provider<std::shared_ptr<POSPrinterHealthProbe>> posPrinterHealthProbeProvider;
extern const Provider<std::chrono::milliseconds> posPrinterHealthRetryDelayProvider;
extern const Provider<bool> posPrinterHealthAutoStartProvider;

} // namespace quorvale
