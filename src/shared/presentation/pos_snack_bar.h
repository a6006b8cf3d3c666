#pragma once

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace quorvale {

// The button a snack bar may carry: its label and what pressing it does.
struct PosSnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

// One message shown at the foot of a window. It ends once: on its time-out, when its action or
// its dismiss button is pressed, or when the next message replaces it. The popup that shows it
// closes when it ends; a message with an action has no time-out.
class PosSnackBarMessage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("snack bars are shown through showPosSnackBar or PosSnackBar.show")
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
    Q_PROPERTY(bool hasAction READ hasAction CONSTANT)
    Q_PROPERTY(bool open READ isOpen NOTIFY ended)
    Q_PROPERTY(QColor fill READ fill NOTIFY fillChanged)
public:
    static constexpr std::chrono::milliseconds autoHideAfter{4000};
    // How long the messages shown from now on stay when they carry no action: autoHideAfter,
    // unless a test set its own time so that it need not wait the real one out.
    static std::chrono::milliseconds autoHideTime();
    static void setAutoHideTime(std::chrono::milliseconds time);

    PosSnackBarMessage(QString text, std::optional<PosSnackBarAction> action,
                       QObject *parent = nullptr);

    QString text() const { return m_text; }
    QString actionLabel() const { return m_action ? m_action->label : QString(); }
    bool hasAction() const { return m_action.has_value(); }
    bool isOpen() const { return !m_ended; }
    bool timesOut() const { return m_timeout.isActive(); }
    // The colour of the bar; invalid for the usual dark one.
    QColor fill() const { return m_fill; }
    void setFill(const QColor &fill)
    {
        if (fill == m_fill)
            return;
        m_fill = fill;
        emit fillChanged();
    }

    // Ends the message, then runs the action; a second press does nothing.
    Q_INVOKABLE void triggerAction();
    Q_INVOKABLE void dismiss();
    // While the message waits out of sight (a dialog leaves it no room) its time-out is held;
    // shown again, it gets its whole time.
    Q_INVOKABLE void setWaiting(bool waiting);

signals:
    void ended();
    void fillChanged();

private:
    QColor m_fill;
    QString m_text;
    std::optional<PosSnackBarAction> m_action;
    QTimer m_timeout;
    bool m_ended = false;
};

// Shows `message` at the foot of the window of `context`, over the screen but clear of any open
// dialog (beside it, or out of sight until it closes), and removes the message shown before it
// in that window: one at a time. `objectName`
// names the shown popup so that screens and tests can find it. Without an action the message
// hides after about four seconds; with one it stays until the action or its dismiss button is
// pressed, or the next message replaces it. Returns the message, or null when `context` is not
// shown in a window.
PosSnackBarMessage *showPosSnackBar(QQuickItem *context, const QString &message,
                                    const QString &objectName = {},
                                    std::optional<PosSnackBarAction> action = std::nullopt);
// Removes the message shown in the window of `context`, if any.
void hidePosSnackBar(QQuickItem *context);
// Removes the message shown in `window`, if any.
void hidePosSnackBarIn(QQuickWindow *window);

// The snack bar for QML:
//   show(context, {message, objectName, actionLabel}, onAction)   onAction may be left out
//   hide(context)
class PosSnackBar : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // No default argument: Qt 6.4 would build a default-constructible singleton itself and never
    // call create().
    explicit PosSnackBar(QJSEngine *engine);
    static PosSnackBar *create(QQmlEngine *, QJSEngine *engine);

    Q_INVOKABLE void show(QQuickItem *context, const QVariantMap &options,
                          const QJSValue &onAction = QJSValue());
    Q_INVOKABLE void hide(QQuickItem *context);

private:
    QPointer<QJSEngine> m_engine;
};

} // namespace quorvale
