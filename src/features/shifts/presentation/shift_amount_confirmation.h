#pragma once

#include "features/shifts/domain/shift_payment_reconciliation.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

class QQuickItem;

namespace quorvale {

// The second look before a shift is opened or closed: every method's system figure, count and
// difference with its reason. It finishes with true only from its confirm button.
class ShiftAmountConfirmationDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showShiftAmountConfirmationDialog")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY textsChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY textsChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY textsChanged)
    // Per entry: {label, counted, facts: [{label, value, highlighted}], note, sharedText}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY textsChanged)
public:
    ShiftAmountConfirmationDialogState(
        QList<ShiftPaymentReconciliationEntry> entries, bool opening, QObject *parent = nullptr);

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    QString title() const;
    QString explanation() const;
    QString confirmLabel() const;
    QVariantList entries() const;

    Q_INVOKABLE void confirm() { finish(true); }
    Q_INVOKABLE void cancel() { finish(false); }

signals:
    void textsChanged();

private:
    QString text(const char *en, const char *es, const char *zh) const;

    QList<ShiftPaymentReconciliationEntry> m_entries;
    bool m_opening;
    QString m_langCode = QStringLiteral("en");
};

// True only when staff pressed the confirm button; a tap outside does not close it.
QCoro::Task<bool> showShiftAmountConfirmationDialog(
    QPointer<QQuickItem> context, QList<ShiftPaymentReconciliationEntry> entries, bool opening);

} // namespace quorvale
