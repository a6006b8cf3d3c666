/*
 * Serves a flat list of finished row texts to a view by role. The owner replaces the whole list
 * through setRows, which compares it with the rows held and tells the view either nothing, new
 * texts or a reset. Reading computes nothing.
 */
#include "features/orders/presentation/order_list_model.h"

#include <algorithm>

namespace quorvale {

int OrderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    // Refuses an index that is out of range, from another model or below a parent, so at() is not
    // reached with a bad row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const OrderRowView &row = m_rows.at(index.row());
    switch (role) {
    case OrderIdRole:
        return row.orderId;
    case LabelRole:
        return row.label;
    case TypeLabelRole:
        return row.typeLabel;
    case StatusLabelRole:
        return row.statusLabel;
    case ContextRole:
        return row.context;
    case TotalTextRole:
        return row.totalText;
    case TimeTextRole:
        return row.timeText;
    default:
        return {};
    }
}

QHash<int, QByteArray> OrderListModel::roleNames() const
{
    return {
        { OrderIdRole, "orderId" },
        { LabelRole, "label" },
        { TypeLabelRole, "typeLabel" },
        { StatusLabelRole, "statusLabel" },
        { ContextRole, "context" },
        { TotalTextRole, "totalText" },
        { TimeTextRole, "timeText" },
    };
}

void OrderListModel::setRows(QList<OrderRowView> rows)
{
    if (rows == m_rows)
        return;
    // The sizes come first because std::equal walks m_rows as far as rows reaches. Ids 7, 8 after
    // 7, 8 update texts; 8, 7 reset.
    const bool sameOrders = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
            [](const OrderRowView &a, const OrderRowView &b) { return a.orderId == b.orderId; });
    if (!sameOrders) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    m_rows = std::move(rows);
    // The list cannot be empty here, as two empty lists were equal above, so the last index is
    // valid.
    emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

} // namespace quorvale
