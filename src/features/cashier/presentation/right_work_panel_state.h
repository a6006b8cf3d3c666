#pragma once

#include "features/cashier/presentation/cashier_view_state.h"
#include "shared/presentation/pos_text_controller.h"

#include <QStringList>

namespace quorvale {

// The right work panel's state: the menu or the dining-table board, as the cashier state's
// right mode says, its header (wide with the mode switch from 620 on, a compact strip below)
// and the two refresh notices.
class RightWorkPanelState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool tablesShown READ tablesShown NOTIFY viewChanged)
    Q_PROPERTY(QString paneIcon READ paneIcon NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QString menuModeLabel READ menuModeLabel NOTIFY viewChanged)
    Q_PROPERTY(QString tableModeLabel READ tableModeLabel NOTIFY viewChanged)
    Q_PROPERTY(QString catalogNotice READ catalogNotice NOTIFY viewChanged)
    Q_PROPERTY(QString tableNotice READ tableNotice NOTIFY viewChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY viewChanged)
    // The names of the tables, until the table board is built.
    Q_PROPERTY(QStringList tableNames READ tableNames NOTIFY viewChanged)
public:
    static constexpr qreal wideHeaderWidth = 620;

    explicit RightWorkPanelState(QObject *parent = nullptr);

    Q_INVOKABLE static bool wideHeader(qreal width) { return width >= wideHeaderWidth; }

    bool tablesShown() const;
    QString paneIcon() const;
    QString title() const;
    QString menuModeLabel() const;
    QString tableModeLabel() const;
    // Empty: no notice. The catalog's shows only while a catalog is shown.
    QString catalogNotice() const;
    QString tableNotice() const;
    QString retryLabel() const;
    QStringList tableNames() const;

    Q_INVOKABLE void showTables(bool tables);
    Q_INVOKABLE void retryCatalog();
    Q_INVOKABLE void retryTables();
};

// The one search field of the right panel. Its buffer starts with the shown pane's query and
// follows it whenever the query changes elsewhere (the controller clearing it); each edit goes
// to the controller whole. A pane switch makes a new field, which starts from the other pane's
// query.
class ContextSearchFieldState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosTextController *buffer READ buffer CONSTANT)
    // "pos-search-menu" or "pos-search-tables".
    Q_PROPERTY(QString fieldKey READ fieldKey NOTIFY viewChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY viewChanged)
    Q_PROPERTY(bool showsClear READ showsClear NOTIFY viewChanged)
    Q_PROPERTY(QString clearTooltip READ clearTooltip NOTIFY viewChanged)
public:
    static constexpr int maxLength = 200;

    explicit ContextSearchFieldState(QObject *parent = nullptr);

    PosTextController *buffer() { return &m_buffer; }
    QString fieldKey() const;
    QString hint() const;
    bool showsClear() const { return !query().isEmpty(); }
    QString clearTooltip() const;

    Q_INVOKABLE void clear();

private:
    QString query() const;
    void follow();
    void edited();

    PosTextController m_buffer;
};

} // namespace quorvale
