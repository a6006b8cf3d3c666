#pragma once

#include "features/manual_transfer/domain/manual_transfer_request.h"
#include "shared/presentation/pos_dialog_host.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QQuickItem;

namespace quorvale {

// The reason a proof is rejected with: Reject closes the dialog only with a reason that is not
// blank, and then with that reason trimmed.
class ManualTransferRejectDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through rejectManualTransferProof")
    Q_PROPERTY(PosTextController *reasonField READ reasonField CONSTANT)
public:
    explicit ManualTransferRejectDialogState(QObject *parent = nullptr);

    PosTextController *reasonField() { return &m_reason; }
    // Finishes with the trimmed reason; a blank one leaves the dialog open.
    Q_INVOKABLE void submit();

private:
    PosTextController m_reason;
};

// Asks staff to confirm that the money arrived, then confirms the request. True when the service
// accepted it and the screen that started it (`context`) is still shown; the realtime notice of
// the request is then resolved and a short message says so.
QCoro::Task<bool> confirmManualTransferReceipt(
    QPointer<QQuickItem> context, ManualTransferRequest request, QString langCode);
// Asks for a reason, then rejects the proof; true on the same terms.
QCoro::Task<bool> rejectManualTransferProof(
    QPointer<QQuickItem> context, ManualTransferRequest request, QString langCode);

} // namespace quorvale
