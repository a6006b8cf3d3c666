#pragma once

#include "core/scope.h"
#include "features/shifts/domain/shift_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class PosApiClient;
class PosApiException;
struct PosSessionState;

// Owns the terminal's current cash shift and is the one place that talks to the service's shift
// endpoints. Reads are numbered: only the answer of the newest read, open or close may change the
// state. Every new session record starts the controller over in place (QML keeps the object), and
// answers of an earlier session, open and close answers included, are dropped.
//
// A write the service did not confirm (no answer, or a server failure) may have been recorded:
// the state says so, and the same write sent again carries the same idempotency key, so that the
// service records it once. A changed write, a refusal or a success starts a new key; an answer
// that turned the repeat away unread (rate limited, the session expired) keeps it. The keys
// belong to the staff member at this terminal and restaurant: they outlive a lock, an expired
// session and the same staff member signing in again; anyone else signing in, or another
// restaurant, starts without them.
class ShiftController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasShift READ hasShift NOTIFY stateChanged)
    Q_PROPERTY(qint64 shiftId READ shiftId NOTIFY stateChanged)
    Q_PROPERTY(QString shiftNo READ shiftNo NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
public:
    // `handleUnauthorized` is the session's reaction to an HTTP 401; `langCode` gives the language
    // of the controller's own texts.
    explicit ShiftController(std::function<void()> handleUnauthorized,
        std::function<QString()> langCode = {}, QObject *parent = nullptr);

    // Starts over for a session record: idle unless a staff member is signed in and a REST client
    // exists; then loading, with the current shift fetched right after this returns.
    void build(const PosSessionState &session, std::shared_ptr<PosApiClient> client);

    const ShiftState &state() const { return m_state; }
    quint64 readRevision() const { return m_readRevision; }

    QCoro::Task<> refresh();
    // The state once a shift is known: when none is held, the current shift is read once first,
    // since another terminal may have opened one since this one last read it. Nothing when a
    // sign-in or a change of restaurant came during that read: the shift held then is not the
    // caller's.
    QCoro::Task<std::optional<ShiftState>> ensureCurrentShift();
    // The three documents of the shift dialogs; none without a client or on a failure.
    QCoro::Task<std::optional<QJsonObject>> loadOpeningPreview();
    QCoro::Task<std::optional<QJsonObject>> loadPaymentMethods();
    QCoro::Task<std::optional<QJsonObject>> loadXReport();
    // True when the service opened the shift. A conflict (a shift is already open) reads the
    // current shift, so that it shows here, and keeps the service's message.
    QCoro::Task<bool> openShift(qint64 openingCashMinor, QJsonArray openingPaymentSummaries);
    // The whole close answer (the Z report), or none; nothing is sent without an open shift.
    QCoro::Task<std::optional<QJsonObject>> closeShift(
        qint64 countedCashMinor, QJsonArray paymentSummaries);
    // True when recorded; the shift is read again afterwards for its new expected cash.
    QCoro::Task<bool> recordCashMovement(qint64 amountMinor, bool cashIn, QString reason);
    // The shift the last recorded movement went to, as its answer names it; 0 when it names none.
    qint64 lastMovementShiftId() const { return m_lastMovementShiftId; }
    // None on success, else a readable error text.
    QCoro::Task<std::optional<QString>> openCashDrawer(QString approvalToken);

    bool hasShift() const { return m_state.shift.has_value(); }
    qint64 shiftId() const { return m_state.shiftId(); }
    QString shiftNo() const { return m_state.shiftNo(); }
    bool loading() const { return m_state.loading; }
    bool busy() const { return m_state.busy; }
    QString error() const { return m_state.error; }

    // From QML: starts a refresh without waiting.
    Q_INVOKABLE void requestRefresh();

signals:
    void stateChanged();

private:
    using Fetch = std::function<QCoro::Task<QJsonObject>(PosApiClient &client)>;

    // The idempotency key of one kind of write, kept while the write stays the same.
    struct WriteKey {
        QString fingerprint;
        QString key;
        bool unconfirmed = false; // a send under the key may have been recorded

        // The kept key when `writeFingerprint` is the kept write's, else a new one.
        QString take(const QString &scope, const QString &writeFingerprint);
        void forget(const QString &usedKey);
    };

    // Who the kept keys belong to: the service, terminal, restaurant and staff member.
    struct KeyOwner {
        QString baseUrl;
        qint64 terminalId = 0;
        qint64 restaurantId = 0;
        QString staffNo;
        bool operator==(const KeyOwner &) const = default;
    };

    void setState(ShiftState state);
    quint64 beginRead() { return ++m_readRevision; }
    bool isLatestRead(quint64 revision) const { return revision == m_readRevision; }
    QCoro::Task<std::optional<QJsonObject>> guardedRead(Fetch fetch);
    void handleError(
        const PosApiException &error, std::optional<quint64> readRevision, quint64 generation);
    // After an error that is not the service's: no flag stays set.
    void clearFlags(quint64 generation, std::optional<quint64> readRevision);
    // A failed write: an unconfirmed one keeps its key and says so, any other drops its key.
    void handleWriteError(const PosApiException &error, WriteKey &write, const QString &usedKey,
        quint64 generation, quint64 signIn, quint64 keyEpoch);
    // Follows who is signed in: `owner` none while no one is.
    void followSignIn(std::optional<KeyOwner> owner);

    std::function<void()> m_handleUnauthorized;
    std::function<QString()> m_langCode;
    std::shared_ptr<PosApiClient> m_client;
    WriteKey m_openKey;
    WriteKey m_closeKey;
    WriteKey m_cashMovementKey;
    // Who is signed in, none while no one is; and whom the kept keys belong to, which stays
    // while no one is signed in.
    std::optional<KeyOwner> m_signedIn;
    std::optional<KeyOwner> m_keyOwner;
    // Counts the sign-ins, sign-outs and changes of restaurant: a read hands the shift of an
    // earlier one to no one, and a write's message is not shown to a later one.
    quint64 m_signInEpoch = 0;
    // Counts the owners of the keys: a write that ends under another owner leaves its keys alone.
    quint64 m_keyEpoch = 0;
    qint64 m_lastMovementShiftId = 0;
    ShiftState m_state;
    quint64 m_readRevision = 0;
    quint64 m_generation = 0;
};

// The one shift controller of the scope; a new session record returns it to its first state.
extern const Provider<ShiftController> shiftControllerProvider;

} // namespace quorvale
