/*
 * Backs two dialogs of the table board: one picks an order of a table, the other a free table to
 * move to. Each show function makes a session object with the rows, opens the QML over the given
 * item and waits for the result. The session finishes with a row index, which the show function
 * turns back into an order or a table from its own copy of the list. Both lists must therefore
 * hold the same entries in the same order.
 */
#include "features/cashier/presentation/table_board_dialogs.h"

#include "features/cashier/presentation/table_card_look.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_inline_text.h"

#include <QQuickItem>

namespace quorvale {

namespace {

// The title for moving ends in a separator because title() appends the table's name.
constexpr PosInlineText dialogTexts[] = {
    {"cancel", "Cancel", "Cancelar", "取消"},
    {"moveTitle", "Move table · ", "Cambiar mesa · ", "换桌 · "},
    {"moveSubtitle", "Choose an available table. The server will verify the target.",
     "Elige una mesa libre. El servidor verificará el destino.",
     "请选择可用空桌，系统会校验目标桌台状态。"},
    {"noTargets", "No available target table right now.", "No hay mesa libre para mover ahora.",
     "当前没有可换入的空闲桌台。"},
};

QString text(const char *key, const QString &langCode)
{
    return posInlineText(dialogTexts, key, langCode);
}

QString dialogPath(const char *file)
{
    return QStringLiteral("features/cashier/presentation/") + QLatin1String(file);
}

} // namespace

TableOrderPickerState::TableOrderPickerState(QString title, QString message,
                                             QList<DiningTableOrderSummary> orders,
                                             QString actionLabel, QString langCode,
                                             QObject *parent)
    : PosDialogSession(parent),
      m_title(std::move(title)),
      m_message(std::move(message)),
      m_orders(std::move(orders)),
      m_actionLabel(std::move(actionLabel)),
      m_langCode(std::move(langCode))
{
}

QString TableOrderPickerState::cancelText() const
{
    return text("cancel", m_langCode);
}

// Rows keep the order of m_orders, so a row's position in the view is the index that choose()
// expects.
QVariantList TableOrderPickerState::rows() const
{
    QVariantList rows;
    for (const DiningTableOrderSummary &order : m_orders) {
        rows.append(QVariantMap{
            {QStringLiteral("label"), order.label},
            {QStringLiteral("status"), tableAreaPaymentStatusLabel(m_langCode, order.paymentStatus)},
            {QStringLiteral("total"), formatMoneyMinor(order.totalMinor, order.currency)},
        });
    }
    return rows;
}

void TableOrderPickerState::choose(int index)
{
    // An index outside the list is ignored and the dialog stays open, so finish() receives a
    // usable row only.
    if (index >= 0 && index < m_orders.size())
        finish(index);
}

// Keeps the order of the given tables and drops those that are occupied or have no valid id. The
// session and showMoveTableDialog both call it on the same list, which makes an index mean the
// same table on both sides.
QList<DiningTable> moveTableTargets(const QList<DiningTable> &tables)
{
    QList<DiningTable> targets;
    for (const DiningTable &table : tables) {
        if (table.tableId >= 1 && !table.occupied)
            targets.append(table);
    }
    return targets;
}

MoveTableDialogState::MoveTableDialogState(const DiningTable &table,
                                           const QList<DiningTable> &tables, QString langCode,
                                           QObject *parent)
    : PosDialogSession(parent),
      m_tableName(table.name),
      m_targets(moveTableTargets(tables)),
      m_langCode(std::move(langCode))
{
}

QString MoveTableDialogState::title() const
{
    return text("moveTitle", m_langCode) + m_tableName;
}

QString MoveTableDialogState::subtitle() const
{
    return text("moveSubtitle", m_langCode);
}

QString MoveTableDialogState::emptyText() const
{
    return text("noTargets", m_langCode);
}

QString MoveTableDialogState::cancelText() const
{
    return text("cancel", m_langCode);
}

QVariantList MoveTableDialogState::targetRows() const
{
    QVariantList rows;
    for (const DiningTable &table : m_targets) {
        rows.append(QVariantMap{{QStringLiteral("tableId"), table.tableId},
                                {QStringLiteral("name"), table.name},
                                {QStringLiteral("area"), table.areaName}});
    }
    return rows;
}

// The index counts within the free tables, not within all tables: if the first of three tables is
// occupied, index 0 is the second one.
void MoveTableDialogState::choose(int index)
{
    if (index >= 0 && index < m_targets.size())
        finish(index);
}

QCoro::Task<std::optional<DiningTableOrderSummary>> showTableOrderPickerDialog(
    QPointer<QQuickItem> context, QString title, QString message,
    QList<DiningTableOrderSummary> orders, QString actionLabel, QString langCode)
{
    // The copy must be taken before `orders` is moved into the session; it is what the index is
    // looked up in after the dialog has closed.
    const QList<DiningTableOrderSummary> offered = orders;
    auto session = std::make_unique<TableOrderPickerState>(
        std::move(title), std::move(message), std::move(orders), std::move(actionLabel),
        std::move(langCode));
    QCoro::Task<std::optional<QVariant>> opening = PosDialogHost::open(
        context, PosDialogHost::dialogUrl(dialogPath("TableOrderPickerDialog.qml")),
        std::move(session));
    const std::optional<QVariant> chosen = co_await std::move(opening);
    // No value means that the dialog ended without a choice, which callers receive as an empty
    // optional.
    if (!chosen)
        co_return std::nullopt;
    const int index = chosen->toInt();
    // The result crosses the dialog host as a QVariant, so its range is tested again before the
    // list is accessed.
    if (index < 0 || index >= offered.size())
        co_return std::nullopt;
    co_return offered.at(index);
}

QCoro::Task<std::optional<DiningTable>> showMoveTableDialog(QPointer<QQuickItem> context,
                                                            DiningTable table,
                                                            QList<DiningTable> tables,
                                                            QString langCode)
{
    // Filtered here as well, because the session is handed to the dialog host and its own list is
    // no longer at hand when the answer arrives.
    const QList<DiningTable> targets = moveTableTargets(tables);
    auto session = std::make_unique<MoveTableDialogState>(table, tables, std::move(langCode));
    QCoro::Task<std::optional<QVariant>> opening = PosDialogHost::open(
        context, PosDialogHost::dialogUrl(dialogPath("MoveTableDialog.qml")), std::move(session));
    const std::optional<QVariant> chosen = co_await std::move(opening);
    if (!chosen)
        co_return std::nullopt;
    const int index = chosen->toInt();
    if (index < 0 || index >= targets.size())
        co_return std::nullopt;
    // Returns the table as it was when the dialog opened; whether it is still free is not tested
    // again here.
    co_return targets.at(index);
}

} // namespace quorvale
