#pragma once

#include "features/cashier/application/cashier_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace quorvale {

// The state of a cashier view over the controller that QML hands it (`cashier: Cashier`): it
// follows the controller's state record and tells the view whenever the record is replaced, so
// the view rebuilds from the new record.
class CashierViewState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(CashierController *cashier READ cashier WRITE setCashier NOTIFY cashierChanged)
public:
    explicit CashierViewState(QObject *parent = nullptr);

    CashierController *cashier() const { return m_cashier; }
    void setCashier(CashierController *cashier);

    // The followed record; a first state while no controller is set.
    const CashierState &cashierState() const;

signals:
    void cashierChanged();
    // The controller or its record changed.
    void viewChanged();

private:
    QPointer<CashierController> m_cashier;
    QMetaObject::Connection m_following;
};

} // namespace quorvale
