#include "features/shifts/application/shift_controller.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_i18n_scope.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

namespace quorvale {

namespace {

// The shift record of an answer; null, absent or not an object means no open shift.
std::optional<QJsonObject> shiftOf(const QJsonObject &answer)
{
    const QJsonValue shift = answer.value(QLatin1String("shift"));
    if (!shift.isObject())
        return std::nullopt;
    return shift.toObject();
}

ShiftState withShift(std::optional<QJsonObject> shift, bool loading = false)
{
    ShiftState state;
    state.shift = std::move(shift);
    state.loading = loading;
    return state;
}

// The text of a write's fields, to tell a repeat of the same write from another one.
QString fingerprintOf(const QJsonObject &fields)
{
    return QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
}

// Without an answer, or with a failure of the server, the write may have been recorded.
bool outcomeUnknown(const PosApiException &error)
{
    return error.statusCode() == 0 || error.statusCode() >= 500;
}

void buildFromSession(ShiftController &controller, Scope &scope)
{
    const PosSessionState &session = scope.read(posSessionStateProvider);
    controller.build(session, scope.read(posApiClientProvider));
}

} // namespace

const Provider<ShiftController> shiftControllerProvider { { "shiftControllerProvider" },
    [](Scope &scope) {
        auto controller = std::make_unique<ShiftController>(
            [&scope] { scope.read(posSessionControllerProvider).handleUnauthorized(); },
            [&scope] { return scope.read(posCashierLanguageSourceProvider).current(); });
        buildFromSession(*controller, scope);
        return controller;
    },
    [](ShiftController &controller, Scope &scope) { buildFromSession(controller, scope); } };

ShiftController::ShiftController(
    std::function<void()> handleUnauthorized, std::function<QString()> langCode, QObject *parent)
    : QObject(parent)
    , m_handleUnauthorized(std::move(handleUnauthorized))
    , m_langCode(std::move(langCode))
{
}

QString ShiftController::WriteKey::take(const QString &scope, const QString &writeFingerprint)
{
    if (key.isEmpty() || fingerprint != writeFingerprint) {
        fingerprint = writeFingerprint;
        key = createPosIdempotencyKey(scope);
        unconfirmed = false;
    }
    return key;
}

void ShiftController::WriteKey::forget(const QString &usedKey)
{
    // A later write may have taken a key of its own meanwhile; that one stays.
    if (key != usedKey)
        return;
    fingerprint.clear();
    key.clear();
    unconfirmed = false;
}

void ShiftController::setState(ShiftState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void ShiftController::followSignIn(std::optional<KeyOwner> owner)
{
    if (owner != m_signedIn) {
        m_signedIn = owner;
        ++m_signInEpoch;
    }
    // While no one is signed in the keys wait for whoever signs in next. Writes left unconfirmed
    // are repeated under their keys only by the staff member who made them, here.
    if (!owner || owner == m_keyOwner)
        return;
    m_openKey = {};
    m_closeKey = {};
    m_cashMovementKey = {};
    m_keyOwner = std::move(owner);
    ++m_keyEpoch;
}

void ShiftController::build(const PosSessionState &session, std::shared_ptr<PosApiClient> client)
{
    ++m_generation;
    m_client = session.phase == PosSessionPhase::authenticated ? std::move(client) : nullptr;
    // The session publishes a new record for any change (busy, a message, names, a lock); a write
    // that may have been recorded keeps its key until another staff member or restaurant comes.
    followSignIn(m_client ? std::optional<KeyOwner>(
                     { session.baseUrl, session.terminalId, session.restaurantId, session.staffNo })
                          : std::nullopt);
    if (!m_client) {
        setState(ShiftState::idle);
        return;
    }
    setState(withShift(std::nullopt, true));
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            posSpawn(refresh());
    });
}

void ShiftController::requestRefresh()
{
    posSpawn(refresh());
}

QCoro::Task<> ShiftController::refresh()
{
    if (m_state.busy || !m_client)
        co_return;
    QPointer<ShiftController> self(this);
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    const quint64 revision = beginRead();
    setState(m_state.copyWith({}, std::nullopt, true));
    try {
        const QJsonObject answer = co_await client->getCurrentShift();
        if (!self || generation != m_generation || !isLatestRead(revision))
            co_return;
        setState(withShift(shiftOf(answer)));
    } catch (const PosApiException &error) {
        if (self)
            handleError(error, revision, generation);
    } catch (...) {
        if (self)
            clearFlags(generation, revision);
        throw;
    }
}

QCoro::Task<std::optional<ShiftState>> ShiftController::ensureCurrentShift()
{
    if (!m_state.shift) {
        QPointer<ShiftController> self(this);
        const quint64 signIn = m_signInEpoch;
        co_await refresh();
        if (!self || signIn != m_signInEpoch)
            co_return std::nullopt;
    }
    // A copy by name: QCoro would move an lvalue handed to co_return out of the state.
    co_return ShiftState(m_state);
}

QCoro::Task<std::optional<QJsonObject>> ShiftController::guardedRead(Fetch fetch)
{
    if (!m_client)
        co_return std::nullopt;
    QPointer<ShiftController> self(this);
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    const quint64 revision = beginRead();
    setState(m_state.copyWith({}));
    try {
        QJsonObject answer = co_await fetch(*client);
        if (self && generation == m_generation && isLatestRead(revision))
            setState(m_state.copyWith({}, std::nullopt, false));
        // The caller gets the answer even when a later read has made it stale for the state.
        co_return answer;
    } catch (const PosApiException &error) {
        if (self)
            handleError(error, revision, generation);
    } catch (...) {
        if (self)
            clearFlags(generation, revision);
        throw;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> ShiftController::loadOpeningPreview()
{
    return guardedRead([](PosApiClient &client) { return client.getShiftOpeningPreview(); });
}

QCoro::Task<std::optional<QJsonObject>> ShiftController::loadPaymentMethods()
{
    return guardedRead([](PosApiClient &client) { return client.listPaymentMethods(); });
}

QCoro::Task<std::optional<QJsonObject>> ShiftController::loadXReport()
{
    return guardedRead([](PosApiClient &client) { return client.getShiftXReport(); });
}

QCoro::Task<bool> ShiftController::openShift(
    qint64 openingCashMinor, QJsonArray openingPaymentSummaries)
{
    if (!m_client)
        co_return false;
    QPointer<ShiftController> self(this);
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    const quint64 signIn = m_signInEpoch;
    const quint64 keyEpoch = m_keyEpoch;
    const QString key = m_openKey.take(QStringLiteral("shift-open"),
        fingerprintOf({ { "opening_cash_minor", openingCashMinor },
            { "opening_payment_summaries", openingPaymentSummaries } }));
    beginRead();
    setState(m_state.copyWith({}, true));
    QJsonObject answer;
    std::optional<QString> conflict;
    try {
        answer = co_await client->openShift(openingCashMinor, openingPaymentSummaries, key);
    } catch (const PosApiException &error) {
        if (self)
            handleWriteError(error, m_openKey, key, generation, signIn, keyEpoch);
        // A conflict that turned the open away unread says nothing of an open shift.
        if (error.statusCode() != 409 || error.turnedAwayUnread())
            co_return false;
        conflict = error.message();
    } catch (...) {
        if (self)
            clearFlags(generation, std::nullopt);
        throw;
    }
    if (conflict) {
        // Another terminal opened the shift: show it here rather than "no shift", with the
        // reason the open was refused.
        if (self && generation == m_generation) {
            co_await refresh();
            if (self && generation == m_generation)
                setState(m_state.copyWith(*conflict));
        }
        co_return false;
    }
    if (self && keyEpoch == m_keyEpoch)
        m_openKey.forget(key);
    // The shift is open on the service whatever this terminal shows now.
    if (!self || generation != m_generation)
        co_return true;
    if (std::optional<QJsonObject> shift = shiftOf(answer)) {
        setState(withShift(std::move(shift)));
        co_return true;
    }
    // An answer without the record: read the shift at once rather than show "no shift" while
    // one is open.
    setState(withShift(std::nullopt, true));
    co_await refresh();
    co_return true;
}

QCoro::Task<std::optional<QJsonObject>> ShiftController::closeShift(
    qint64 countedCashMinor, QJsonArray paymentSummaries)
{
    const qint64 shiftId = m_state.shiftId();
    if (!m_client || shiftId < 1)
        co_return std::nullopt;
    QPointer<ShiftController> self(this);
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    const quint64 signIn = m_signInEpoch;
    const quint64 keyEpoch = m_keyEpoch;
    const QString key = m_closeKey.take(QStringLiteral("shift-close"),
        fingerprintOf({ { "shift_id", shiftId }, { "counted_cash_minor", countedCashMinor },
            { "payment_summaries", paymentSummaries } }));
    beginRead();
    setState(m_state.copyWith({}, true));
    try {
        QJsonObject answer
            = co_await client->closeShift(shiftId, countedCashMinor, paymentSummaries, key);
        if (self && keyEpoch == m_keyEpoch) {
            m_closeKey.forget(key);
            // The next shift is opened anew, even with the same amounts as an unconfirmed one.
            m_openKey = {};
        }
        if (self && generation == m_generation)
            setState(ShiftState::idle);
        co_return answer;
    } catch (const PosApiException &error) {
        if (self)
            handleWriteError(error, m_closeKey, key, generation, signIn, keyEpoch);
    } catch (...) {
        if (self)
            clearFlags(generation, std::nullopt);
        throw;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> ShiftController::recordCashMovement(
    qint64 amountMinor, bool cashIn, QString reason)
{
    if (!m_client || !m_state.shift)
        co_return false;
    QPointer<ShiftController> self(this);
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    const quint64 signIn = m_signInEpoch;
    const quint64 keyEpoch = m_keyEpoch;
    const QString eventType = cashIn ? QStringLiteral("cash_in") : QStringLiteral("cash_out");
    // The same movement pressed again while its outcome is unknown is the same write, whatever
    // shift is open by then: the service records it once, in the shift it first reached.
    const QString key = m_cashMovementKey.take(QStringLiteral("cash-drawer"),
        fingerprintOf({ { "event_type", eventType }, { "amount_minor", amountMinor },
            { "reason", reason } }));
    try {
        QCoro::Task<QJsonObject> recording
            = client->createCashDrawerEvent(eventType, reason, amountMinor, {}, key);
        const QJsonObject answer = co_await std::move(recording);
        if (self)
            m_lastMovementShiftId
                = json::intValue(answer.value(QLatin1String("event"))[QLatin1String("shift_id")])
                      .value_or(0);
    } catch (const PosApiException &error) {
        if (self)
            handleWriteError(error, m_cashMovementKey, key, generation, signIn, keyEpoch);
        co_return false;
    }
    if (self && keyEpoch == m_keyEpoch)
        m_cashMovementKey.forget(key);
    if (self && generation == m_generation) {
        QCoro::Task<> reloading = refresh();
        co_await std::move(reloading);
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> ShiftController::openCashDrawer(QString approvalToken)
{
    if (!m_client)
        co_return QStringLiteral("POS client is not ready");
    QPointer<ShiftController> self(this);
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    try {
        co_await client->createCashDrawerEvent(QStringLiteral("drawer_open"),
            QStringLiteral("manual_pos_cash_drawer_open"), 0, approvalToken);
    } catch (const PosApiException &error) {
        if (self)
            handleError(error, std::nullopt, generation);
        co_return error.message();
    }
    co_return std::nullopt;
}

void ShiftController::handleError(
    const PosApiException &error, std::optional<quint64> readRevision, quint64 generation)
{
    // An earlier session's failure says nothing about this one, a 401 included.
    if (generation != m_generation)
        return;
    const bool stale = readRevision && !isLatestRead(*readRevision);
    if (error.statusCode() == 401) {
        QPointer<ShiftController> self(this);
        m_handleUnauthorized();
        // The sign-out normally starts the controller over; should it not, no flag stays set.
        if (self && generation == m_generation && !stale)
            setState(m_state.copyWith(m_state.error, false, false));
        return;
    }
    if (stale)
        return;
    setState(m_state.copyWith(error.message(), false, false));
}

void ShiftController::handleWriteError(const PosApiException &error, WriteKey &write,
    const QString &usedKey, quint64 generation, quint64 signIn, quint64 keyEpoch)
{
    bool unconfirmed = outcomeUnknown(error);
    if (keyEpoch == m_keyEpoch && write.key == usedKey) {
        // A repeat turned away unread tells nothing of the send before it.
        unconfirmed = unconfirmed || (error.turnedAwayUnread() && write.unconfirmed);
        if (unconfirmed)
            write.unconfirmed = true;
        else
            write.forget(usedKey);
    }
    // Not "cannot connect": the write may well be recorded, and repeating it unchanged is safe.
    const QString lang = m_langCode ? m_langCode() : QString();
    const QString text
        = unconfirmed ? posT(lang, QStringLiteral("top.shift_unconfirmed")) : error.message();
    if (generation != m_generation) {
        // A newer record of the same sign-in: the dialog that pressed still tells why the write
        // failed, while the flags belong to the newer record's own requests.
        if (signIn == m_signInEpoch && error.statusCode() != 401)
            setState(m_state.copyWith(text));
        return;
    }
    if (!unconfirmed || error.statusCode() == 401) {
        handleError(error, std::nullopt, generation);
        return;
    }
    setState(m_state.copyWith(text, false, false));
}

void ShiftController::clearFlags(quint64 generation, std::optional<quint64> readRevision)
{
    if (generation != m_generation || (readRevision && !isLatestRead(*readRevision)))
        return;
    setState(m_state.copyWith(m_state.error, false, false));
}

} // namespace quorvale
