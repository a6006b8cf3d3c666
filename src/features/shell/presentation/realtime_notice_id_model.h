#pragma once

#include <QAbstractListModel>
#include <QList>

namespace quorvale {

// The event ids of a list of notice cards. A new list changes only the rows that differ, so the
// cards of notices that stay keep living (and an action they started can still report).
class RealtimeNoticeIdModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // The id as decimal text: forged ids of recovered notices do not survive a JavaScript number.
    enum Role { EventKeyRole = Qt::UserRole + 1 };

    explicit RealtimeNoticeIdModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<qint64> &ids() const { return m_ids; }
    // An id listed twice counts once, at its first place.
    void setIds(const QList<qint64> &given);

private:
    QList<qint64> m_ids;
};

} // namespace quorvale
