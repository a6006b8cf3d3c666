#pragma once

#include "features/manual_transfer/presentation/manual_transfer_detail_pane.h"
#include "features/manual_transfer/presentation/manual_transfer_proof_images.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QQuickItem;

namespace quorvale {

class Scope;
class ManualTransferController;
class ShiftController;

// The review of one transfer request opened from a realtime notice, over whatever screen is
// open. It works on the review controller of the transfer page, so it selects its request
// there, and it never shows the record of another request. A decision the service accepted
// closes it; its close button does nothing while a decision runs.
class ManualTransferReviewDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showManualTransferReviewDialog")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)
    Q_PROPERTY(bool canClose READ canClose NOTIFY changed)
    Q_PROPERTY(bool showsShiftBanner READ showsShiftBanner NOTIFY changed)
    Q_PROPERTY(bool canOpenShift READ canOpenShift NOTIFY changed)
    Q_PROPERTY(QString shiftBannerText READ shiftBannerText NOTIFY changed)
    Q_PROPERTY(QString shiftBannerButton READ shiftBannerButton NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // "detail", "failure" or "progress".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(ManualTransferDetailPane *detail READ detail CONSTANT)
public:
    ManualTransferReviewDialogState(Scope &scope, qint64 requestId, QObject *parent = nullptr);

    qint64 requestId() const { return m_requestId; }
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    QString title() const;
    QString closeLabel() const;
    bool canClose() const;
    bool showsShiftBanner() const;
    bool canOpenShift() const;
    QString shiftBannerText() const;
    QString shiftBannerButton() const;
    // The controller's error, shown above the detail while the request is shown.
    QString errorText() const;
    QString view() const;
    bool retrying() const;
    QString retryLabel() const;
    ManualTransferDetailPane *detail() { return m_detail; }

    // Loads the request; only the first call counts.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void close();
    Q_INVOKABLE void openShift(QQuickItem *context);

    // Selects the request, marking a waiting proof as under review only for staff who may
    // resolve it.
    QCoro::Task<> loadDetail();
    // Opens a shift, then loads the request again when a shift is open.
    QCoro::Task<> openShiftAndReload(QPointer<QQuickItem> context);

signals:
    void changed();

private:
    // The controller's record, only when it is this dialog's request.
    std::optional<ManualTransferRequest> shownRequest() const;
    void update();

    Scope &m_scope;
    qint64 m_requestId;
    QPointer<ManualTransferController> m_controller;
    QPointer<ShiftController> m_shift;
    QString m_langCode = QStringLiteral("en");
    bool m_started = false;
    ManualTransferProofShelf *m_shelf;
    ManualTransferDetailPane *m_detail;
};

// Opens the review of a transfer request over the window of `context`; a tap outside does not
// close it. Completes when it has closed.
QCoro::Task<> showManualTransferReviewDialog(QPointer<QQuickItem> context, qint64 requestId);

} // namespace quorvale
