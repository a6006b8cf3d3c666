#pragma once

#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_dialog.h"
#include "shared/presentation/pos_text_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace quorvale {

// The Promo code tab of the benefits dialog: the typed code, validated and applied by the
// cashier state, its outcome, and the member coupon chosen with the member. It exists while the
// tab is shown and starts from the ticket's code.
class CashierBenefitsPromotionPanelState : public CashierBenefitsPanelState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosTextController *codeField READ codeField CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString lockText READ lockText NOTIFY viewChanged)
    Q_PROPERTY(QString automaticNotice READ automaticNotice NOTIFY viewChanged)
    Q_PROPERTY(QString codeLabel READ codeLabel NOTIFY viewChanged)
    Q_PROPERTY(QString codeHint READ codeHint NOTIFY viewChanged)
    Q_PROPERTY(bool fieldEnabled READ fieldEnabled NOTIFY viewChanged)
    Q_PROPERTY(QString removeLabel READ removeLabel NOTIFY viewChanged)
    Q_PROPERTY(QString validateLabel READ validateLabel NOTIFY viewChanged)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY viewChanged)
    Q_PROPERTY(bool canValidate READ canValidate NOTIFY viewChanged)
    // "valid", "error" or "info", with its text.
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY viewChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY viewChanged)
    Q_PROPERTY(QString couponText READ couponText NOTIFY viewChanged)
public:
    explicit CashierBenefitsPromotionPanelState(QObject *parent = nullptr);

    PosTextController *codeField() { return &m_code; }

    bool busy() const;
    QString lockText() const;
    QString automaticNotice() const;
    QString codeLabel() const;
    QString codeHint() const;
    bool fieldEnabled() const;
    QString removeLabel() const;
    QString validateLabel() const;
    bool canRemove() const;
    bool canValidate() const;
    QString statusKind() const;
    QString statusText() const;
    QString couponText() const;

    // The button, and the field's own submit (keyboard closed with a value, Enter). Nobody
    // waits for them.
    Q_INVOKABLE void validate();
    Q_INVOKABLE void submitField();
    Q_INVOKABLE void remove();

    QCoro::Task<> runValidate();

private:
    void start() override;
    bool editable() const;
    // A code the cashier state changed (stored, cleared) replaces the typed text unless the
    // typed text already reads as that code.
    void follow() override;

    PosTextController m_code;
    QString m_lastCode;
};

} // namespace quorvale
