#pragma once

#include "shared/presentation/pos_text_controller.h"
#include "shared/printing/profiles/pos_printer_profile.h"
#include "shared/printing/transport/system_printer_endpoint.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

namespace quorvale {

// The editable copy of one printer profile: seven texts that the fields edit in place and five
// values that the card changes, with what the profile card shows of them. The card that owns
// the form applies the rules between forms; a form knows only itself and the facts the card
// hands it (language, the system's printers).
class PrinterProfileForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("forms belong to the printer settings card")
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(PosTextController *name READ name CONSTANT)
    Q_PROPERTY(PosTextController *host READ host CONSTANT)
    Q_PROPERTY(PosTextController *port READ port CONSTANT)
    Q_PROPERTY(PosTextController *bluetoothAddress READ bluetoothAddress CONSTANT)
    Q_PROPERTY(PosTextController *bluetoothDeviceName READ bluetoothDeviceName CONSTANT)
    Q_PROPERTY(PosTextController *usbDeviceId READ usbDeviceId CONSTANT)
    Q_PROPERTY(PosTextController *usbDeviceName READ usbDeviceName CONSTANT)
    Q_PROPERTY(int purpose READ purposeValue WRITE setPurposeValue NOTIFY changed)
    Q_PROPERTY(int connectionType READ connectionTypeValue NOTIFY changed)
    Q_PROPERTY(int paperWidth READ paperWidthValue WRITE setPaperWidthValue NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool defaultForUnmatched READ defaultForUnmatched NOTIFY changed)
    // What the profile card shows, from the texts as typed.
    Q_PROPERTY(bool canPrint READ canPrint NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString defaultHelp READ defaultHelp NOTIFY changed)
    Q_PROPERTY(QVariantList usbOptions READ usbOptions NOTIFY changed)
    Q_PROPERTY(int usbIndex READ usbIndex NOTIFY changed)
    Q_PROPERTY(QString usbDropdownKey READ usbDropdownKey NOTIFY changed)
    Q_PROPERTY(QString usbHelp READ usbHelp NOTIFY changed)
    Q_PROPERTY(bool usbHelpIsError READ usbHelpIsError NOTIFY changed)
    Q_PROPERTY(bool systemPrintersLoading READ systemPrintersLoading NOTIFY changed)
public:
    explicit PrinterProfileForm(const NetworkESCPOSPrinterProfile &profile,
                                QObject *parent = nullptr);

    // A stored backup printer is edited, and saved again, as a front-receipt printer.
    static PrinterProfileForm *fromProfile(const NetworkESCPOSPrinterProfile &profile,
                                           QObject *parent = nullptr);
    // The profile of the texts as typed, trimmed; a port that is no integer gives 9100.
    NetworkESCPOSPrinterProfile toProfile() const;

    QString id() const { return m_id; }
    PosTextController *name() { return &m_name; }
    PosTextController *host() { return &m_host; }
    PosTextController *port() { return &m_port; }
    PosTextController *bluetoothAddress() { return &m_bluetoothAddress; }
    PosTextController *bluetoothDeviceName() { return &m_bluetoothDeviceName; }
    PosTextController *usbDeviceId() { return &m_usbDeviceId; }
    PosTextController *usbDeviceName() { return &m_usbDeviceName; }
    const PosTextController &nameText() const { return m_name; }
    const PosTextController &hostText() const { return m_host; }
    const PosTextController &portText() const { return m_port; }
    const PosTextController &bluetoothAddressText() const { return m_bluetoothAddress; }

    POSPrinterPurpose purpose() const { return m_purpose; }
    void setPurpose(POSPrinterPurpose purpose);
    int purposeValue() const { return int(m_purpose); }
    void setPurposeValue(int purpose) { setPurpose(POSPrinterPurpose(purpose)); }
    POSPrinterConnectionType connectionType() const { return m_connectionType; }
    int connectionTypeValue() const { return int(m_connectionType); }
    POSPrinterPaperWidth paperWidth() const { return m_paperWidth; }
    void setPaperWidth(POSPrinterPaperWidth width);
    int paperWidthValue() const { return int(m_paperWidth); }
    void setPaperWidthValue(int width) { setPaperWidth(POSPrinterPaperWidth(width)); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool defaultForUnmatched() const { return m_defaultForUnmatched; }
    void setDefaultForUnmatched(bool value);

    // The facts of the card that the form's texts depend on.
    void setLangCode(const QString &langCode);
    void setSystemPrinters(const QList<SystemPrinterEndpoint> &printers, bool loading,
                           const QString &error);

    bool canPrint() const { return toProfile().canPrint(); }
    QString statusText() const;
    QString defaultHelp() const;
    bool systemPrintersLoading() const { return m_systemPrintersLoading; }
    // The USB drop-down: a saved printer that is not detected first, then every USB printer of
    // the system, available or not; each {value, text}.
    QVariantList usbOptions() const;
    // The entry of the saved id; -1 when no id is saved.
    int usbIndex() const;
    // Changes with the form, the saved id and the listed ids, so that the drop-down is built
    // again from scratch for a new list or a new choice.
    QString usbDropdownKey() const;
    QString usbHelp() const;
    bool usbHelpIsError() const { return !m_systemPrinterError.isEmpty(); }
    // Sets the USB id, and the name of the first USB printer of that id.
    Q_INVOKABLE void chooseUsbPrinter(const QString &id);

signals:
    void changed();

private:
    QList<SystemPrinterEndpoint> usbPrinters() const;

    QString m_id;
    PosTextController m_name;
    PosTextController m_host;
    PosTextController m_port;
    PosTextController m_bluetoothAddress;
    PosTextController m_bluetoothDeviceName;
    PosTextController m_usbDeviceId;
    PosTextController m_usbDeviceName;
    POSPrinterPurpose m_purpose = POSPrinterPurpose::frontReceipt;
    POSPrinterConnectionType m_connectionType = POSPrinterConnectionType::network;
    POSPrinterPaperWidth m_paperWidth = POSPrinterPaperWidth::mm80;
    bool m_enabled = false;
    bool m_defaultForUnmatched = false;

    QString m_langCode = QStringLiteral("en");
    QList<SystemPrinterEndpoint> m_systemPrinters;
    bool m_systemPrintersLoading = false;
    QString m_systemPrinterError;
};

} // namespace quorvale
