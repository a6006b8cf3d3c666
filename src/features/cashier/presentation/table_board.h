#pragma once

#include "features/cashier/presentation/cashier_view_state.h"
#include "features/cashier/presentation/table_card_look.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariantList>

namespace quorvale {

// One card of the table board: the table and what its card shows and offers.
struct TableBoardCard {
    DiningTable table;
    TableCardFacts facts;
    bool selected = false;
    bool canTap = false;
    bool canViewOrders = false;
    bool canMove = false;

    bool operator==(const TableBoardCard &) const = default;
};

// The cards of a board in the cashier state: the visible tables in order, what each offers by the
// submission, the demo phase and its session.
QList<TableBoardCard> tableBoardCards(const CashierState &state, bool demo, const QDateTime &now);
// How many milliseconds after `now` a minute count on these tables' cards (the time since a
// table opened, the wait of its oldest order) next changes; none when no card counts minutes.
std::optional<qint64> tableBoardNextMinuteIn(const QList<DiningTable> &tables,
                                             const QDateTime &now);

// The board's cards as a list model. A refresh that keeps the same tables in the same order
// changes only the rows that differ; anything else resets the model.
class TableBoardModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the table board's cards")
public:
    enum Role {
        TableIdRole = Qt::UserRole + 1,
        NameRole,
        AreaRole,
        SelectedRole,
        StatusTextRole,
        AccentRole,
        BackgroundRole,
        BorderRole,
        InkRole,
        StatusIconRole,
        ChipsRole,
        OrderLineRole,
        DueLabelRole,
        DueTextRole,
        FooterStatusRole,
        PulsingRole,
        CanTapRole,
        CanViewOrdersRole,
        CanMoveRole,
    };

    explicit TableBoardModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCards(QList<TableBoardCard> cards);
    const QList<TableBoardCard> &cards() const { return m_cards; }

private:
    QList<TableBoardCard> m_cards;
};

// The dining-table board of the right work panel: the area chips, the cards, the table-choice
// banner, and what a tap, "View order" and "Move table" do. Every flow reads the cashier state
// again after each dialog and stops while an order is being submitted or once the board is gone.
class TableBoardState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    // The board's item: dialogs and messages show over its window.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewItemChanged)
    Q_PROPERTY(TableBoardModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(bool choosingTable READ choosingTable NOTIFY viewChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY viewChanged)
    Q_PROPERTY(bool noTables READ noTables NOTIFY viewChanged)
    // {value, label, selected} per area chip.
    Q_PROPERTY(QVariantList areaChips READ areaChips NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY viewChanged)
public:
    explicit TableBoardState(QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    TableBoardModel *cards() { return &m_model; }
    bool loading() const;
    bool choosingTable() const;
    bool submitting() const { return cashierState().submitting; }
    bool noTables() const { return cashierState().tables.isEmpty(); }
    QVariantList areaChips() const;
    QVariantMap texts() const;

    // The present time for the cards' durations; the controller's clock by default.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    Q_INVOKABLE void selectArea(const QString &area);
    Q_INVOKABLE void tapTable(qint64 tableId);
    Q_INVOKABLE void viewOrders(qint64 tableId);
    Q_INVOKABLE void moveTable(qint64 tableId);
    Q_INVOKABLE void cancelTableChoice();
    Q_INVOKABLE void useTakeaway();

    // The flows, awaited (tests drive the board through these).
    QCoro::Task<> handleTableTap(qint64 tableId);
    QCoro::Task<> showMoveTableFlow(qint64 tableId);

signals:
    void viewItemChanged();

private:
    void refresh();
    bool demo() const;
    QDateTime now() const;
    bool shown() const;
    std::optional<DiningTable> table(qint64 tableId) const;
    void notify(const QString &message);
    void run(QCoro::Task<> flow);

    QPointer<QQuickItem> m_view;
    TableBoardModel m_model;
    std::function<QDateTime()> m_clock;
    // The cards count minutes: they are made again when a count changes, new state or not.
    QTimer m_minuteTick;
};

} // namespace quorvale
