#include "shared/presentation/pos_dialog_host.h"
#include "core/pos_logging.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <coroutine>

namespace quorvale {

namespace {

// Waits for a session to end. The opener resumes from the event loop, never inside the signal
// that ended the session: that runs in a QML click handler, and the opener's code (which may
// open the next dialog) must not run in there.
class SessionEnd
{
public:
    explicit SessionEnd(PosDialogSession *session) : m_session(session) {}
    bool await_ready() const noexcept { return !m_session->isOpen(); }
    void await_suspend(std::coroutine_handle<> opener)
    {
        // The session belongs to the waiting frame, so it outlives this connection.
        QObject::connect(
            m_session, &PosDialogSession::ended, m_session, [opener] { opener.resume(); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    void await_resume() const noexcept {}

private:
    PosDialogSession *m_session;
};

} // namespace

PosDialogSession::PosDialogSession(QObject *parent) : QObject(parent) {}

void PosDialogSession::finish(const QVariant &value)
{
    end(value);
}

void PosDialogSession::dismiss()
{
    end(std::nullopt);
}

void PosDialogSession::end(std::optional<QVariant> result)
{
    if (m_ended)
        return;
    m_ended = true;
    m_result = std::move(result);
    emit ended();
}

QUrl PosDialogHost::dialogUrl(const QString &path)
{
    return QUrl(QStringLiteral("qrc:/Quorvale/Pos/") + path);
}

QCoro::Task<std::optional<QVariant>> PosDialogHost::open(QPointer<QQuickItem> context,
                                                         QUrl component,
                                                         std::unique_ptr<PosDialogSession> session,
                                                         QVariantMap properties)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow *window = context ? context->window() : nullptr;
    if (!engine || !window) {
        qCWarning(lcPosUi, "A dialog was asked for without a shown QML item to open it over");
        co_return std::nullopt;
    }

    // The engine's root context, not the caller's: the dialog may outlive the item that opened it
    // (a field removed while its keyboard is open), and its bindings must keep working until it
    // has closed.
    QQmlComponent factory(engine, component, QQmlComponent::PreferSynchronous);
    if (!factory.isReady()) {
        qCWarning(lcPosUi).noquote()
            << "Dialog" << component.toString() << "cannot be created:" << factory.errorString();
        co_return std::nullopt;
    }
    properties.insert(QStringLiteral("session"), QVariant::fromValue<QObject *>(session.get()));
    properties.insert(QStringLiteral("parent"), QVariant::fromValue(window->contentItem()));
    QObject *created = factory.createWithInitialProperties(properties, engine->rootContext());
    if (!created) {
        qCWarning(lcPosUi).noquote()
            << "Dialog" << component.toString() << "cannot be created:" << factory.errorString();
        co_return std::nullopt;
    }
    // The window's content owns the popup, so a closing window takes its dialogs along.
    created->setParent(window->contentItem());
    QPointer<QObject> popup = created;
    QObject::connect(created, &QObject::destroyed, session.get(), &PosDialogSession::dismiss);
    QMetaObject::invokeMethod(created, "open");

    co_await SessionEnd(session.get());
    std::optional<QVariant> result = session->result();

    if (popup) {
        // The popup still binds to its session (and to the state derived from it) while it
        // animates out.
        session.release()->setParent(popup);
        if (popup->property("visible").toBool()) {
            QObject::connect(popup, SIGNAL(closed()), popup, SLOT(deleteLater()));
            QMetaObject::invokeMethod(popup, "close");
        } else {
            popup->deleteLater();
        }
    }
    co_return result;
}

} // namespace quorvale
