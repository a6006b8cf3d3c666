#pragma once

#include "features/cashier/presentation/cashier_row_model.h"
#include "features/cashier/presentation/cashier_view_state.h"
#include "shared/time/pos_time_formatter.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

class QQuickItem;

namespace quorvale {

// How many of one dish the ticket holds: lines of the loaded order, and the other lines.
struct MenuItemTicketQuantity {
    int existing = 0;
    int added = 0;

    bool operator==(const MenuItemTicketQuantity &) const = default;
};

// One dish listed in two categories counts once: the key is the menu item id when there is one,
// else the local id (a line's id up to its first "|").
QString menuItemQuantityKey(const MenuItem &item);
QString ticketLineQuantityKey(const TicketLine &line);
// Per key, over the lines whose quantity is 1 or more.
QHash<QString, MenuItemTicketQuantity> menuItemTicketQuantities(const CashierState &state);

// A count on a card's badge: the number, or "999+" from 1000 on.
QString menuQuantityCountText(int count);
// "… sold in 30 days" from 10 sold on; empty below.
QString menuItemSalesLabel(const MenuItem &item, const QString &langCode);
// Until when a sold-out dish stays off sale.
QString menuItemSoldOutText(
    const MenuItem &item, const QString &langCode, const PosDateTimePreferences &time);

// Everything one card shows and whether its buttons work.
struct MenuItemCardFacts {
    QString id;
    QString name;
    QString priceText;
    QUrl picture; // empty: the asset image, else the fallback
    QString assetImage;
    QVariantList tags; // the first two: {emoji, label, foreground}
    QString badge;
    bool soldOut = false;
    QString soldOutLabel;
    QString soldOutText;
    QString salesLabel;
    QString existingText; // empty: no badge
    QString addedText;
    bool highlighted = false;
    QString accessibleLabel;
    bool canAdd = false;
    bool canRestore = false;
    QString addTooltip;
    QString restoreTooltip;

    bool operator==(const MenuItemCardFacts &) const = default;
};

// What a card shows for a dish, given the ticket's quantities of it and the session's facts.
struct MenuCardContext {
    QString currency;
    QString langCode;
    PosDateTimePreferences time;
    bool hasLoadedOrder = false;
    bool submitting = false;
    bool mayRestore = false; // the staff holds "order.void_item"

    bool operator==(const MenuCardContext &) const = default;
};
MenuItemCardFacts menuItemCardFacts(
    const MenuItem &item, MenuItemTicketQuantity quantity, const MenuCardContext &context);
MenuCardContext menuCardContext(const CashierState &state, const PosSessionState &session);

// The cards of the menu grid, one row per dish.
class MenuItemGridModel : public CashierRowModel<MenuItemCardFacts>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by MenuAreaState")
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        PriceTextRole,
        PictureRole,
        AssetImageRole,
        TagsRole,
        BadgeRole,
        SoldOutRole,
        SoldOutLabelRole,
        SoldOutTextRole,
        SalesLabelRole,
        ExistingTextRole,
        AddedTextRole,
        HighlightedRole,
        AccessibleLabelRole,
        CanAddRole,
        CanRestoreRole,
        AddTooltipRole,
        RestoreTooltipRole,
    };

    explicit MenuItemGridModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCards(QList<MenuItemCardFacts> cards);
    void setCard(qsizetype row, MenuItemCardFacts card);
};

// The menu pane: by catalog status a progress indicator, the load error with its reload
// button, the no-menu text, or the category chips over the grid of dish cards.
class MenuAreaState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    // "loading", "error", "empty" or "menu".
    Q_PROPERTY(QString status READ status NOTIFY paneChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY paneChanged)
    Q_PROPERTY(QString reloadLabel READ reloadLabel NOTIFY paneChanged)
    Q_PROPERTY(QString noMenuText READ noMenuText NOTIFY paneChanged)
    // {id, name, selected} per category chip.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY paneChanged)
    Q_PROPERTY(MenuItemGridModel *cards READ cards CONSTANT)
public:
    static constexpr qreal maxCardWidth = 224;
    static constexpr qreal cardHeight = 236;
    static constexpr qreal gridSpacing = 12;

    explicit MenuAreaState(QObject *parent = nullptr);

    QString status() const;
    QString errorText() const;
    QString reloadLabel() const;
    QString noMenuText() const;
    QVariantList categories() const;
    MenuItemGridModel *cards() { return &m_cards; }

    // Columns of at most 224 each across `width` (the grid's width inside its padding).
    Q_INVOKABLE static int columnsFor(qreal width);

    Q_INVOKABLE void selectCategory(const QString &categoryId);
    Q_INVOKABLE void reload();
    // The add button of a card, and the restore button of a sold-out one.
    Q_INVOKABLE void addItem(QQuickItem *context, const QString &itemId);
    Q_INVOKABLE void restoreSale(QQuickItem *context, const QString &itemId);

signals:
    // The pane's texts, status or category chips changed (most ticket edits change none).
    void paneChanged();

private:
    // What the pane shows beside the cards.
    struct Pane {
        CatalogStatus catalogStatus = CatalogStatus::none;
        QString catalogError;
        QString langCode;
        QList<MenuCategory> categories;
        QString selectedCategoryId;

        bool operator==(const Pane &) const = default;
    };
    void rebuildPane();
    void rebuildCards();
    std::optional<MenuItem> itemById(const QString &itemId) const;

    Pane m_pane;
    MenuItemGridModel m_cards;
    // What the shown cards were made from: while the catalog, the filter and the card context
    // stay the same, only cards whose ticket quantities changed are made again, and a state
    // with the same ticket lines costs nothing however large the menu.
    struct Basis {
        QList<MenuItem> items;
        QString categoryId;
        QString query;
        MenuCardContext context;
        QList<MenuItem> visible;
        // The rows of `visible` by quantity key.
        QHash<QString, QList<qsizetype>> rowsByKey;
        QList<TicketLine> lines;
        QHash<QString, MenuItemTicketQuantity> quantities;
    };
    std::optional<Basis> m_basis;
};

// The add button's flow: a viewed order offers to continue it instead; a dine-in ticket without
// a table asks for a table or takeaway first; a dish with choices is configured; then the line
// is added (or waits for the table). `built` is the state the card was built from. Ends quietly
// when the screen of `context` goes away; never fails.
QCoro::Task<> handleMenuItemTap(QPointer<QQuickItem> context,
    QPointer<CashierController> cashier, CashierState built, MenuItem item);
// Puts a sold-out dish back on sale after the cashier confirms.
QCoro::Task<> restoreMenuItemSale(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, MenuItem item);

} // namespace quorvale
