#pragma once

#include "features/appearance/presentation/printer_settings_card_state.h"
#include "shared/presentation/pos_dialog_host.h"
#include "shared/printing/discovery/printer_discovery_service.h"

#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

// What the pick dialogs read of one of the card's forms, its texts as typed.
struct PrinterPickForm {
    POSPrinterConnectionType connectionType = POSPrinterConnectionType::network;
    QString host;
    QString portText;
    QString bluetoothAddress;

    static QList<PrinterPickForm> of(const QList<PrinterProfileForm *> &forms);
};

// What the two pick dialogs share: the chosen purpose and paper width, which survive every
// search and reload, and the card's forms, only read.
class PrinterPickDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int purpose READ purposeValue WRITE setPurposeValue NOTIFY changed)
    Q_PROPERTY(int paperWidth READ paperWidthValue WRITE setPaperWidthValue NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    PrinterPickDialogState(std::shared_ptr<PrinterDiscoveryService> discovery,
                           QList<PrinterPickForm> forms, QString langCode,
                           POSPrinterPurpose purpose, QObject *parent = nullptr);

    int purposeValue() const { return int(m_purpose); }
    void setPurposeValue(int purpose);
    int paperWidthValue() const { return int(m_paperWidth); }
    void setPaperWidthValue(int width);
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    // One {title, subtitle, bound} per entry, in order.
    virtual QVariantList rows() const = 0;

signals:
    void changed();

protected:
    void setBusy(bool busy, const QString &errorText = {});

    std::shared_ptr<PrinterDiscoveryService> m_discovery;
    QList<PrinterPickForm> m_forms;
    QString m_langCode;
    POSPrinterPurpose m_purpose;
    POSPrinterPaperWidth m_paperWidth = POSPrinterPaperWidth::mm80;
    bool m_busy = true;
    QString m_errorText;
};

// The LAN search: searches once it is open and again on "Search again"; binding a printer
// ends it with that printer, purpose and paper width.
class PrinterDiscoveryDialogState : public PrinterPickDialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the printer settings card")
public:
    PrinterDiscoveryDialogState(std::shared_ptr<PrinterDiscoveryService> discovery,
                                QList<PrinterPickForm> forms, QString langCode,
                                QObject *parent = nullptr);

    QCoro::Task<> search();
    Q_INVOKABLE void searchAgain();
    // A printer is bound when a network form has its host and, as a number, its port.
    bool isBound(const DiscoveredESCPOSPrinter &printer) const;
    // The search targets: every network form's host and port (9100 when no number).
    QList<PrinterDiscoveryTarget> targets() const;
    const QList<DiscoveredESCPOSPrinter> &results() const { return m_results; }
    QVariantList rows() const override;
    Q_INVOKABLE void bind(int index);

    static std::optional<PrinterDiscoveryBinding> bindingOf(const QVariant &result);

private:
    QList<DiscoveredESCPOSPrinter> m_results;
};

// The paired Bluetooth printers: read once it is open and again on "Reload"; binding a device
// ends it with that device, purpose and paper width.
class BluetoothPrinterDialogState : public PrinterPickDialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the printer settings card")
    Q_PROPERTY(QString bannerTitle READ bannerTitle CONSTANT)
    Q_PROPERTY(QString bannerText READ bannerText CONSTANT)
public:
    BluetoothPrinterDialogState(std::shared_ptr<PrinterDiscoveryService> discovery,
                                QList<PrinterPickForm> forms, QString langCode,
                                QObject *parent = nullptr);

    QString bannerTitle() const;
    QString bannerText() const;
    QCoro::Task<> load();
    Q_INVOKABLE void reload();
    // Addresses compare without regard to case and surrounding blanks.
    bool isBound(const PairedBluetoothPrinterEndpoint &device) const;
    QVariantList rows() const override;
    Q_INVOKABLE void bind(int index);

    static std::optional<BluetoothPrinterBinding> bindingOf(const QVariant &result);

private:
    QList<PairedBluetoothPrinterEndpoint> m_devices;
};

} // namespace quorvale
