#pragma once

#include "features/cashier/presentation/cashier_view_state.h"

#include <QStringList>

namespace quorvale {

// The right work panel's state: the menu or the dining-table board, as the cashier state's
// right mode says, with the names of the dishes or tables it shows.
class RightWorkPanelState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool tablesShown READ tablesShown NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QStringList entries READ entries NOTIFY viewChanged)
public:
    explicit RightWorkPanelState(QObject *parent = nullptr);

    bool tablesShown() const;
    QString title() const;
    QStringList entries() const;
};

} // namespace quorvale
