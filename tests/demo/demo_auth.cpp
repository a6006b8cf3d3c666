/*
 * Plays the sign-in side of a point-of-sale cloud for tests: it pairs and activates terminals,
 * signs staff in and refuses writes that a role may not do. install() registers the handlers, and
 * bootstrap, login and the role check identify the sender through caller(), which compares request
 * headers with the terminals and sessions held in memory. A terminal needs a token before staff
 * can sign in at it, and a sign-in opens the session that the role check looks up. state() and
 * restore() carry terminals, sessions, activation answers and counters through JSON, while places,
 * staff and administrators come from the constructor.
 */
#include "demo/demo_auth.h"

#include "core/json_readers.h"
#include "support/fake_cloud.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>

namespace quorvale::test {

namespace {

// In hours; login() turns it into 12 * 3600 = 43200 seconds.
constexpr int staffSessionHours = 12;

} // namespace

QString demoToken(const char *prefix)
{
    // The buffer starts uninitialised and is filled in 32-bit words, so its size must be a
    // multiple of 4: 24 bytes are 6 words. Base64 makes 32 characters of them, which follow the
    // prefix.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / int(sizeof(quint32)));
    return QLatin1String(prefix)
        + QString::fromLatin1(
               bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

FakeReply demoRefusal(int status, const char *code, const char *message)
{
    return FakeReply::error(status, QLatin1String(code), QLatin1String(message));
}

// The order of places matters: the cashier, the waiter and the Harbour administrator belong to the
// first one alone, while the manager and the owner have both.
DemoAuth::DemoAuth(QList<Place> places, QObject *parent)
    : QObject(parent), m_places(std::move(places))
{
    // value() returns a default Place when the list is too short, where at() would assert.
    const qint64 first = m_places.value(0).id;
    const qint64 second = m_places.value(1).id;
    // An empty token means that the terminal was never granted one. caller() matches no such
    // terminal, and pair() uses the emptiness to see whether the front counter is still free.
    m_terminals = {
        {pairedTerminalId, first, QStringLiteral("Front counter"), {}},
        {secondTerminalId, second, QStringLiteral("Hilltop till"), {}},
    };
    // Also the base of the manager's rights. It has no right to close a shift or to update the
    // cash drawer, so refusalForRole() refuses a cashier those writes.
    const QStringList cashierRights{QStringLiteral("pos.order.create"),
                                    QStringLiteral("pos.payment.create"),
                                    QStringLiteral("cashier.shift.open"),
                                    QStringLiteral("cashier.shift.read"),
                                    QStringLiteral("payment.read"),
                                    QStringLiteral("payment.create"),
                                    QStringLiteral("membership.read"),
                                    QStringLiteral("membership.assign"),
                                    QStringLiteral("promotion.redeem"),
                                    QStringLiteral("order.gift"),
                                    QStringLiteral("order.discount"),
                                    QStringLiteral("order.add_items"),
                                    QStringLiteral("order.update"),
                                    QStringLiteral("order.create")};
    // The number of restaurants picks the form of the login answer: the cashier with one gets a
    // plain session, the manager with two gets a list to choose from.
    m_staff = {
        {QLatin1String(cashierStaffNo), {}, QLatin1String(cashierPin),
         QLatin1String(cashierPassword), QLatin1String(cashierName), cashierRights, {first}},
        {QLatin1String(managerStaffNo), QLatin1String(managerEmail), QLatin1String(managerPin),
         QLatin1String(managerPassword), QLatin1String(managerName),
         cashierRights + QStringList{QStringLiteral("order.void_item"),
                                     QStringLiteral("pos.shift.close"),
                                     QStringLiteral("pos.discount.approve"),
                                     QStringLiteral("cashier.shift.close"),
                                     QStringLiteral("cash_drawer.update")},
         {first, second}},
    };
    // The waiter may take and change orders but lacks payment.create, so the payment writes listed
    // in refusalForRole() are refused.
    m_staff.append({QLatin1String(waiterStaffNo), {}, QLatin1String(waiterPin),
                    QLatin1String(waiterPassword),
                    QLatin1String(waiterName),
                    {QStringLiteral("pos.order.create"), QStringLiteral("order.create"),
                     QStringLiteral("order.add_items"), QStringLiteral("order.update"),
                     QStringLiteral("membership.read"), QStringLiteral("cashier.shift.read"),
                     QStringLiteral("payment.read")},
                    {first}});
    // The owner has to name a restaurant when activating a terminal; the other administrator has
    // just one, which activate() picks without asking.
    m_admins = {
        {QLatin1String(ownerEmail), {first, second}},
        {QLatin1String(harbourAdminEmail), {first}},
    };
}

void DemoAuth::install(const Route &route)
{
    using Self = DemoAuth;
    // Wraps a member function as a plain callable. The result captures this, so the object must
    // outlive whatever keeps the routes.
    auto bind = [this](FakeReply (Self::*handler)(const RecordedRequest &, QString &)) {
        return [this, handler](const RecordedRequest &request, QString &note) {
            return (this->*handler)(request, note);
        };
    };
    route("POST", QStringLiteral("/v2/pos/terminals/pair"), bind(&Self::pair));
    route("POST", QStringLiteral("/v2/pos/terminals/activate-with-account"),
          bind(&Self::activate));
    route("GET", QStringLiteral("/v2/pos/terminals/*/bootstrap"), bind(&Self::bootstrap));
    route("POST", QStringLiteral("/v2/pos/login"), bind(&Self::login));
}

// Returns a pointer into m_terminals, or null for an unknown id. Appending to the list can move
// its elements, so look the terminal up again after an append.
DemoAuth::Terminal *DemoAuth::terminal(qint64 id)
{
    for (Terminal &terminal : m_terminals) {
        if (terminal.id == id)
            return &terminal;
    }
    return nullptr;
}

const DemoAuth::Place *DemoAuth::place(qint64 id) const
{
    for (const Place &place : m_places) {
        if (place.id == id)
            return &place;
    }
    return nullptr;
}

// For an unknown restaurant the name is empty, with EUR and UTC as currency and timezone. The
// cutover time and the formats are the same for all terminals.
QJsonObject DemoAuth::terminalJson(const Terminal &terminal) const
{
    const Place *where = place(terminal.restaurantId);
    return {{"id", terminal.id},
            {"restaurant_id", terminal.restaurantId},
            {"restaurant_name", where ? where->name : QString()},
            {"name", terminal.name},
            {"currency", where ? where->currency : QStringLiteral("EUR")},
            {"timezone", where ? where->timezone : QStringLiteral("UTC")},
            {"business_day_cutover_time", "04:00:00"},
            {"date_format_preference", "auto"},
            {"time_format_preference", "auto"},
            {"effective_date_format", "dd_mm_yyyy"},
            {"effective_time_format", "hour_24"}};
}

// Unlike terminalJson(), this leaves currency and timezone empty when the restaurant is unknown.
QJsonObject DemoAuth::restaurantJson(qint64 restaurantId) const
{
    const Place *where = place(restaurantId);
    return {{"id", restaurantId},
            {"name", where ? where->name : QString()},
            {"currency", where ? where->currency : QString()},
            {"timezone", where ? where->timezone : QString()}};
}

// Changes the object passed in. That must be the element in m_terminals, or a copy that is
// appended afterwards as activate() does; otherwise caller() never sees the new token.
QString DemoAuth::grantToken(Terminal &terminal)
{
    // A new grant replaces the terminal's earlier token.
    terminal.token = demoToken("term-");
    return terminal.token;
}

// Ties the session to one terminal. Earlier sessions of the same person stay open, so one staff
// member can be signed in at several terminals.
QString DemoAuth::openStaffSession(const Staff &staff, qint64 terminalId)
{
    const QString token = demoToken("staff-");
    m_staffSessions.insert(token, StaffSession{staff.staffNo, terminalId});
    return token;
}

// Finds the terminal first and the staff session second; without a terminal, staff stays null too.
// The pointers lead into m_terminals and m_staffSessions, so use them before either container
// changes.
DemoAuth::Caller DemoAuth::caller(const RecordedRequest &request) const
{
    Caller who;
    const auto id = json::intValue(QString::fromLatin1(request.header("X-Terminal-Id")));
    const QString token = QString::fromLatin1(request.header("X-Terminal-Token"));
    for (const Terminal &candidate : m_terminals) {
        // The test for an empty token keeps a request without a token header from matching a
        // terminal that was never paired.
        if (id && candidate.id == *id && !candidate.token.isEmpty() && candidate.token == token)
            who.terminal = &candidate;
    }
    if (!who.terminal)
        return who;
    const auto session = m_staffSessions.constFind(
        QString::fromLatin1(request.header("X-POS-Staff-Session-Token")));
    // A session counts only together with the terminal it was opened at: a token from terminal A
    // sent with the credentials of terminal B gives a terminal but no staff.
    if (session != m_staffSessions.constEnd() && session->terminalId == who.terminal->id)
        who.staff = &*session;
    return who;
}

FakeReply DemoAuth::pair(const RecordedRequest &request, QString &note)
{
    const QString code = request.json().value(QLatin1String("pairing_code")).toString().trimmed();
    // Spaces around the code and its letter case do not matter.
    if (code.compare(QLatin1String(pairingCode), Qt::CaseInsensitive) != 0) {
        note = QStringLiteral("unknown pairing code");
        return demoRefusal(401, "PAIRING_CODE_INVALID", "The pairing code is not valid.");
    }
    // The counter terminal until it is paired; every later device is a terminal of its own, so
    // that the terminals paired before keep their tokens.
    Terminal *paired = terminal(pairedTerminalId);
    // The pointer needs no null check: the constructor adds this terminal, and restore() replaces
    // or appends entries but removes none.
    if (!paired->token.isEmpty()) {
        // The front counter counts as number one, so the first extra pairing gets number 1 and the
        // name "Counter 2".
        const int number = ++m_morePairings;
        m_terminals.append({m_nextTerminalId++, paired->restaurantId,
                            QStringLiteral("Counter %1").arg(number + 1), {}});
        // The append may have moved the list, so the old pointer must not be used from here on.
        // The new entry has an empty token until grantToken() fills it.
        paired = &m_terminals.last();
    }
    // Counts each successful pairing, while m_morePairings counts just those that added a
    // terminal: three pairings on a fresh object give 3 and 2.
    ++m_pairings;
    const QString token = grantToken(*paired);
    note = QStringLiteral("terminal %1 paired with %2").arg(paired->id).arg(paired->name);
    return FakeReply::json({{"terminal_token", token}, {"terminal", terminalJson(*paired)}});
}

FakeReply DemoAuth::activate(const RecordedRequest &request, QString &note)
{
    const QString key = QString::fromLatin1(request.header("Idempotency-Key"));
    // A retry with the same key gets the stored answer with the same token, and no second terminal
    // is created.
    if (!key.isEmpty() && m_activationAnswers.contains(key)) {
        note = QStringLiteral("repeated activation, same answer");
        return FakeReply::json(m_activationAnswers.value(key));
    }
    const QJsonObject body = request.json();
    const QString email = body.value(QLatin1String("email")).toString().trimmed();
    const Admin *admin = nullptr;
    for (const Admin &candidate : std::as_const(m_admins)) {
        if (candidate.email.compare(email, Qt::CaseInsensitive) == 0)
            admin = &candidate;
    }
    if (!admin || body.value(QLatin1String("password")).toString() != QLatin1String(adminPassword)) {
        note = QStringLiteral("administrator %1 refused").arg(email);
        return demoRefusal(401, "INVALID_CREDENTIALS", "Account or password is wrong.");
    }
    // An absent or unreadable id becomes 0, which stands for "not chosen" below.
    qint64 restaurantId = json::intValue(body.value(QLatin1String("restaurant_id"))).value_or(0);
    if (restaurantId <= 0 && admin->restaurantIds.size() == 1)
        restaurantId = admin->restaurantIds.first();
    // Not an error: no terminal is created, and the client is expected to repeat the request with
    // one of the listed ids.
    if (restaurantId <= 0) {
        QJsonArray restaurants;
        for (qint64 id : admin->restaurantIds)
            restaurants.append(QJsonObject{{"restaurant", restaurantJson(id)}});
        note = QStringLiteral("%1 chooses among %2 restaurants").arg(email).arg(restaurants.size());
        return FakeReply::json(
            {{"status", "restaurant_selection_required"}, {"restaurants", restaurants}});
    }
    // The account is valid but the restaurant is not one of its own, hence 403 and not 401.
    if (!admin->restaurantIds.contains(restaurantId)) {
        note = QStringLiteral("%1 has no restaurant %2").arg(email).arg(restaurantId);
        return demoRefusal(403, "FORBIDDEN", "This account does not manage that restaurant.");
    }
    // A local copy, so the token has to be granted before the append; set afterwards, it would not
    // reach the stored terminal.
    Terminal created{m_nextTerminalId++, restaurantId,
                     body.value(QLatin1String("terminal_name")).toString().trimmed(), {}};
    grantToken(created);
    m_terminals.append(created);
    ++m_activations;
    const QJsonObject answer{{"terminal_token", created.token},
                             {"terminal", terminalJson(created)}};
    // Only a finished activation is stored. After a refusal or a restaurant choice the same key
    // can still be used for the real one.
    if (!key.isEmpty())
        m_activationAnswers.insert(key, answer);
    note = QStringLiteral("terminal %1 (%2) activated in restaurant %3 by %4")
               .arg(created.id)
               .arg(created.name)
               .arg(restaurantId)
               .arg(email);
    return FakeReply::json(answer);
}

FakeReply DemoAuth::bootstrap(const RecordedRequest &request, QString &note)
{
    const Caller who = caller(request);
    // The path begins with a slash, so section 0 is empty: in "/v2/pos/terminals/7/bootstrap"
    // section 3 is "terminals" and section 4 is "7".
    const QString pathId = request.path.section(QLatin1Char('/'), 4, 4);
    // The credentials must belong to the very terminal named in the path; those of another paired
    // terminal are refused as well.
    if (!who.terminal || QString::number(who.terminal->id) != pathId) {
        note = QStringLiteral("terminal credentials refused");
        return demoRefusal(401, "POS_TERMINAL_UNAVAILABLE", "This terminal is not paired.");
    }
    note = QStringLiteral("terminal %1 is valid").arg(who.terminal->id);
    return FakeReply::json({{"terminal", terminalJson(*who.terminal)}});
}

// Needs valid terminal headers first, because the terminal decides which restaurant the staff
// member must belong to. The body then names the person by staff number or email and proves it
// with a PIN or a password.
FakeReply DemoAuth::login(const RecordedRequest &request, QString &note)
{
    const Caller who = caller(request);
    if (!who.terminal) {
        note = QStringLiteral("terminal credentials refused");
        return demoRefusal(401, "POS_TERMINAL_UNAVAILABLE", "This terminal is not paired.");
    }
    const qint64 here = who.terminal->restaurantId;
    const qint64 callerId = who.terminal->id;
    const QJsonObject body = request.json();
    const QString staffNo = body.value(QLatin1String("staff_no")).toString();
    const QString email = body.value(QLatin1String("email")).toString();
    const QString pin = body.value(QLatin1String("pin")).toString();
    const QString password = body.value(QLatin1String("password")).toString();
    // Used for the note only; the match below tries both names.
    const QString loginName = staffNo.isEmpty() ? email : staffNo;
    const Staff *staff = nullptr;
    for (const Staff &candidate : std::as_const(m_staff)) {
        // Empty names are left out because some staff have no email, and an empty one in the
        // request would otherwise match them.
        const bool named = (!staffNo.isEmpty() && candidate.staffNo == staffNo)
            || (!email.isEmpty() && candidate.email.compare(email, Qt::CaseInsensitive) == 0);
        // A PIN, when given, decides alone and the password is ignored. With both empty nothing
        // matches.
        const bool secret = pin.isEmpty() ? !password.isEmpty() && candidate.password == password
                                          : candidate.pin == pin;
        if (named && secret)
            staff = &candidate;
    }
    // Staff of another restaurant get the same answer as a wrong secret. Its wording depends on
    // whether a PIN was sent.
    if (!staff || !staff->restaurantIds.contains(here)) {
        note = QStringLiteral("staff %1 refused").arg(loginName);
        return pin.isEmpty()
            ? demoRefusal(401, "INVALID_CREDENTIALS", "Account or password is wrong.")
            : demoRefusal(401, "INVALID_CREDENTIALS", "Staff number or PIN is wrong.");
    }
    // Records successful sign-ins only, in the order they happened.
    m_signIns.append(staff->staffNo);

    // caller() gives a const pointer, while grantToken() needs the element itself. Nothing below
    // appends to m_terminals, so the reference stays valid to the end.
    Terminal &own = *terminal(callerId);
    QJsonObject answer{
        {"staff", QJsonObject{{"display_name", staff->name}, {"staff_no", staff->staffNo}}},
        {"permissions", QJsonArray::fromStringList(staff->permissions)},
        {"expires_at", QDateTime::currentDateTimeUtc()
                           .addSecs(staffSessionHours * 3600)
                           .toString(Qt::ISODate)},
        {"terminal", terminalJson(own)}};
    // With one restaurant there is nothing to choose, so the answer has no "restaurants" list and
    // one session is enough.
    if (staff->restaurantIds.size() == 1) {
        answer.insert(QLatin1String("staff_session_token"), openStaffSession(*staff, own.id));
        note = QStringLiteral("%1 signed in at terminal %2").arg(staff->name).arg(own.id);
        return FakeReply::json(answer);
    }
    // Several restaurants: each entry carries a terminal of that restaurant and a session there,
    // the calling terminal first, then the first terminal of each other restaurant.
    QList<qint64> granted{own.id};
    for (qint64 restaurantId : staff->restaurantIds) {
        if (restaurantId == here)
            continue;
        // A restaurant without a terminal adds no entry. For the manager at the front counter of a
        // fresh object, granted ends up with the front counter and the Hilltop till.
        for (const Terminal &other : std::as_const(m_terminals)) {
            if (other.restaurantId == restaurantId) {
                granted.append(other.id);
                break;
            }
        }
    }
    QJsonArray restaurants;
    QString ownSession;
    for (qint64 id : granted) {
        Terminal &place = *terminal(id);
        // A terminal keeps the token it has; only one that never had any is granted one.
        const QString token = place.token.isEmpty() ? grantToken(place) : place.token;
        // Each terminal needs its own session, since caller() accepts a session only at the
        // terminal it was opened for.
        const QString session = openStaffSession(*staff, place.id);
        // The token at the top of the answer is the same session as in the first list entry, not
        // an extra one.
        if (place.id == own.id)
            ownSession = session;
        restaurants.append(QJsonObject{
            {"restaurant", restaurantJson(place.restaurantId)},
            {"terminal", QJsonObject{{"id", place.id}, {"name", place.name}}},
            {"terminal_token", token},
            {"staff_session_token", session},
            {"permissions", QJsonArray::fromStringList(staff->permissions)}});
    }
    answer.insert(QLatin1String("staff_session_token"), ownSession);
    answer.insert(QLatin1String("restaurants"), restaurants);
    note = QStringLiteral("%1 signed in, %2 restaurants to choose from")
               .arg(staff->name)
               .arg(restaurants.size());
    return FakeReply::json(answer);
}

// Includes the tokens, so clients that were paired and signed in go on working after restore().
// Rights changed through setStaffPermissions() are not part of it.
QJsonObject DemoAuth::state() const
{
    QJsonArray terminals;
    for (const Terminal &terminal : std::as_const(m_terminals)) {
        terminals.append(QJsonObject{{"id", terminal.id},
                                     {"restaurant_id", terminal.restaurantId},
                                     {"name", terminal.name},
                                     {"token", terminal.token}});
    }
    QJsonArray sessions;
    for (auto it = m_staffSessions.constBegin(); it != m_staffSessions.constEnd(); ++it) {
        sessions.append(QJsonObject{{"token", it.key()},
                                    {"staff_no", it->staffNo},
                                    {"terminal_id", it->terminalId}});
    }
    QJsonObject activations;
    for (auto it = m_activationAnswers.constBegin(); it != m_activationAnswers.constEnd(); ++it)
        activations.insert(it.key(), it.value());
    return {{"terminals", terminals},
            {"staff_sessions", sessions},
            {"activation_answers", activations},
            {"next_terminal_id", m_nextTerminalId},
            {"pairings", m_pairings},
            {"more_pairings", m_morePairings},
            {"activations", m_activations},
            {"sign_ins", QJsonArray::fromStringList(m_signIns)}};
}

// Terminals are merged by id into those already present, whereas sessions, activation answers,
// counters and sign-ins are replaced. Keys absent from the state therefore leave these empty or
// zero.
void DemoAuth::restore(const QJsonObject &state)
{
    for (const QJsonValue &value : state.value(QLatin1String("terminals")).toArray()) {
        const QJsonObject saved = value.toObject();
        const qint64 id = json::intValue(saved.value(QLatin1String("id"))).value_or(0);
        const qint64 restaurantId =
            json::intValue(saved.value(QLatin1String("restaurant_id"))).value_or(0);
        // Skips entries without a positive id and those whose restaurant is not among the present
        // places.
        if (id <= 0 || !place(restaurantId))
            continue;
        Terminal restored{id, restaurantId, saved.value(QLatin1String("name")).toString(),
                          saved.value(QLatin1String("token")).toString()};
        if (Terminal *known = terminal(id))
            *known = restored;
        else
            m_terminals.append(restored);
        // Keeps new ids above every restored one: after a saved id of 41 the next is at least 42.
        m_nextTerminalId = std::max(m_nextTerminalId, id + 1);
    }
    m_staffSessions.clear();
    for (const QJsonValue &value : state.value(QLatin1String("staff_sessions")).toArray()) {
        const QJsonObject saved = value.toObject();
        m_staffSessions.insert(
            saved.value(QLatin1String("token")).toString(),
            StaffSession{saved.value(QLatin1String("staff_no")).toString(),
                         json::intValue(saved.value(QLatin1String("terminal_id"))).value_or(0)});
    }
    m_activationAnswers.clear();
    const QJsonObject activations = state.value(QLatin1String("activation_answers")).toObject();
    for (auto it = activations.constBegin(); it != activations.constEnd(); ++it)
        m_activationAnswers.insert(it.key(), it.value().toObject());
    // Takes the larger value, so the counter never goes back. An absent entry reads as 0 and
    // changes nothing.
    m_nextTerminalId = std::max<qint64>(m_nextTerminalId,
                                        state.value(QLatin1String("next_terminal_id")).toInteger());
    m_pairings = state.value(QLatin1String("pairings")).toInt();
    m_morePairings = state.value(QLatin1String("more_pairings")).toInt();
    m_activations = state.value(QLatin1String("activations")).toInt();
    m_signIns.clear();
    for (const QJsonValue &value : state.value(QLatin1String("sign_ins")).toArray())
        m_signIns.append(value.toString());
}

// Gives an empty string for an unknown staff number.
QString DemoAuth::staffName(const QString &staffNo) const
{
    for (const Staff &staff : m_staff) {
        if (staff.staffNo == staffNo)
            return staff.name;
    }
    return {};
}

// Applies to sessions already open, because refusalForRole() reads the rights from m_staff on each
// request. An unknown staff number changes nothing.
void DemoAuth::setStaffPermissions(const QString &staffNo, const QStringList &permissions)
{
    for (Staff &staff : m_staff) {
        if (staff.staffNo == staffNo)
            staff.permissions = permissions;
    }
}

// An empty result means no objection from the role check; a reply means that the write is refused.
// The note is set only in the second case.
std::optional<FakeReply> DemoAuth::refusalForRole(
    const RecordedRequest &request, QString &note) const
{
    struct Needs {
        const char *method;
        const char *pattern;
        QStringList rights; // any of them
        QStringList eventTypes = {}; // when given, only writes of these "event_type"s
    };
    // The first entry that fits method, path and event type decides. A write that fits none is not
    // limited by role here.
    static const QList<Needs> writes{
        {"POST", "/v2/pos/payment-transactions", {"payment.create"}},
        {"POST", "/v2/pos/settlement-bills/*/split-groups", {"payment.create"}},
        {"PUT", "/v2/pos/settlement-bills/*/payers", {"payment.create"}},
        {"POST", "/v2/pos/settlement-bills/*/merge", {"payment.create"}},
        {"POST", "/v2/pos/payment-refunds", {"payment.create"}},
        {"POST", "/v2/pos/payment-refunds/*/complete", {"payment.create"}},
        {"POST", "/v2/pos/orders/*/cancel-unpaid", {"order.create", "order.update"}},
        {"POST", "/v2/pos/orders/*/item-batches/*/accept", {"order.update", "order.create"}},
        {"POST", "/v2/pos/orders/*/item-batches/*/reject", {"order.update", "order.create"}},
        {"POST", "/v2/pos/shifts/*/close", {"cashier.shift.close", "pos.shift.close"}},
        // Cash put in or taken out; a drawer opened with a manager's approval is any role's.
        {"POST", "/v2/pos/cash-drawer-events", {"cash_drawer.update"}, {"cash_in", "cash_out"}},
    };
    const Caller who = caller(request);
    // Without a staff session there is no role to judge, so no refusal comes from here.
    if (!who.staff)
        return std::nullopt;
    // Looked up by staff number, not taken from the session, so changed rights count at once.
    const QStringList held = staffPermissions(who.staff->staffNo);
    for (const Needs &needs : writes) {
        if (request.method != needs.method || !FakeCloud::matches(QLatin1String(needs.pattern),
                                                                  request.path))
            continue;
        // For a cashier, "cash_in" goes on to the rights check and is refused, while an event type
        // outside the list passes this entry by.
        if (!needs.eventTypes.isEmpty()
            && !needs.eventTypes.contains(
                request.json().value(QLatin1String("event_type")).toString()))
            continue;
        // One of the listed rights is enough: pos.shift.close alone lets a shift be closed.
        if (std::any_of(needs.rights.begin(), needs.rights.end(),
                        [&held](const QString &right) { return held.contains(right); }))
            return std::nullopt;
        note = QStringLiteral("%1's role may not do this").arg(who.staff->staffNo);
        return demoRefusal(403, "PERMISSION_DENIED",
                           "This staff role is missing the required permission.");
    }
    return std::nullopt;
}

// An unknown staff number gives an empty list, which holds none of the rights a listed write asks
// for. A restored session of someone not in m_staff is therefore refused those writes.
QStringList DemoAuth::staffPermissions(const QString &staffNo) const
{
    for (const Staff &staff : m_staff) {
        if (staff.staffNo == staffNo)
            return staff.permissions;
    }
    return {};
}

} // namespace quorvale::test
