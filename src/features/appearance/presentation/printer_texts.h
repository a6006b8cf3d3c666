#pragma once

#include "shared/printing/profiles/pos_printer_profile.h"
#include "shared/printing/transport/system_printer_endpoint.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

namespace quorvale {

// Every label, help line, status line and failure message about printers in the settings, in
// the terminal's language.
namespace PrinterTexts {

// What staff read for a failed printer operation: advice for the failures whose words it knows
// (permissions, a refused local save, an unreachable printer), else the failure's own text;
// network failures of a given network profile name its host and port.
QString operationErrorMessage(const QString &langCode, const QString &failure,
                              const NetworkESCPOSPrinterProfile *profile = nullptr);
QString operationErrorMessage(const QString &langCode, std::exception_ptr failure,
                              const NetworkESCPOSPrinterProfile *profile = nullptr);
QString profileStatusText(const QString &langCode, const NetworkESCPOSPrinterProfile &profile);
// The endpoint in words, the same in every language.
QString profileEndpointText(const NetworkESCPOSPrinterProfile &profile);
QString defaultPrinterName(const QString &langCode, POSPrinterPurpose purpose);
QString purposeLabel(const QString &langCode, POSPrinterPurpose purpose);
QString connectionTypeLabel(const QString &langCode, POSPrinterConnectionType type);
QString connectionTypeHelp(const QString &langCode, POSPrinterConnectionType type);
QString connectionTypeUnavailable(const QString &langCode, POSPrinterConnectionType type);
QString paperWidthLabel(const QString &langCode, POSPrinterPaperWidth width);
QString systemPrinterOptionLabel(const QString &langCode, const SystemPrinterEndpoint &printer);
QString discoverySourceLabel(const QString &langCode, const QString &source);
QString cashierDefaultPrinterHelp(const QString &langCode, POSPrinterPurpose purpose);

// An inline text of the printer screens in the terminal's language.
QString adhoc(const QString &langCode, const char *en, const char *es, const char *zh);

} // namespace PrinterTexts

// The printer texts for QML: the choices of the drop-downs and chips, each {value, text}.
class PrinterLabels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit PrinterLabels(QObject *parent = nullptr) : QObject(parent) {}

    // Kitchen, bar and front receipt, in that order.
    Q_INVOKABLE static QVariantList purposeOptions(const QString &langCode);
    // 58 mm and 80 mm.
    Q_INVOKABLE static QVariantList paperWidthOptions(const QString &langCode);
    Q_INVOKABLE static QString connectionTypeLabel(int type, const QString &langCode);
    Q_INVOKABLE static QString connectionTypeIcon(int type);
    Q_INVOKABLE static QString unavailableText(int type, const QString &langCode);
    // The inline texts of the printer screens by a short name; an unknown name warns.
    Q_INVOKABLE static QString t(const QString &name, const QString &langCode);
};

} // namespace quorvale
