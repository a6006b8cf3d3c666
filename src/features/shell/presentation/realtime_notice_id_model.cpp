/*
 * Keeps the event ids behind a list of notice cards and turns a new list into row changes for the
 * view. setIds drops repeated ids, removes the rows that are gone, then inserts the new ids in
 * place, or resets the model when the remaining ids changed order.
 */
#include "features/shell/presentation/realtime_notice_id_model.h"

#include <QSet>

namespace quorvale {

RealtimeNoticeIdModel::RealtimeNoticeIdModel(QObject *parent) : QAbstractListModel(parent) {}

int RealtimeNoticeIdModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant RealtimeNoticeIdModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size() || role != EventKeyRole)
        return {};
    return QString::number(m_ids.at(index.row()));
}

QHash<int, QByteArray> RealtimeNoticeIdModel::roleNames() const
{
    return {{EventKeyRole, "eventKey"}};
}

void RealtimeNoticeIdModel::setIds(const QList<qint64> &given)
{
    // One card per id: a card shows the first notice of its id, so a second row would only
    // repeat it.
    QList<qint64> ids;
    QSet<qint64> seen;
    for (qint64 id : given) {
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    if (ids == m_ids)
        return;
    const QSet<qint64> wanted(ids.cbegin(), ids.cend());
    // Runs backwards so that a removal does not shift the rows still to be checked.
    for (qsizetype row = m_ids.size() - 1; row >= 0; --row) {
        if (wanted.contains(m_ids.at(row)))
            continue;
        beginRemoveRows({}, int(row), int(row));
        m_ids.removeAt(row);
        endRemoveRows();
    }
    // The ids that stay must keep their order; otherwise the list starts over.
    const QSet<qint64> kept(m_ids.cbegin(), m_ids.cend());
    QList<qint64> keptInNewOrder;
    for (qint64 id : ids) {
        if (kept.contains(id))
            keptInNewOrder.append(id);
    }
    // Rows are never moved: [1, 2] becoming [2, 1] resets.
    if (keptInNewOrder != m_ids || kept.size() != m_ids.size()) {
        beginResetModel();
        m_ids = ids;
        endResetModel();
        return;
    }
    // The ids left are already in their new order, so a mismatch means a missing id: [1, 3]
    // becoming [4, 1, 3] inserts 4 at row 0 and the rest match.
    for (qsizetype row = 0; row < ids.size(); ++row) {
        if (row < m_ids.size() && m_ids.at(row) == ids.at(row))
            continue;
        beginInsertRows({}, int(row), int(row));
        m_ids.insert(row, ids.at(row));
        endInsertRows();
    }
}

} // namespace quorvale
