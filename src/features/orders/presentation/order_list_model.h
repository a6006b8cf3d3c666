#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

namespace quorvale {

// What one row of the order list shows, every text ready.
struct OrderRowView {
    qint64 orderId = 0;
    QString label;
    QString typeLabel;
    QString statusLabel;
    QString context;
    QString totalText;
    QString timeText;

    bool operator==(const OrderRowView &) const = default;
};

// The rows of the order list for its ListView. A new set with the same orders in the same order
// only updates the texts, so the list keeps its scroll position across reloads.
class OrderListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the orders page state owns its rows")
public:
    enum Role {
        OrderIdRole = Qt::UserRole + 1,
        LabelRole,
        TypeLabelRole,
        StatusLabelRole,
        ContextRole,
        TotalTextRole,
        TimeTextRole,
    };

    explicit OrderListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<OrderRowView> &rows() const { return m_rows; }
    void setRows(QList<OrderRowView> rows);

private:
    QList<OrderRowView> m_rows;
};

} // namespace quorvale
