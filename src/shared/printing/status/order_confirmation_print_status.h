#pragma once

#include <QDateTime>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <optional>

class QQuickItem;

namespace quorvale {

enum class OrderConfirmationPrintState { notRequested, pending, printed, attentionRequired };

// How far the service got with an order's confirmation print, as it reports on the order.
struct OrderConfirmationPrintSummary {
    OrderConfirmationPrintState state = OrderConfirmationPrintState::notRequested;
    QString attentionCode;
    std::optional<QDateTime> lastPrintedAt; // local time

    // The "order_confirmation_print" member of an order; never fails.
    static OrderConfirmationPrintSummary fromJson(const QJsonValue &value);
    // Nobody can tell whether paper came out.
    bool isUncertain() const;
    bool canRequestPrint() const { return state != OrderConfirmationPrintState::pending; }

    bool operator==(const OrderConfirmationPrintSummary &) const = default;
};

// The texts of the status and of the print button, in a terminal language.
QString orderConfirmationPrintStatusText(const QString &langCode,
                                         const OrderConfirmationPrintSummary &summary);
QString orderConfirmationPrintActionText(const QString &langCode,
                                         const OrderConfirmationPrintSummary &summary);

// The question asked before reprinting after an uncertain outcome.
struct OrderConfirmationReprintQuestion {
    QString title;
    QString message;
    QString cancel;
    QString confirm;
};
OrderConfirmationReprintQuestion orderConfirmationReprintQuestion(const QString &langCode);

// Asked before a print request goes out: after an uncertain outcome staff must say that no paper
// came out, so that a guest never gets the document twice. True when printing may go on; any
// other ending of the question (cancel, a tap outside, Escape) gives false. The question is in
// the language of the views `context` belongs to.
QCoro::Task<bool> confirmOrderConfirmationPrintIfUncertain(QPointer<QQuickItem> context,
                                                           OrderConfirmationPrintSummary summary);

// What the status chip shows: the colours carry the state.
struct OrderConfirmationPrintChipStyle {
    QString background;
    QString foreground;
    QString icon; // a symbol name the chip draws
};
OrderConfirmationPrintChipStyle orderConfirmationPrintChipStyle(OrderConfirmationPrintState state);

// The chip's facts for QML: an order's "order_confirmation_print" member in, texts and colours out.
class OrderConfirmationPrintStatusView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJsonValue orderConfirmationPrint READ orderConfirmationPrint WRITE
                   setOrderConfirmationPrint NOTIFY changed)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    Q_PROPERTY(QString background READ background NOTIFY changed)
    Q_PROPERTY(QString foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(bool uncertain READ uncertain NOTIFY changed)
    Q_PROPERTY(bool canRequestPrint READ canRequestPrint NOTIFY changed)
public:
    explicit OrderConfirmationPrintStatusView(QObject *parent = nullptr) : QObject(parent) {}

    QJsonValue orderConfirmationPrint() const { return m_value; }
    void setOrderConfirmationPrint(const QJsonValue &value);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);

    QString statusText() const;
    QString actionText() const;
    QString background() const;
    QString foreground() const;
    QString icon() const;
    bool uncertain() const { return m_summary.isUncertain(); }
    bool canRequestPrint() const { return m_summary.canRequestPrint(); }

signals:
    void changed();

private:
    QJsonValue m_value;
    QString m_langCode = QStringLiteral("es");
    OrderConfirmationPrintSummary m_summary;
};

} // namespace quorvale
