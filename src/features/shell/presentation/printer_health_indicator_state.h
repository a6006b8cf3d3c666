#pragma once

#include "shared/printing/health/pos_printer_health_controller.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>



namespace quorvale {

// What the top bar's printer indicator shows, from the health state and the language: whether
// it is there at all (a printer is unreachable), its colour, the alert text and the count.
class PrinterHealthIndicatorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(POSPrinterHealthController *health READ health WRITE setHealth NOTIFY inputsChanged)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY inputsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY viewChanged)
    Q_PROPERTY(QColor color READ color NOTIFY viewChanged)
    Q_PROPERTY(QString alertText READ alertText NOTIFY viewChanged)
    Q_PROPERTY(int count READ count NOTIFY viewChanged)
public:
    explicit PrinterHealthIndicatorState(QObject *parent = nullptr);

    POSPrinterHealthController *health() const { return m_health; }
    void setHealth(POSPrinterHealthController *health);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);

    bool shown() const;
    QColor color() const;
    QString alertText() const;
    int count() const;

    // The health dialog over the window of `context`, for this language and terminal.
    Q_INVOKABLE void openDialog(QQuickItem *context, const QString &terminalLabel);

signals:
    void inputsChanged();
    void viewChanged();

private:
    const POSPrinterHealthState &healthState() const;

    QPointer<POSPrinterHealthController> m_health;
    QMetaObject::Connection m_following;
    QString m_langCode = QStringLiteral("en");
};

} // namespace quorvale
