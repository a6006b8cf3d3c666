#pragma once

#include "core/scope.h"

#include <QDateTime>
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

// What the service told about the signed-in staff member, the terminal, its shift and the
// shift's live X report, with the time of the answer.
struct POSProfileState {
    bool loading = false; // a load runs and no answer is held yet
    bool refreshing = false; // a reload runs while an earlier answer is held
    std::optional<QJsonObject> profile; // the last answer as received
    QString error; // readable message of the last failed load
    std::optional<QDateTime> loadedAt; // local time of the last answer

    static const POSProfileState idle;

    // The flags and the error replaced; the profile and its time carried over.
    POSProfileState copyWith(QString newError, bool newLoading, bool newRefreshing) const;

    // Sections of the answer: an object as it comes, anything else an empty object.
    QJsonObject staff() const;
    QJsonObject terminal() const;
    // None while the answer has none (absent or null); any other value reads as an object.
    std::optional<QJsonObject> shift() const;
    std::optional<QJsonObject> xReport() const;

    bool operator==(const POSProfileState &) const = default;
};

// Loads GET /v2/pos/profile while a staff member is signed in: on the first look after a
// sign-in and whenever the profile page asks. The last answer stays while reloading. Every new
// session record starts it over in place, and answers to requests made before that change are
// dropped, so the page never shows an earlier staff member's profile or permissions.
class POSProfileController : public QObject
{
    Q_OBJECT
public:
    explicit POSProfileController(
        std::function<void()> handleUnauthorized, QObject *parent = nullptr);

    // Idle unless signed in with a REST client; then loading, with a load right after this.
    void build(const PosSessionState &session, std::shared_ptr<PosApiClient> client);
    const POSProfileState &state() const { return m_state; }
    QCoro::Task<> refresh();

signals:
    void stateChanged();

private:
    void setState(POSProfileState state);

    std::function<void()> m_handleUnauthorized;
    std::shared_ptr<PosApiClient> m_client;
    POSProfileState m_state;
    quint64 m_generation = 0;
};

extern const Provider<POSProfileController> posProfileControllerProvider;

// The application's version label without its build-flavour prefix ("pos-quillon-").
QString posProfileVersionLabel(const QString &text);

} // namespace quorvale
