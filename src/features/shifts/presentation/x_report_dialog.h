#pragma once

#include "features/shifts/presentation/shift_report_row.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>

#include <optional>

class QQuickItem;

namespace quorvale {

class Scope;
class ShiftController;

// The X report document of the open shift as the X report dialog shows it: the shift's cash
// figures and one row per payment method.
class XReportDocument
{
public:
    XReportDocument(QJsonObject report, QString sessionCurrency);

    // The shift's currency when the document names one, else the restaurant's.
    QString currency() const;
    bool hasShift() const;
    // " · " and the last six characters of the shift number; empty without one.
    QString shiftSuffix() const;
    // Opening cash, then the expected cash (the cash row's, else the shift's).
    QList<ShiftReportRow> cashRows(const QString &langCode) const;
    QList<ShiftReportRow> methodRows(const QString &langCode) const;

private:
    QJsonObject shift() const;

    QJsonObject m_report;
    QString m_sessionCurrency;
};

// The read-only X report preview: it loads the document when shown and again on refresh; a
// failure shows the controller's message and can only be closed.
class XReportDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showXReportDialog")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    // {label, value, heavy} per row.
    Q_PROPERTY(QVariantList cashRows READ cashRows NOTIFY changed)
    Q_PROPERTY(QVariantList methodRows READ methodRows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY changed)
public:
    XReportDialogState(Scope &scope, QObject *parent = nullptr);

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    QString title() const;
    QString subtitle() const;
    QString description() const;
    QVariantList cashRows() const;
    QVariantList methodRows() const;
    QString emptyText() const;
    bool canRefresh() const { return !m_loading && m_error.isEmpty(); }
    const std::optional<QJsonObject> &report() const { return m_report; }

    // Loads the document; only the first call counts.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    QCoro::Task<> load();

signals:
    void changed();

private:
    QString text(const char *en, const char *es, const char *zh) const;
    XReportDocument document() const;

    Scope &m_scope;
    QPointer<ShiftController> m_shift;
    QString m_langCode = QStringLiteral("en");
    bool m_started = false;
    bool m_loading = true;
    QString m_error;
    std::optional<QJsonObject> m_report;
};

// Opens the X report preview over the window of `context`; completes when it has closed.
QCoro::Task<> showXReportDialog(QPointer<QQuickItem> context);

} // namespace quorvale
