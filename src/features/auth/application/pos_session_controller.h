#pragma once

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_services.h"
#include "features/auth/domain/pos_login_text.h"
#include "features/auth/domain/pos_session_state.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

class PosApiClient;
class PosSessionStorage;

// Owns the terminal's binding, its credentials and the session record: restore at start,
// pairing and activation, staff sign-in and restaurant choice, sign-out and unpairing.
//
// Every change of session (sign-out, unpairing, another restaurant, a new attempt) starts a new
// generation; an operation that resumes after a wait and finds a newer generation drops its
// answer without touching the record or the stores. New credentials are held aside until the
// operation's last check: the held tokens are always those of the binding on screen. The stores
// are written by one operation at a time; one that finds itself overtaken after writing puts
// back what the screen shows.
class PosSessionController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int phase READ phaseValue NOTIFY stateChanged)
    Q_PROPERTY(QString baseUrl READ baseUrl NOTIFY stateChanged)
    Q_PROPERTY(qint64 terminalId READ terminalId NOTIFY stateChanged)
    Q_PROPERTY(qint64 restaurantId READ restaurantId NOTIFY stateChanged)
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY stateChanged)
    Q_PROPERTY(QString terminalName READ terminalName NOTIFY stateChanged)
    Q_PROPERTY(QString staffName READ staffName NOTIFY stateChanged)
    Q_PROPERTY(QString staffNo READ staffNo NOTIFY stateChanged)
    Q_PROPERTY(QStringList permissions READ permissions NOTIFY stateChanged)
    Q_PROPERTY(QVariantList pendingRestaurants READ pendingRestaurants NOTIFY stateChanged)
    Q_PROPERTY(QVariantList savedRestaurants READ savedRestaurants NOTIFY stateChanged)
    Q_PROPERTY(QString savedLoginId READ savedLoginId NOTIFY stateChanged)
    Q_PROPERTY(QString savedPassword READ savedPassword NOTIFY stateChanged)
    Q_PROPERTY(bool rememberPassword READ rememberPassword NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString errorField READ errorField NOTIFY stateChanged)
public:
    // Over this device's own stores and the real service.
    explicit PosSessionController(QObject *parent = nullptr);
    explicit PosSessionController(PosSessionServices services, QObject *parent = nullptr);
    ~PosSessionController() override;

    const PosSessionState &state() const { return m_state; }

    // The start-up restore; runs once, right after construction.
    QCoro::Task<> restore();

    QCoro::Task<> pair(QString langCode, QString pairingCode);
    QCoro::Task<> activateWithAccount(QString account, QString langCode, QString password,
        qint64 restaurantId, QString terminalName);
    QCoro::Task<> login(QString langCode, QString loginId, PosLoginMethod method, QString secret,
        bool rememberPassword = false);
    QCoro::Task<> selectLoginRestaurant(PosRestaurantAccess access);
    QCoro::Task<> selectSavedRestaurant(PosRestaurantAccess access);
    QCoro::Task<> unpair();
    Q_INVOKABLE void signOut();
    // Every HTTP 401 of the signed-in terminal ends up here.
    Q_INVOKABLE void handleUnauthorized();

    // A new REST client of the current binding and staff session.
    std::shared_ptr<PosApiClient> buildClient() const;

    // For the screens: each starts the operation and returns at once; the record tells the rest.
    Q_INVOKABLE void requestPairing(const QString &langCode, const QString &pairingCode);
    Q_INVOKABLE void requestAccountActivation(const QString &account, const QString &langCode,
        const QString &password, qint64 restaurantId, const QString &terminalName);
    Q_INVOKABLE void requestPinLogin(
        const QString &langCode, const QString &staffNo, const QString &pin);
    Q_INVOKABLE void requestPasswordLogin(const QString &langCode, const QString &account,
        const QString &password, bool rememberPassword);
    // The pending restaurant at `index` of `pendingRestaurants`.
    Q_INVOKABLE void choosePendingRestaurant(int index);
    // Saved bindings are told apart by their terminal: one restaurant may be saved twice.
    Q_INVOKABLE void chooseSavedRestaurant(qint64 terminalId);
    Q_INVOKABLE void requestUnpair();
    // The screens now speak `langCode`: the message on screen, if any, is given again in it, and
    // later ones come in it until an operation names its own language.
    Q_INVOKABLE void showMessagesIn(const QString &langCode);

    int phaseValue() const { return static_cast<int>(m_state.phase); }
    QString baseUrl() const { return m_state.baseUrl; }
    qint64 terminalId() const { return m_state.terminalId; }
    qint64 restaurantId() const { return m_state.restaurantId; }
    QString restaurantName() const { return m_state.restaurantName; }
    QString terminalName() const { return m_state.terminalName; }
    QString staffName() const { return m_state.staffName; }
    QString staffNo() const { return m_state.staffNo; }
    QStringList permissions() const { return m_state.permissions; }
    QVariantList pendingRestaurants() const;
    QVariantList savedRestaurants() const;
    QString savedLoginId() const { return m_state.savedLoginId; }
    QString savedPassword() const { return m_state.savedPassword; }
    bool rememberPassword() const { return m_state.rememberPassword; }
    bool busy() const { return m_state.busy; }
    QString error() const { return m_state.error; }
    QString errorField() const { return m_state.errorField; }

signals:
    void stateChanged();

protected:
    void setState(PosSessionState state);

private:
    // A token of the generation an operation started in.
    struct Ticket {
        quint64 generation = 0;
    };
    Ticket beginSessionChange();
    // A new session change that sends a request: `busy` until it ends, no message meanwhile.
    Ticket beginRequest();
    bool isCurrent(Ticket ticket) const { return ticket.generation == m_generation; }
    void setError(PosLoginText kind, const QString &field = {});
    void setMessageLanguage(const QString &langCode);
    QString text(PosLoginText kind, const QString &errorCode = {}) const;

    // Restore.
    QCoro::Task<> runRestore();
    QCoro::Task<> clearTerminalActivation(QList<PosRestaurantAccess> loaded);
    QCoro::Task<> syncPrinterConfigurationForAccess(PosRestaurantAccess access, QString baseUrl,
        QString terminalToken, QString staffSessionToken);

    // Pairing and activation.
    QCoro::Task<> bindNewTerminal(Ticket ticket, PosRestaurantAccess access, QString baseUrl);
    void failActivation(const PosApiException &error, PosActivationMode mode);

    // Sign-in.
    struct CompletedLogin {
        PosRestaurantAccess access;
        QStringList permissions;
        bool remember = false;
        QString loginId;
        QString passwordToRemember;
        QString staffName;
        QString staffNo;
        std::optional<QDateTime> expiresAt;
    };
    QCoro::Task<> completeLogin(Ticket ticket, CompletedLogin login);

    // With the stores' turn held: no staff session unless one is signed in, and the binding on
    // screen with its token.
    QCoro::Task<> storeShownSession();
    QCoro::Task<> storeShownSessionInTurn();
    // Tells the service status what a request of this session found out: no failure, or one
    // with an answer, means the service answered.
    void noteServiceOutcome(const QString &baseUrl, const PosApiException *failure = nullptr) const;
    // A failure of the preferences store ends the operation with a message naming it.
    void failWithStorageError(PosLoginText kind);
    QVariantList describe(const QList<PosRestaurantAccess> &accesses) const;

    PosSessionServices m_services;
    std::shared_ptr<PosSessionStorage> m_storage;
    PosSessionState m_state;
    QString m_terminalToken;
    QString m_staffSessionToken;
    QString m_messageLanguage = QStringLiteral("zh-CN");
    // What the last message was made of, and what the one on screen is made of, so that it can
    // be given again in another language.
    struct Message {
        PosLoginText kind;
        QString errorCode;
    };
    mutable std::optional<Message> m_lastMessage;
    std::optional<Message> m_shownMessage;
    // The expiry of a sign-in that waits for a restaurant choice.
    std::optional<QDateTime> m_pendingExpiry;
    quint64 m_generation = 0;
    // Groups of writes to the session stores never interleave.
    PosAsyncMutex m_storageTurns;
};

// The one session controller; never disposed while the application runs.
extern const Provider<PosSessionController> posSessionControllerProvider;
// The session record as last published. Invalidated on every change, so whatever reads it while
// being created (the cashier controller, the REST client) is rebuilt with each new record.
extern const Provider<PosSessionState> posSessionStateProvider;
// The REST client of the signed-in terminal: empty outside the authenticated phase, and a new
// client for every new session record.
extern const Provider<std::shared_ptr<PosApiClient>> posApiClientProvider;

} // namespace quorvale
