#pragma once

#include "features/cashier/domain/order_item_adjustment.h"
#include "features/cashier/domain/ticket_line.h"
#include "shared/presentation/pos_dialog_host.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

class QQuickItem;

namespace quorvale {

// What the adjustment dialog is opened with: the submitted line, the action the line list
// proposes, and the restaurant's settings from the session.
struct OrderItemAdjustmentDialogInput {
    TicketLine line;
    QString currency;
    QString langCode;
    OrderItemAdjustmentAction action = OrderItemAdjustmentAction::voidItem;
    QString timezone;
    QString businessDayCutoverTime;
    QString effectiveDateFormat;
    QString effectiveTimeFormat;
};

// A reason text as sent: the reason's label, " - " and the trimmed note when there is one, cut
// to 255 code points (a character beyond the basic plane counts once).
QString orderItemAdjustmentReasonText(const QString &label, const QString &note);

// The order item adjustment dialog's state: how many units stay, why, whether the dish is now
// sold out, and every text and amount the form shows. It finishes its session with an
// OrderItemAdjustmentRequest; Cancel and the frame's close button dismiss it.
class OrderItemAdjustmentDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showOrderItemAdjustmentDialog")
    Q_PROPERTY(int remainingQuantity READ remainingQuantity WRITE setRemainingQuantity NOTIFY
            changed)
    Q_PROPERTY(bool isVoid READ isVoid NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString lineName READ lineName CONSTANT)
    Q_PROPERTY(QString currentQuantityText READ currentQuantityText CONSTANT)
    Q_PROPERTY(QString deltaText READ deltaText NOTIFY changed)
    Q_PROPERTY(QString amountDeltaText READ amountDeltaText NOTIFY changed)
    Q_PROPERTY(QString newQuantityText READ newQuantityText NOTIFY changed)
    Q_PROPERTY(bool showQuantityChoice READ showQuantityChoice CONSTANT)
    Q_PROPERTY(QString quantityLabel READ quantityLabel CONSTANT)
    // {value, label} per choice, 0 (remove all) first.
    Q_PROPERTY(QVariantList quantityOptions READ quantityOptions CONSTANT)
    Q_PROPERTY(QString reasonLabel READ reasonLabel CONSTANT)
    // {code, label, selected, soldOutTone} per reason chip.
    Q_PROPERTY(QVariantList reasons READ reasons NOTIFY changed)
    Q_PROPERTY(bool showSoldOutPanel READ showSoldOutPanel NOTIFY changed)
    Q_PROPERTY(bool markSoldOut READ markSoldOut WRITE setMarkSoldOut NOTIFY changed)
    Q_PROPERTY(QString markSoldOutLabel READ markSoldOutLabel CONSTANT)
    // "business_day" or "manual".
    Q_PROPERTY(QString soldOutMode READ soldOutModeName WRITE setSoldOutModeName NOTIFY changed)
    Q_PROPERTY(QString businessDayLabel READ businessDayLabel CONSTANT)
    Q_PROPERTY(QString manualLabel READ manualLabel CONSTANT)
    Q_PROPERTY(QString soldOutHint READ soldOutHint NOTIFY changed)
    Q_PROPERTY(PosTextController *noteField READ noteField CONSTANT)
    Q_PROPERTY(QString noteLabel READ noteLabel NOTIFY changed)
    Q_PROPERTY(QString noteError READ noteError NOTIFY changed)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
public:
    using Clock = std::function<QDateTime()>;

    explicit OrderItemAdjustmentDialogState(
        OrderItemAdjustmentDialogInput input, Clock clock = {}, QObject *parent = nullptr);

    int lineQuantity() const { return m_input.line.quantity; }
    int remainingQuantity() const { return m_remaining; }
    void setRemainingQuantity(int quantity);
    bool isVoid() const { return m_remaining == 0; }
    int quantityDelta() const { return lineQuantity() - m_remaining; }
    // The line's amount for the removed units, rounded toward zero.
    qint64 amountDeltaMinor() const;

    QString title() const;
    QString icon() const;
    QString lineName() const { return m_input.line.name; }
    QString currentQuantityText() const;
    QString deltaText() const;
    QString amountDeltaText() const;
    QString newQuantityText() const;
    bool showQuantityChoice() const { return lineQuantity() > 1; }
    QString quantityLabel() const { return text("ticket.adjust_new_qty"); }
    QVariantList quantityOptions() const;
    QString reasonLabel() const { return text("ticket.adjust_reason"); }
    QVariantList reasons() const;
    OrderItemAdjustmentReason reason() const { return m_reason; }
    bool showSoldOutPanel() const { return m_reason == OrderItemAdjustmentReason::soldOut; }
    bool markSoldOut() const { return m_markSoldOut; }
    void setMarkSoldOut(bool mark);
    QString markSoldOutLabel() const { return text("ticket.adjust_mark_sold_out"); }
    QString soldOutModeName() const { return soldOutModeCode(m_soldOutMode); }
    void setSoldOutModeName(const QString &mode);
    QString businessDayLabel() const { return text("ticket.sold_out_business_day"); }
    QString manualLabel() const { return text("ticket.sold_out_manual"); }
    QString soldOutHint() const;
    PosTextController *noteField() { return &m_note; }
    QString noteLabel() const;
    QString noteError() const { return m_noteError; }
    QString cancelLabel() const { return text("common.cancel"); }
    QString confirmLabel() const;

    // A tap on the chip of the reason at `index`.
    Q_INVOKABLE void selectReason(int index);
    // The request the form stands for now; none while the note rule fails.
    std::optional<OrderItemAdjustmentRequest> request() const;
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    QString text(const char *key) const;

    OrderItemAdjustmentDialogInput m_input;
    Clock m_clock;
    int m_remaining = 0;
    OrderItemAdjustmentReason m_reason = OrderItemAdjustmentReason::soldOut;
    bool m_markSoldOut = true;
    SoldOutMode m_soldOutMode = SoldOutMode::businessDay;
    PosTextController m_note;
    QString m_noteError;
};

// Opens the adjustment dialog of a submitted line over the window of `context`; a tap outside
// does not close it. The request, or nothing when the cashier cancelled.
QCoro::Task<std::optional<OrderItemAdjustmentRequest>> showOrderItemAdjustmentDialog(
    QPointer<QQuickItem> context, OrderItemAdjustmentDialogInput input);

// The notice shown instead when the loaded order's money facts forbid changing its items.
QCoro::Task<> showOrderItemAdjustmentBlockedDialog(
    QPointer<QQuickItem> context, QString langCode, bool paymentUnderWay = false);

} // namespace quorvale

Q_DECLARE_METATYPE(quorvale::OrderItemAdjustmentRequest)
