#pragma once

#include "features/cashier/domain/menu_models.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <optional>

class QQuickItem;

namespace quorvale {

// The table board's order picker: one row per order of a table, a tap closes it with that order.
class TableOrderPickerState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showTableOrderPickerDialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    // {label, status, total} per order.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
public:
    TableOrderPickerState(QString title, QString message, QList<DiningTableOrderSummary> orders,
                          QString actionLabel, QString langCode, QObject *parent = nullptr);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QString actionLabel() const { return m_actionLabel; }
    QString cancelText() const;
    QVariantList rows() const;
    const QList<DiningTableOrderSummary> &orders() const { return m_orders; }

    Q_INVOKABLE void choose(int index);

private:
    QString m_title;
    QString m_message;
    QList<DiningTableOrderSummary> m_orders;
    QString m_actionLabel;
    QString m_langCode;
};

// The tables a table's session may move to: every table with an id that is not occupied, in
// list order. The service checks the choice again.
QList<DiningTable> moveTableTargets(const QList<DiningTable> &tables);

// The move dialog: the free tables as buttons; a tap closes it with that table.
class MoveTableDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showMoveTableDialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    // {tableId, name, area} per target.
    Q_PROPERTY(QVariantList targets READ targetRows CONSTANT)
public:
    MoveTableDialogState(const DiningTable &table, const QList<DiningTable> &tables,
                         QString langCode, QObject *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QString emptyText() const;
    QString cancelText() const;
    QVariantList targetRows() const;
    const QList<DiningTable> &targets() const { return m_targets; }

    Q_INVOKABLE void choose(int index);

private:
    QString m_tableName;
    QList<DiningTable> m_targets;
    QString m_langCode;
};

// Both complete with the choice, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<DiningTableOrderSummary>> showTableOrderPickerDialog(
    QPointer<QQuickItem> context, QString title, QString message,
    QList<DiningTableOrderSummary> orders, QString actionLabel, QString langCode);
QCoro::Task<std::optional<DiningTable>> showMoveTableDialog(QPointer<QQuickItem> context,
                                                            DiningTable table,
                                                            QList<DiningTable> tables,
                                                            QString langCode);

} // namespace quorvale
