#pragma once

#include <QAbstractListModel>
#include <QList>

namespace quorvale {

// A list model over rows of value records that changes only what changed: when the new rows
// have the same keys in the same order, each differing row signals its own change; any other
// list resets the model. One more line on a ticket thus repaints one delegate, not all.
template <class Row>
class CashierRowModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    const QList<Row> &rows() const { return m_rows; }

protected:
    // `key` gives a row's identity.
    template <class Key>
    void replaceRows(QList<Row> rows, Key key)
    {
        bool sameRows = rows.size() == m_rows.size();
        for (qsizetype i = 0; sameRows && i < rows.size(); ++i)
            sameRows = key(rows.at(i)) == key(m_rows.at(i));
        if (!sameRows) {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return;
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == m_rows.at(i))
                continue;
            m_rows[i] = rows.at(i);
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at);
        }
    }
    // Replaces the row at `at` (a valid row) and signals it when it differs.
    void replaceRow(qsizetype at, Row row)
    {
        if (row == m_rows.at(at))
            return;
        m_rows[at] = std::move(row);
        const QModelIndex changed = index(int(at));
        emit dataChanged(changed, changed);
    }
    // The row of a valid index of this model, else none.
    const Row *rowAt(const QModelIndex &index) const
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return nullptr;
        return &m_rows.at(index.row());
    }

private:
    QList<Row> m_rows;
};

} // namespace quorvale
