#pragma once

#include "features/cashier/presentation/cashier_row_model.h"
#include "features/cashier/presentation/cashier_view_state.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QPointer>
#include <QVariantMap>

class QQuickItem;

namespace quorvale {

// The amount column: 84 to 104 wide, each measured width reserved as ceil(w) + 1.
struct TicketAmountColumn {
    static constexpr qreal minimum = 84;
    static constexpr qreal maximum = 104;

    static qreal reserve(qreal current, qreal measured);
    // Measured with `base` (the screen's font) at the column's sizes and weights: the title, and
    // the amount (with its discount) of every shown line.
    static qreal measure(const CashierState &state, const QFont &base);
};

// Whether a line shows in the list: every submitted line, and pending lines unless an order is
// viewed outside append mode.
bool ticketLineShown(const CashierState &state, const TicketLine &line);
// A loaded order with payments, a split bill or a lock takes no voids or reductions.
bool ticketLoadedOrderLocked(const CashierState &state);
// What the minus button of a line does.
enum class TicketLineDecrement { none, reduce, adjust, explainLock };
TicketLineDecrement ticketLineDecrement(const CashierState &state, const TicketLine &line);

// The facts of each band, as the panel shows them (keys as in the QML).
QVariantMap ticketContextFacts(const CashierState &state, const PosSessionState &session);
QVariantMap ticketEmptyFacts(const CashierState &state);
QVariantMap ticketTotalsFacts(const CashierState &state);
QVariantMap ticketBenefitsFacts(const CashierState &state, const PosSessionState &session);
// The items of the benefits chip in the state's language, without the "Benefits: " prefix.
QStringList ticketBenefitItems(const CashierState &state);

// One row of the line list: a section header or a line.
struct TicketListRow {
    QString key; // "section-submitted", "section-append" or the line id
    bool section = false;
    QString title;
    int count = 0;
    QString hint;
    QString lineId;
    QString name;
    QString giftTag; // empty: no tag
    QString submittedTag;
    QString unitText;
    QString specText;
    int quantity = 0;
    QString amountText;
    QString discountText; // empty: no discount
    bool selected = false;
    bool canIncrement = false;
    bool canDecrement = false;
    QString incrementTooltip;
    QString decrementTooltip;

    bool operator==(const TicketListRow &) const = default;
};
QList<TicketListRow> ticketListRows(const CashierState &state);

// The rows of the line list.
class TicketLineListModel : public CashierRowModel<TicketListRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by TicketPanelState")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        SectionRole,
        TitleRole,
        CountRole,
        HintRole,
        LineIdRole,
        NameRole,
        GiftTagRole,
        SubmittedTagRole,
        UnitTextRole,
        SpecTextRole,
        QuantityRole,
        AmountTextRole,
        DiscountTextRole,
        SelectedRole,
        CanIncrementRole,
        CanDecrementRole,
        IncrementTooltipRole,
        DecrementTooltipRole,
    };

    explicit TicketLineListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<TicketListRow> rows);
};

// The ticket panel's state: the header, the context block, the column header, the lines, the
// empty state and the totals of the followed cashier state, and what each control does.
class TicketPanelState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    // The screen's font, which the amount column is measured with.
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QString ticketLabel READ ticketLabel NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap context READ context NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap emptyState READ emptyState NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap totals READ totals NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap benefits READ benefits NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap head READ head NOTIFY viewChanged)
    Q_PROPERTY(qreal amountWidth READ amountWidth NOTIFY viewChanged)
    Q_PROPERTY(TicketLineListModel *lines READ lines CONSTANT)
    // The row of the selected line (the one just added, or tapped); -1 when none shows.
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(qreal fewLinesHeight READ fewLinesHeight CONSTANT)
public:
    // The room the line list keeps in a window too short for the whole panel (a section's header
    // and three lines at their least height), as far as its rows need it and the panel has it.
    static constexpr qreal fewLinesHeight() { return 30 + 3 * 78; }

    explicit TicketPanelState(QObject *parent = nullptr);

    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QString title() const;
    QString ticketLabel() const;
    QVariantMap context() const;
    QVariantMap emptyState() const;
    QVariantMap totals() const;
    QVariantMap benefits() const;
    QVariantMap head() const;
    qreal amountWidth() const { return m_amountWidth; }
    TicketLineListModel *lines() { return &m_lines; }
    int selectedRow() const { return m_selectedRow; }

    Q_INVOKABLE void tapOrderType();
    Q_INVOKABLE void setGuestCount(int count);
    Q_INVOKABLE void selectLine(const QString &lineId);
    Q_INVOKABLE void increment(const QString &lineId);
    Q_INVOKABLE void decrement(QQuickItem *context, const QString &lineId);
    Q_INVOKABLE void continueTicket(QQuickItem *context);
    Q_INVOKABLE void exitAppend(QQuickItem *context);
    Q_INVOKABLE void showMenu();
    Q_INVOKABLE void clearTable(QQuickItem *context);
    Q_INVOKABLE void openMember(QQuickItem *context);
    Q_INVOKABLE void openBenefits(QQuickItem *context);
    Q_INVOKABLE void clearMember();

signals:
    void compactChanged();
    // Another line is selected, or the selected line moved to another row.
    void selectedRowChanged();

private:
    const PosSessionState &session() const;
    void rebuild();

    bool m_compact = false;
    QFont m_font;
    qreal m_amountWidth = TicketAmountColumn::minimum;
    TicketLineListModel m_lines;
    int m_selectedRow = -1;
    QString m_selectedLineId;
};

// Closes the selected table's empty session after the cashier confirms.
QCoro::Task<> confirmCloseEmptySession(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier);

} // namespace quorvale
