#pragma once

#include "features/cashier/application/cashier_controller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <optional>

namespace quorvale {

// The state of a cashier view over the controller that QML hands it (`cashier: Cashier`): it
// follows the controller's state record and tells the view when what it shows changed.
//
// Most record changes touch one or two panels, and every binding on a NOTIFY signal is evaluated
// again when it is emitted, so a new record does not emit viewChanged blindly: the values of the
// properties it notifies are read and compared with the ones last announced, and it is emitted
// only when one differs. The models a view keeps follow every record through recordChanged,
// before that comparison.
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
    // A value this notifies changed (or may have: an emission from elsewhere is taken as one).
    void viewChanged();
    // The controller or its record changed, whether or not the view's values did.
    void recordChanged();

private:
    // Emits viewChanged when a value it notifies differs from the last announced one.
    void announceView();
    QVariantList announcedValues();
    void follow();

    QPointer<CashierController> m_cashier;
    QMetaObject::Connection m_following;
    // The properties viewChanged notifies, found on the first announcement (the subclass's
    // meta-object is not complete while the base is constructed).
    std::optional<QList<int>> m_announced;
    QVariantList m_shown;
    bool m_announcing = false;
};

} // namespace quorvale
