#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvale::test {

struct FakeReply;
struct RecordedRequest;

// A random token such as the service hands out, with a readable prefix ("term-", "staff-").
QString demoToken(const char *prefix);
// The service's error answer.
FakeReply demoRefusal(int status, const char *code, const char *message);

// The sign-in side of the demo restaurant: the terminals and their tokens, staff with PINs and
// passwords, administrator accounts that activate new terminals, and the staff sessions. The
// first pairing with the code takes the first restaurant's counter terminal; every later one
// registers a terminal of its own there, so pairing another device signs nobody out. Its state
// goes to the restaurant's store, so a terminal stays paired (and signed in) across restarts.
class DemoAuth : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pairingCode = "DEMO-2468";
    static constexpr qint64 pairedTerminalId = 7;
    static constexpr qint64 secondTerminalId = 8;
    // Waiter of the first restaurant: takes orders and decides guests' rounds, takes no money.
    static constexpr const char *waiterStaffNo = "W300";
    static constexpr const char *waiterPin = "975310";
    static constexpr const char *waiterPassword = "waiter-9753";
    static constexpr const char *waiterName = "Rui Sousa";
    // Cashier of the first restaurant only.
    static constexpr const char *cashierStaffNo = "C100";
    static constexpr const char *cashierPin = "246810";
    static constexpr const char *cashierPassword = "cashier-2468";
    static constexpr const char *cashierName = "Ana Costa";
    // Manager of both restaurants: her sign-in asks for a restaurant choice.
    static constexpr const char *managerStaffNo = "M200";
    static constexpr const char *managerEmail = "marta@demo.example";
    static constexpr const char *managerPin = "135790";
    static constexpr const char *managerPassword = "manager-1357";
    static constexpr const char *managerName = "Marta Lind";
    // Administrators who activate a terminal with their account: the owner manages both
    // restaurants (the activation asks for one), the other only the first.
    static constexpr const char *ownerEmail = "owner@demo.example";
    static constexpr const char *harbourAdminEmail = "harbour@demo.example";
    static constexpr const char *adminPassword = "admin-2468";

    // A restaurant as the sign-in answers describe it.
    struct Place {
        qint64 id = 0;
        QString name;
        QString currency;
        QString timezone;
    };
    struct Terminal {
        qint64 id = 0;
        qint64 restaurantId = 0;
        QString name;
        QString token; // empty until the terminal is paired or granted
    };
    struct StaffSession {
        QString staffNo;
        qint64 terminalId = 0;
    };
    // The caller as its headers name it; `terminal` is null when the headers do not match.
    struct Caller {
        const Terminal *terminal = nullptr;
        const StaffSession *staff = nullptr;
    };
    using Handler = std::function<FakeReply(const RecordedRequest &, QString &note)>;
    using Route = std::function<void(const QByteArray &method, const QString &pattern, Handler)>;

    // The first place is where the paired terminal stands, the second holds the other terminal.
    explicit DemoAuth(QList<Place> places, QObject *parent = nullptr);

    // The terminals, sessions and counts as the demo's file keeps them, and back.
    QJsonObject state() const;
    void restore(const QJsonObject &state);

    // Serves the pairing, activation, bootstrap and sign-in routes through `route`.
    void install(const Route &route);

    Caller caller(const RecordedRequest &request) const;
    int pairings() const { return m_pairings; }
    int activations() const { return m_activations; }
    QStringList signIns() const { return m_signIns; }
    QList<Terminal> terminals() const { return m_terminals; }
    // The name and permissions of a staff member, by number; empty texts for a stranger.
    QString staffName(const QString &staffNo) const;
    QStringList staffPermissions(const QString &staffNo) const;
    // What a staff member's role allows from the next sign-in on (a test's narrower role).
    void setStaffPermissions(const QString &staffNo, const QStringList &permissions);
    // The service's answer to a write the caller's role does not allow (money moved, a split or
    // its undoing, a refund, an unpaid order cancelled, a guests' round decided, a shift closed,
    // cash put into or taken out of the drawer):
    // 403 PERMISSION_DENIED. None when the role allows it, or when no staff member is signed in
    // (the route's own 401 answers that).
    std::optional<FakeReply> refusalForRole(const RecordedRequest &request, QString &note) const;

private:
    struct Staff {
        QString staffNo;
        QString email;
        QString pin;
        QString password;
        QString name;
        QStringList permissions;
        QList<qint64> restaurantIds;
    };
    struct Admin {
        QString email;
        QList<qint64> restaurantIds;
    };

    FakeReply pair(const RecordedRequest &request, QString &note);
    FakeReply activate(const RecordedRequest &request, QString &note);
    FakeReply bootstrap(const RecordedRequest &request, QString &note);
    FakeReply login(const RecordedRequest &request, QString &note);

    Terminal *terminal(qint64 id);
    const Place *place(qint64 id) const;
    QJsonObject terminalJson(const Terminal &terminal) const;
    QJsonObject restaurantJson(qint64 restaurantId) const;
    QString grantToken(Terminal &terminal);
    QString openStaffSession(const Staff &staff, qint64 terminalId);

    QList<Place> m_places;
    QList<Terminal> m_terminals;
    QList<Staff> m_staff;
    QList<Admin> m_admins;
    QHash<QString, StaffSession> m_staffSessions;
    // Answers of activations, by idempotency key: a repeated request gets the same terminal.
    QHash<QString, QJsonObject> m_activationAnswers;
    qint64 m_nextTerminalId = 9;
    int m_pairings = 0;
    int m_morePairings = 0; // pairings that registered a terminal of their own
    int m_activations = 0;
    QStringList m_signIns;
};

} // namespace quorvale::test
