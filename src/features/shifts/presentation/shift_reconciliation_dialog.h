#pragma once

#include "features/shifts/domain/shift_payment_reconciliation.h"
#include "features/shifts/presentation/shift_payment_balance_input_card_state.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QVariantList>

#include <optional>

class QQuickItem;

namespace quorvale {

class ShiftController;

// The open-shift and close-shift dialogs, one state for both: it loads the payment-method rows,
// keeps one input card per row, checks the counts, asks for the second confirmation and sends the
// counts through the shift controller. A closed shift turns the close dialog into its Z report.
// Every answer is applied only while the dialog is still open.
class ShiftReconciliationDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showOpenShiftDialog or showCloseShiftDialog")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(bool opening READ opening CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showsLoadError READ showsLoadError NOTIFY changed)
    Q_PROPERTY(QString loadErrorText READ loadErrorText NOTIFY changed)
    Q_PROPERTY(bool showsCards READ showsCards NOTIFY changed)
    Q_PROPERTY(QList<QObject *> cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(QString submitError READ submitError NOTIFY changed)
    Q_PROPERTY(bool showsSubmitError READ showsSubmitError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(QString reloadAmountsLabel READ reloadAmountsLabel NOTIFY changed)
    Q_PROPERTY(bool showsZReport READ showsZReport NOTIFY changed)
    Q_PROPERTY(QString zReportTitle READ zReportTitle NOTIFY changed)
    Q_PROPERTY(QString zReportSubtitle READ zReportSubtitle NOTIFY changed)
    // {label, value, heavy} per row.
    Q_PROPERTY(QVariantList zReportCashRows READ zReportCashRows NOTIFY changed)
    Q_PROPERTY(QVariantList zReportSummaryRows READ zReportSummaryRows NOTIFY changed)
    Q_PROPERTY(QString zReportEmptyText READ zReportEmptyText NOTIFY changed)
public:
    ShiftReconciliationDialogState(QPointer<ShiftController> controller, bool opening,
        QString sessionCurrency, QObject *parent = nullptr);

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    bool opening() const { return m_opening; }
    QString icon() const;
    QString title() const;
    QString subtitle() const;
    bool loading() const { return m_loading; }
    bool showsLoadError() const { return !m_loading && m_loadFailed; }
    QString loadErrorText() const;
    bool showsCards() const { return !m_loading && !m_loadFailed && !showsZReport(); }
    QList<QObject *> cards() const;
    QString submitError() const { return m_submitError; }
    bool showsSubmitError() const;
    bool busy() const;
    bool canSubmit() const;
    QString submitLabel() const;
    QString retryLabel() const;
    QString reloadAmountsLabel() const;
    bool showsZReport() const { return m_closeAnswer.has_value(); }
    QString zReportTitle() const;
    QString zReportSubtitle() const;
    QVariantList zReportCashRows() const;
    QVariantList zReportSummaryRows() const;
    QString zReportEmptyText() const;

    const QList<ShiftPaymentBalanceInputCardState *> &balanceCards() const { return m_cards; }
    const std::optional<QJsonObject> &closeAnswer() const { return m_closeAnswer; }
    // The counting rule over the rows and what was typed; none blocks the submission.
    std::optional<QList<ShiftPaymentReconciliationEntry>> entries() const;
    // The brief message when the counts cannot be sent.
    QString invalidCountsText() const;

    // Loads the rows; only the first call counts.
    Q_INVOKABLE void start();
    // Loads the rows again, dropping what was typed.
    Q_INVOKABLE void reload();
    // Checks, confirms and sends the counts; `context` shows the confirmation and messages.
    Q_INVOKABLE void review(QQuickItem *context);

    // The same operations, awaited.
    QCoro::Task<> load();
    QCoro::Task<> reviewAndSubmit(QPointer<QQuickItem> context);

signals:
    void changed();
    void cardsChanged();

private:
    QString text(const char *en, const char *es, const char *zh) const;
    void replaceInputs(const QList<ShiftPaymentMethodBalance> &rows);
    void loadFailed(const QString &message);
    void run(QCoro::Task<> task);

    QPointer<ShiftController> m_controller;
    bool m_opening;
    QString m_sessionCurrency;
    QString m_langCode = QStringLiteral("en");
    QList<ShiftPaymentBalanceInputCardState *> m_cards;
    bool m_started = false;
    bool m_loading = true;
    bool m_loadFailed = false;
    QString m_loadError;
    QString m_submitError;
    bool m_reviewing = false;
    quint64 m_loadSequence = 0;
    std::optional<QJsonObject> m_closeAnswer;
};

// Opens the open-shift dialog over the window of `context`; completes when it closes. Whether a
// shift is open afterwards is read from the shift state.
QCoro::Task<> showOpenShiftDialog(QPointer<QQuickItem> context);
// Opens the close-shift dialog; after a successful close it shows the Z report until closed.
QCoro::Task<> showCloseShiftDialog(QPointer<QQuickItem> context);

} // namespace quorvale
