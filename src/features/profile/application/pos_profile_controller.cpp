#include "features/profile/application/pos_profile_controller.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"

#include <QPointer>
#include <QTimer>

namespace quorvale {

namespace {

QJsonObject asMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

std::optional<QJsonObject> asNullableMap(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return asMap(value);
}

void buildFromSession(POSProfileController &controller, Scope &scope)
{
    const PosSessionState &session = scope.read(posSessionStateProvider);
    controller.build(session, scope.read(posApiClientProvider));
}

} // namespace

const POSProfileState POSProfileState::idle {};

POSProfileState POSProfileState::copyWith(QString newError, bool newLoading, bool newRefreshing) const
{
    POSProfileState next = *this;
    next.error = std::move(newError);
    next.loading = newLoading;
    next.refreshing = newRefreshing;
    return next;
}

QJsonObject POSProfileState::staff() const
{
    return profile ? asMap(profile->value(QLatin1String("staff"))) : QJsonObject();
}

QJsonObject POSProfileState::terminal() const
{
    return profile ? asMap(profile->value(QLatin1String("terminal"))) : QJsonObject();
}

std::optional<QJsonObject> POSProfileState::shift() const
{
    return profile ? asNullableMap(profile->value(QLatin1String("shift"))) : std::nullopt;
}

std::optional<QJsonObject> POSProfileState::xReport() const
{
    return profile ? asNullableMap(profile->value(QLatin1String("x_report"))) : std::nullopt;
}

const Provider<POSProfileController> posProfileControllerProvider {
    { "posProfileControllerProvider" },
    [](Scope &scope) {
        auto controller = std::make_unique<POSProfileController>(
            [&scope] { scope.read(posSessionControllerProvider).handleUnauthorized(); });
        buildFromSession(*controller, scope);
        return controller;
    },
    [](POSProfileController &controller, Scope &scope) { buildFromSession(controller, scope); }
};

QString posProfileVersionLabel(const QString &text)
{
    QString label = text;
    const qsizetype at = label.indexOf(QLatin1String("pos-quillon-"));
    if (at >= 0)
        label.remove(at, int(qstrlen("pos-quillon-")));
    return label;
}

POSProfileController::POSProfileController(
    std::function<void()> handleUnauthorized, QObject *parent)
    : QObject(parent)
    , m_handleUnauthorized(std::move(handleUnauthorized))
{
}

void POSProfileController::setState(POSProfileState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void POSProfileController::build(const PosSessionState &session, std::shared_ptr<PosApiClient> client)
{
    ++m_generation;
    m_client = session.phase == PosSessionPhase::authenticated ? std::move(client) : nullptr;
    if (!m_client) {
        setState(POSProfileState::idle);
        return;
    }
    POSProfileState first;
    first.loading = true;
    setState(first);
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            posSpawn(refresh());
    });
}

QCoro::Task<> POSProfileController::refresh()
{
    if (!m_client)
        co_return;
    QPointer<POSProfileController> self(this);
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    const bool first = !m_state.profile.has_value();
    setState(m_state.copyWith({}, first, !first));
    try {
        QCoro::Task<QJsonObject> fetch = client->getProfile();
        QJsonObject answer = co_await std::move(fetch);
        // An answer to the previous session's request belongs to someone else.
        if (!self || generation != m_generation)
            co_return;
        POSProfileState loaded;
        loaded.profile = std::move(answer);
        loaded.loadedAt = QDateTime::currentDateTime();
        setState(std::move(loaded));
    } catch (const PosApiException &error) {
        if (!self || generation != m_generation)
            co_return;
        if (error.statusCode() == 401) {
            m_handleUnauthorized();
            co_return;
        }
        setState(m_state.copyWith(error.message(), false, false));
    }
}

} // namespace quorvale
