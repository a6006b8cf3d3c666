/*
 * Shows one message per window and takes it away again. showPosSnackBar() ends the earlier
 * message, creates the popup from QML around a new PosSnackBarMessage and hangs both under the
 * window's content item. The time-out, the action and the hide functions all end a message through
 * dismiss(), whose ended() signal closes and deletes the popup, and the message with it. Open
 * messages are found again among the content item's children, so no separate list has to be kept
 * in step.
 */
#include "shared/presentation/pos_snack_bar.h"
#include "core/pos_logging.h"

#include "shared/presentation/pos_dialog_host.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

namespace quorvale {

namespace {
// Each message reads this once, in its constructor, so a change leaves messages already made at
// their old interval.
std::chrono::milliseconds g_autoHideTime = PosSnackBarMessage::autoHideAfter;
} // namespace

std::chrono::milliseconds PosSnackBarMessage::autoHideTime()
{
    return g_autoHideTime;
}

void PosSnackBarMessage::setAutoHideTime(std::chrono::milliseconds time)
{
    g_autoHideTime = time;
}

PosSnackBarMessage::PosSnackBarMessage(QString text, std::optional<PosSnackBarAction> action,
                                       QObject *parent)
    : QObject(parent), m_text(std::move(text)), m_action(std::move(action))
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(g_autoHideTime);
    connect(&m_timeout, &QTimer::timeout, this, &PosSnackBarMessage::dismiss);
    // With an action the timer is not started here, and setWaiting() returns early for such a
    // message, so nothing starts it later.
    if (!m_action)
        m_timeout.start();
}

void PosSnackBarMessage::triggerAction()
{
    if (m_ended)
        return;
    // Ended first, so an action that shows the next message does not find this one open.
    auto action = m_action;
    // The callback below runs from the local copy, so it does not depend on this message still
    // existing once ended() has been emitted.
    dismiss();
    if (action && action->onPressed)
        action->onPressed();
}

void PosSnackBarMessage::setWaiting(bool waiting)
{
    if (m_ended || m_action)
        return;
    // Stopping forgets the time already spent: at an interval of 4000 ms, a message held after 3
    // seconds gets 4 new ones when it is shown again. The isActive() test keeps repeated calls
    // with false from prolonging a running time-out.
    if (waiting)
        m_timeout.stop();
    else if (!m_timeout.isActive())
        m_timeout.start();
}

void PosSnackBarMessage::dismiss()
{
    if (m_ended)
        return;
    // Set before the signal, so a slot of ended() finds isOpen() false and its own call to
    // dismiss() returns at once.
    m_ended = true;
    m_timeout.stop();
    emit ended();
}

PosSnackBarMessage *showPosSnackBar(QQuickItem *context, const QString &message,
                                    const QString &objectName,
                                    std::optional<PosSnackBarAction> action)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow *window = context ? context->window() : nullptr;
    if (!engine || !window) {
        qCWarning(lcPosUi, "A snack bar was asked for without a shown QML item to show it in");
        return nullptr;
    }
    // Comes before the new popup exists, so only the earlier message ends. That one is gone even
    // if the creation below fails.
    hidePosSnackBar(context);

    const QUrl url = PosDialogHost::dialogUrl(QStringLiteral("shared/presentation/PosSnackBarPopup.qml"));
    // A component still loading is not ready and would take the failure path below, hence the
    // synchronous load.
    QQmlComponent factory(engine, url, QQmlComponent::PreferSynchronous);
    // Owned here until the popup exists, so the early return after a failed creation deletes the
    // message.
    auto shown = std::make_unique<PosSnackBarMessage>(message, std::move(action));
    QObject *popup = factory.isReady()
        ? factory.createWithInitialProperties(
              {{QStringLiteral("message"), QVariant::fromValue<QObject *>(shown.get())},
               {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}},
              engine->rootContext())
        : nullptr;
    if (!popup) {
        qCWarning(lcPosUi).noquote() << "The snack bar cannot be created:" << factory.errorString();
        return nullptr;
    }
    // This QObject parent is what lets hidePosSnackBarIn() find the popup, and it deletes the
    // popup along with the window's content.
    popup->setParent(window->contentItem());
    if (!objectName.isEmpty())
        popup->setObjectName(objectName);
    PosSnackBarMessage *result = shown.release();
    // The popup binds to its message until it has faded out, so the message lives as long.
    result->setParent(popup);
    QObject::connect(result, &PosSnackBarMessage::ended, popup, [popup] {
        // A visible popup is deleted only after closed(), which lets its exit transition finish; a
        // hidden one has no closing to wait for.
        if (popup->property("visible").toBool()) {
            QObject::connect(popup, SIGNAL(closed()), popup, SLOT(deleteLater()));
            QMetaObject::invokeMethod(popup, "close");
        } else {
            popup->deleteLater();
        }
    });
    QMetaObject::invokeMethod(popup, "follow");
    return result;
}

void hidePosSnackBar(QQuickItem *context)
{
    hidePosSnackBarIn(context ? context->window() : nullptr);
}

void hidePosSnackBarIn(QQuickWindow *window)
{
    QQuickItem *content = window ? window->contentItem() : nullptr;
    if (!content)
        return;
    // Only the popups of this window: a window declared inside another one is a child of its
    // content too.
    const QObjectList popups = content->children();
    // A popup still fading out is found here too, but its message has already ended, so dismiss()
    // does nothing to it.
    for (QObject *popup : popups) {
        if (auto *message =
                popup->findChild<PosSnackBarMessage *>(QString(), Qt::FindDirectChildrenOnly))
            message->dismiss();
    }
}

PosSnackBar::PosSnackBar(QJSEngine *engine) : QObject(nullptr), m_engine(engine) {}

PosSnackBar *PosSnackBar::create(QQmlEngine *, QJSEngine *engine)
{
    return new PosSnackBar(engine);
}

void PosSnackBar::show(QQuickItem *context, const QVariantMap &options, const QJSValue &onAction)
{
    std::optional<PosSnackBarAction> action;
    const QString label = options.value(QStringLiteral("actionLabel")).toString();
    // The label decides whether there is a button: without one, `onAction` is ignored and the
    // message times out. With a label but nothing callable, a press just ends the message.
    if (!label.isEmpty()) {
        QPointer<QJSEngine> engine = m_engine;
        action = PosSnackBarAction{label, [engine, onAction] {
                                       if (!engine || !onAction.isCallable())
                                           return;
                                       const QJSValue outcome = QJSValue(onAction).call();
                                       if (outcome.isError())
                                           qCWarning(lcPosUi).noquote()
                                               << "A snack bar action failed:"
                                               << outcome.toString();
                                   }};
    }
    showPosSnackBar(context, options.value(QStringLiteral("message")).toString(),
                    options.value(QStringLiteral("objectName")).toString(), std::move(action));
}

void PosSnackBar::hide(QQuickItem *context)
{
    hidePosSnackBar(context);
}

} // namespace quorvale
