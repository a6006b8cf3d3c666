#pragma once

#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

class QQuickItem;

namespace quorvale {

class POSPrinterHealthController;

// One opening of the printer health dialog: a card per unreachable printer, following the
// health state while open, with a retry, a test print per card and the way into the printer
// settings. A test print's outcome is shown at the foot of the window while the dialog is open
// and dropped once it has closed.
class PrinterHealthDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showPrinterHealthDialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT)
    Q_PROPERTY(QString testPrintLabel READ testPrintLabel CONSTANT)
    Q_PROPERTY(QString settingsLabel READ settingsLabel CONSTANT)
    Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)
    // One {profileId, name, connectionType, reason, checkLine} per unreachable printer.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY healthChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY healthChanged)
public:
    // What the dialog finishes with when staff ask for the printer settings.
    static constexpr auto openSettingsResult = "printerSettings";

    PrinterHealthDialogState(POSPrinterHealthController *health, QString langCode,
                             QString terminalLabel, QPointer<QQuickItem> messageArea,
                             QObject *parent = nullptr);

    QString title() const;
    QString retryLabel() const;
    QString testPrintLabel() const;
    QString settingsLabel() const;
    QString closeLabel() const;
    QVariantList cards() const { return m_cards; }
    bool checking() const { return m_checking; }

    // Checks every printer again (not awaited).
    Q_INVOKABLE void retry();
    Q_INVOKABLE void printTestPage(const QString &profileId);
    Q_INVOKABLE void openPrinterSettings();

signals:
    void healthChanged();

private:
    void follow();
    QCoro::Task<> runTestPrint(QString profileId);

    QPointer<POSPrinterHealthController> m_health;
    QString m_langCode;
    QString m_terminalLabel;
    QPointer<QQuickItem> m_messageArea;
    QVariantList m_cards;
    bool m_checking = false;
};

// Shows the printer health dialog over the window of `context` and completes when it is closed;
// asking for the printer settings there closes it and opens the settings on their Printing tab.
QCoro::Task<> showPrinterHealthDialog(QPointer<QQuickItem> context, QString langCode,
                                      QString terminalLabel);

// The standing alert at the foot of the window of `context` when printers are unreachable: the
// alert text and "View", which opens the health dialog; it replaces the message shown and stays
// until dismissed or replaced. Nothing is shown while every printer answers.
void showPrinterFailureAlert(QQuickItem *context, const QString &langCode,
                             const QString &terminalLabel);

} // namespace quorvale
