#pragma once

#include "core/scope.h"
#include "features/realtime/domain/pos_realtime_models.h"

#include <QColor>
#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace quorvale {

class CashierController;
class PosRealtimeController;
class PosSessionController;

// What a notice card shows, decided from the notice alone; each rule is a function here.

// The icon and accent of a notice, by its kind.
struct NoticeKindLook {
    QString icon;
    QColor accent;

    bool operator==(const NoticeKindLook &) const = default;
};
NoticeKindLook noticeKindLook(const PosRealtimeNotice &notice);

// The row of buttons under a notice.
enum class NoticeActionRow { order, itemBatch, payment, transfer, waiterCall, acknowledge };
NoticeActionRow noticeActionRow(const PosRealtimeNotice &notice);

// Whole minutes since the notice was created, never below 0 (a creation time ahead of the
// terminal's clock counts as none).
int noticeWaitMinutes(const QDateTime &createdAt, const QDateTime &now);
// The waiting chip turns urgent at this many minutes.
constexpr int noticeUrgentWaitMinutes = 5;

struct NoticeChip {
    QString text;
    bool urgent = false;

    bool operator==(const NoticeChip &) const = default;
};
// The chips of the card in order, without the print status chip (see noticeShowsPrintStatus).
// None at all unless the notice names a table or an order.
QList<NoticeChip> noticeChips(const PosRealtimeNotice &notice, const QDateTime &now,
                              const QString &langCode);
// The title and message of a notice in `langCode`, built again from the event it came from so
// that they follow a change of language. A notice made without an event keeps the texts it was
// given; one given no text at all gets those of its kind (none for a kind without notices).
struct NoticeTexts {
    QString title;
    QString message;

    bool operator==(const NoticeTexts &) const = default;
};
NoticeTexts noticeTexts(const PosRealtimeNotice &notice, const QString &langCode);

// The order confirmation print status follows the chips of an order awaiting acceptance.
bool noticeShowsPrintStatus(const PosRealtimeNotice &notice);
// True when a notice's chips can change with the time alone (a waiting chip).
bool noticeHasWaitChip(const PosRealtimeNotice &notice);

// The time the card reads "now" from; tests put a fixed time in its place.
struct NoticeCardClock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
};
extern const Provider<NoticeCardClock> noticeCardClockProvider;

// One notice card: the notice of `eventId` as the realtime controller holds it now, with the
// staff actions on it. `view` is the card's item: dialogs open over its window, and a message
// after an action shows only while the card still exists. Cards with a waiting chip look at the
// clock again every minute.
class RealtimeNoticeCardState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // The notice's event id as decimal text (see RealtimeNoticeIdModel).
    Q_PROPERTY(QString eventKey READ eventKey WRITE setEventKey NOTIFY eventIdChanged)
    Q_PROPERTY(bool present READ present NOTIFY changed)
    // Listed and with a text to show: a card without one takes no room.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString clockText READ clockText NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    // {text, urgent} per chip.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool showPrintStatus READ showPrintStatus NOTIFY changed)
    // The notice's print summary as the status chip reads it.
    Q_PROPERTY(QJsonValue printStatus READ printStatus NOTIFY changed)
    Q_PROPERTY(int actionRow READ actionRowValue NOTIFY changed)
    Q_PROPERTY(bool processing READ processing NOTIFY changed)
    Q_PROPERTY(bool canPrint READ canPrint NOTIFY changed)
    Q_PROPERTY(QString printLabel READ printLabel NOTIFY changed)
    Q_PROPERTY(QString langCode READ langCode NOTIFY changed)
    // The texts of text() by their names, so that bound labels follow the language.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    enum ActionRow {
        OrderRow = int(NoticeActionRow::order),
        ItemBatchRow = int(NoticeActionRow::itemBatch),
        PaymentRow = int(NoticeActionRow::payment),
        TransferRow = int(NoticeActionRow::transfer),
        WaiterCallRow = int(NoticeActionRow::waiterCall),
        AcknowledgeRow = int(NoticeActionRow::acknowledge),
    };
    Q_ENUM(ActionRow)

    explicit RealtimeNoticeCardState(QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    // The window the card is shown in, or was last shown in.
    QQuickWindow *shownWindow() const
    {
        return m_view && m_view->window() ? m_view->window() : m_window.data();
    }
    void setView(QQuickItem *view);
    qint64 eventId() const { return m_eventId; }
    void setEventId(qint64 eventId);
    QString eventKey() const { return QString::number(m_eventId); }
    void setEventKey(const QString &key) { setEventId(key.toLongLong()); }

    bool present() const { return m_present; }
    bool shown() const
    {
        return m_present && !(m_texts.title.isEmpty() && m_texts.message.isEmpty());
    }
    const PosRealtimeNotice &notice() const { return m_notice; }
    QString title() const { return m_texts.title; }
    QString message() const { return m_texts.message; }
    QString clockText() const { return m_clockText; }
    QString icon() const { return m_look.icon; }
    QColor accent() const { return m_look.accent; }
    QVariantList chips() const;
    bool showPrintStatus() const { return m_present && noticeShowsPrintStatus(m_notice); }
    QJsonValue printStatus() const;
    int actionRowValue() const { return int(noticeActionRow(m_notice)); }
    bool processing() const { return m_processing; }
    bool canPrint() const { return !m_processing && m_notice.orderConfirmationPrint.canRequestPrint(); }
    QString printLabel() const;
    QString langCode() const { return m_langCode; }

    // A persistent notice is put aside (it stays in the side panel); any other is dismissed.
    Q_INVOKABLE void later();
    Q_INVOKABLE void accept();
    Q_INVOKABLE void reject();
    Q_INVOKABLE void printOrderConfirmation();
    Q_INVOKABLE void resolveWaiterCall();
    Q_INVOKABLE void cancelUnpaid();
    Q_INVOKABLE void printPaymentConfirmation();
    Q_INVOKABLE void collect();
    Q_INVOKABLE void openTransferReview();
    // Opens the review of a guest's addition.
    Q_INVOKABLE void showItemBatchReview();
    // The inline texts of the card's buttons: "later", "gotIt", "resolve", "accept", "reject",
    // "review", "reviewAddition".
    Q_INVOKABLE QString text(const QString &which) const;
    QVariantMap texts() const;

signals:
    void viewChanged();
    void eventIdChanged();
    void changed();

private:
    void attach();
    void rebuild();
    void showMessage(const QString &text);
    QCoro::Task<> acceptFlow(PosRealtimeNotice notice);
    QCoro::Task<> rejectFlow(PosRealtimeNotice notice);
    QCoro::Task<> orderPrintFlow(PosRealtimeNotice notice);
    QCoro::Task<> waiterCallFlow(PosRealtimeNotice notice);
    QCoro::Task<> cancelUnpaidFlow(PosRealtimeNotice notice);
    QCoro::Task<> paymentPrintFlow(PosRealtimeNotice notice);
    QCoro::Task<> transferReviewFlow(PosRealtimeNotice notice);
    void spawn(QCoro::Task<> flow);

    QPointer<QQuickItem> m_view;
    // The window the card was last shown in.
    QPointer<QQuickWindow> m_window;
    qint64 m_eventId = 0;
    QPointer<Scope> m_scope;
    QPointer<PosRealtimeController> m_realtime;
    QPointer<PosSessionController> m_session;
    QPointer<CashierController> m_cashier;
    NoticeCardClock *m_clock = nullptr;
    QTimer m_minuteTimer;

    bool m_present = false;
    PosRealtimeNotice m_notice;
    NoticeTexts m_texts;
    NoticeKindLook m_look;
    QList<NoticeChip> m_chips;
    QString m_clockText;
    bool m_processing = false;
    QString m_langCode;
};

} // namespace quorvale
