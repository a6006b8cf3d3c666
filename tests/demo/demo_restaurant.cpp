/*
 * Plays the cloud side of two restaurants: it owns their print queue and printers, creates the
 * other demo areas and answers the terminals' requests. A request passes through route(), which
 * checks the caller's role, runs the handler, logs a line and saves what changed. A print job is
 * queued, leased by claim(), then started and completed, or else failed or deferred, and
 * leasedJob() checks each of these reports against the current lease. Areas register a save and a
 * restore function with keep(), so registration must be finished before the constructor restores a
 * saved day.
 */
#include "demo/demo_restaurant.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_benefits.h"
#include "demo/demo_members.h"
#include "demo/demo_cashier.h"
#include "demo/demo_catalog.h"
#include "demo/demo_checkout.h"
#include "demo/demo_kitchen.h"
#include "demo/demo_notice_actions.h"
#include "demo/demo_settings.h"
#include "demo/demo_state.h"
#include "demo/demo_store.h"
#include "demo/demo_tables.h"
#include "demo/demo_transfers.h"
#include "demo/demo_workspace.h"
#include "demo/demo_realtime.h"

#include "core/json_readers.h"
#include "support/fake_cloud.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace quorvale::test {

namespace {

// How long a deferred job is held back before claim() may offer it again.
constexpr int deferSeconds = 30;

// These words go into the saved day as well as into answers and notes. restore() finds the status
// by comparing them, so a changed word no longer matches a day saved earlier.
QString statusName(DemoRestaurant::JobStatus status)
{
    switch (status) {
    case DemoRestaurant::JobStatus::queued: return QStringLiteral("queued");
    case DemoRestaurant::JobStatus::leased: return QStringLiteral("leased");
    case DemoRestaurant::JobStatus::printing: return QStringLiteral("printing");
    case DemoRestaurant::JobStatus::completed: return QStringLiteral("completed");
    case DemoRestaurant::JobStatus::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enum.
    return {};
}

QJsonObject column(const QString &text, int width, const char *align = "left")
{
    return {{"text", text}, {"width", width}, {"align", QLatin1String(align)}};
}

// The two widths share out 100: 70 for the name on the left and 30 for the amount on the right.
QJsonObject itemRow(const QString &name, const QString &amount)
{
    return {{"type", "item"},
            {"columns", QJsonArray{column(name, 70), column(amount, 30, "right")}}};
}

QJsonObject keyValue(const QString &left, const QString &right, bool bold = false)
{
    return {{"type", "key_value"}, {"left", left}, {"right", right}, {"bold", bold}};
}

// Text blocks are always centred here; only size and weight vary.
QJsonObject textBlock(const QString &text, const char *size = "normal", bool bold = false)
{
    return {{"type", "text"},
            {"text", text},
            {"align", "center"},
            {"size", QLatin1String(size)},
            {"bold", bold}};
}

} // namespace

// The sign-in area is built from the list of restaurants, so m_restaurants must be initialised
// before m_auth. The store may be null, in which case the day is not kept. A day counts as resumed
// only when the store already holds something.
DemoRestaurant::DemoRestaurant(FakeCloud &cloud, quint16 printerPort, DemoStore *store,
                               QObject *parent)
    : QObject(parent),
      m_cloud(cloud),
      m_printerPort(printerPort),
      m_restaurants{
          {harbourRestaurantId, QStringLiteral("Harbour Noodle Bar"), QStringLiteral("EUR"),
           QStringLiteral("Europe/Lisbon"), harbourPrinterId, QStringLiteral("Counter printer")},
          {hilltopRestaurantId, QStringLiteral("Hilltop Dumplings"), QStringLiteral("EUR"),
           QStringLiteral("Europe/Madrid"), hilltopPrinterId, QStringLiteral("Pass printer")},
      },
      m_auth(
          [this] {
              QList<DemoAuth::Place> places;
              for (const Restaurant &r : std::as_const(m_restaurants))
                  places.append({r.id, r.name, r.currency, r.timezone});
              return places;
          }()),
      m_store(store),
      m_resumed(store && !store->saved().isEmpty())
{
    // Runs for a resumed day too. restore() clears the jobs before it loads the saved ones, so the
    // two sets do not mix.
    seed();
    // The order of these registrations is also the order in which areas are saved and restored.
    keep(QStringLiteral("restaurant"), [this] { return state(); },
         [this](const QJsonObject &saved) { restore(saved); });
    keep(QStringLiteral("auth"), [this] { return m_auth.state(); },
         [this](const QJsonObject &saved) { m_auth.restore(saved); });
    using Self = DemoRestaurant;
    // Turns a member function into the kind of handler route() takes, bound to this object.
    auto bind = [this](FakeReply (Self::*handler)(const RecordedRequest &, QString &)) {
        return [this, handler](const RecordedRequest &request, QString &note) {
            return (this->*handler)(request, note);
        };
    };
    route("GET", QStringLiteral("/v2/health"), [](const RecordedRequest &, QString &) {
        return FakeReply::json({{"status", "ok"}});
    });
    // Sign-in adds its endpoints through route() too, so they are logged and saved like the
    // others.
    m_auth.install([this](const QByteArray &method, const QString &pattern,
                          DemoAuth::Handler handler) { route(method, pattern, std::move(handler)); });
    route("GET", QStringLiteral("/v2/pos/restaurants/*/printers"), bind(&Self::printers));
    route("POST", QStringLiteral("/v2/pos/print-jobs/claim"), bind(&Self::claim));
    route("POST", QStringLiteral("/v2/pos/print-jobs/*/start"), bind(&Self::startJob));
    route("POST", QStringLiteral("/v2/pos/print-jobs/*/complete"), bind(&Self::completeJob));
    route("POST", QStringLiteral("/v2/pos/print-jobs/*/fail"), bind(&Self::failJob));
    route("POST", QStringLiteral("/v2/pos/print-jobs/*/defer"), bind(&Self::deferJob));
    // Comes before the areas below because several take a reference to it and DemoRealtime
    // searches for it among the children.
    auto *backoffice = new DemoBackoffice(this);
    // The checkout's orders and the dining room's join the back office's day.
    auto *checkout = new DemoCheckout(*this, *backoffice);
    // Parties the dining room does not seat are the checkout's to close.
    auto *cashier = new DemoCashier(*this, *backoffice,
                                    [checkout](const RecordedRequest &request, QString &note) {
                                        return checkout->completeAndCloseParty(request, note);
                                    });
    // Has to exist before DemoRealtime, which looks up a transfer while it seeds. In the other
    // order that event would have an empty payload.
    new DemoTransfers(this);
    auto *realtime = new DemoRealtime(*this, m_cloud); // after the back office: its events name those orders
    new DemoNoticeActions(*this, *realtime);
    new DemoKitchen(*this, *realtime);
    DemoTables::seedOrders(*backoffice);
    checkout->adoptSeededBills();
    DemoCatalog::install(*this, *cashier);
    new DemoSettings(this);
    new DemoBenefits(*this, *backoffice);
    new DemoWorkspace(*this);
    new DemoMembers(*this);

    // Anything the demo does not serve still leaves its line.
    connect(&m_cloud, &FakeCloud::requestReceived, this, [this](const RecordedRequest &request) {
        // Compares the path alone, not the method. The list is read at each request, so routes
        // added after this point count as served too.
        for (const QString &pattern : std::as_const(m_patterns)) {
            if (FakeCloud::matches(pattern, request.path))
                return;
        }
        emit logLine(QStringLiteral("%1 %2 -> 404 not served by the demo")
                         .arg(QString::fromLatin1(request.method), request.path));
    });

    // Each area has seeded a new day; a continued one replaces it with what was saved.
    if (m_resumed) {
        const QHash<QString, QJsonObject> &saved = m_store->saved();
        // An area the store knows nothing of keeps what it has just seeded, so a day saved before
        // that area existed can still be resumed.
        for (const Kept &kept : std::as_const(m_kept)) {
            if (saved.contains(kept.area))
                kept.restore(saved.value(kept.area));
        }
    }
    // Puts the day into the store at once, so that it can be resumed even if no request ever
    // changes it.
    persist();
}

DemoRestaurant::~DemoRestaurant() = default;

// The name is the key in the store and in m_written, so two areas must not share one. Both
// functions are kept and save is called after every request that is not a GET, so what they
// capture must live as long as the restaurant.
void DemoRestaurant::keep(const QString &area, std::function<QJsonObject()> save,
                          std::function<void(const QJsonObject &)> restore)
{
    m_kept.append({area, std::move(save), std::move(restore)});
}

// Asks each area for its state and writes only those whose text differs from the last one written.
// The comparison works because QJsonObject keeps its keys sorted: the same state always gives the
// same compact text.
void DemoRestaurant::persist()
{
    if (!m_store)
        return;
    QHash<QString, QJsonObject> changed;
    QHash<QString, QByteArray> texts;
    for (const Kept &kept : std::as_const(m_kept)) {
        const QJsonObject state = kept.save();
        const QByteArray text = QJsonDocument(state).toJson(QJsonDocument::Compact);
        if (m_written.value(kept.area) == text)
            continue;
        changed.insert(kept.area, state);
        texts.insert(kept.area, text);
    }
    // A refused request or a repeated report usually ends here, without touching the store.
    if (changed.isEmpty())
        return;
    QString error;
    // After a failure m_written stays as it was, so the same areas still count as changed and the
    // next write request tries them again.
    if (!m_store->save(changed, &error)) {
        emit logLine(QStringLiteral("the day could not be saved: %1").arg(error));
        return;
    }
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        m_written.insert(it.key(), it.value());
}

// The restaurants themselves are left out because the constructor sets them. The printer port is
// written, but restore() does not take it back: the port given to this run stays in force.
QJsonObject DemoRestaurant::state() const
{
    QJsonArray jobs;
    for (const PrintJob &job : m_jobs) {
        jobs.append(QJsonObject{{"id", job.id},
                                {"restaurant_id", job.restaurantId},
                                {"printer_id", job.printerId},
                                {"print_job_no", job.printJobNo},
                                {"job_type", job.jobType},
                                {"payload", job.payload},
                                {"status", statusName(job.status)},
                                {"generation", job.generation},
                                {"claim_token", job.claimToken},
                                {"executor_instance_id", job.executorInstanceId},
                                {"not_before", job.notBefore.toString(Qt::ISODateWithMs)},
                                {"claims", job.claims},
                                {"starts", job.starts},
                                {"completions", job.completions},
                                {"failures", job.failures},
                                {"deferrals", job.deferrals},
                                {"last_error", job.lastError}});
    }
    // JSON objects only take text as keys, so the hash becomes a list of records that each carry
    // their printer id as a number.
    QJsonArray owners;
    for (auto it = m_printerOwners.constBegin(); it != m_printerOwners.constEnd(); ++it)
        owners.append(QJsonObject{{"printer_id", it.key()},
                                  {"terminal_id", it->id},
                                  {"terminal_name", it->name}});
    return {{"printer_port", m_printerPort},
            {"jobs", jobs},
            {"printers", demoById(m_morePrinters)},
            {"printer_owners", owners},
            {"next_job_id", m_nextJobId}};
}

// Replaces jobs, extra printers and owners rather than merging them, so nothing of the seeded day
// is left beside the saved one.
void DemoRestaurant::restore(const QJsonObject &state)
{
    m_jobs.clear();
    for (const QJsonValue &value : state.value("jobs").toArray()) {
        const QJsonObject saved = value.toObject();
        PrintJob job;
        job.id = saved.value("id").toInteger();
        job.restaurantId = saved.value("restaurant_id").toInteger();
        job.printerId = saved.value("printer_id").toInteger();
        job.printJobNo = saved.value("print_job_no").toString();
        job.jobType = saved.value("job_type").toString();
        job.payload = saved.value("payload").toObject();
        // Finds the status whose name was saved. If none matches, the job keeps the status a new
        // PrintJob starts with.
        for (const JobStatus status : {JobStatus::queued, JobStatus::leased, JobStatus::printing,
                                       JobStatus::completed, JobStatus::failed}) {
            if (statusName(status) == saved.value("status").toString())
                job.status = status;
        }
        job.generation = saved.value("generation").toInteger();
        job.claimToken = saved.value("claim_token").toString();
        job.executorInstanceId = saved.value("executor_instance_id").toString();
        // A job that was not waiting was saved with an empty text. That reads back as an invalid
        // time, which claim() takes as no wait at all.
        job.notBefore =
            QDateTime::fromString(saved.value("not_before").toString(), Qt::ISODateWithMs);
        job.claims = saved.value("claims").toInt();
        job.starts = saved.value("starts").toInt();
        job.completions = saved.value("completions").toInt();
        job.failures = saved.value("failures").toInt();
        job.deferrals = saved.value("deferrals").toInt();
        job.lastError = saved.value("last_error").toString();
        m_jobs.append(job);
    }
    m_morePrinters.clear();
    // The keys are printer lists' restaurant ids in text form, so they are turned back into
    // numbers.
    const QJsonObject printers = state.value("printers").toObject();
    for (auto it = printers.constBegin(); it != printers.constEnd(); ++it)
        m_morePrinters.insert(it.key().toLongLong(), it.value().toArray());
    m_printerOwners.clear();
    for (const QJsonValue &value : state.value("printer_owners").toArray()) {
        const QJsonObject owner = value.toObject();
        m_printerOwners.insert(owner.value("printer_id").toInteger(),
                               {owner.value("terminal_id").toInteger(),
                                owner.value("terminal_name").toString()});
    }
    // If the saved day has no counter, the one reached by seeding stays instead of falling to 0.
    m_nextJobId = state.value("next_job_id").toInteger(m_nextJobId);
}

// Wraps the handler so that each request to the pattern is checked, logged and saved in the same
// way. Handlers only fill in the reply and, if they like, a note for the log.
void DemoRestaurant::route(const QByteArray &method, const QString &pattern,
                           std::function<FakeReply(const RecordedRequest &, QString &)> handler)
{
    m_patterns.append(pattern);
    m_cloud.on(method, pattern, [this, handler](const RecordedRequest &request) {
        QString note;
        // What the caller's role does not allow is turned away before the area sees it.
        const std::optional<FakeReply> refusal = m_auth.refusalForRole(request, note);
        // A refused request never reaches the handler, but it still gets its log line, with the
        // note the check may have set.
        const FakeReply reply = refusal ? *refusal : handler(request, note);
        // Gives lines such as "POST /v2/pos/print-jobs/claim -> 401  not signed in".
        QString line = QStringLiteral("%1 %2 -> %3")
                           .arg(QString::fromLatin1(request.method), request.path)
                           .arg(reply.status);
        if (!note.isEmpty())
            line += QStringLiteral("  ") + note;
        emit logLine(line);
        // Sent before the save, so what a directly connected slot changes in a kept area is
        // written together with this request.
        emit answered(request, reply.status);
        // A read changes nothing (claims and the rest of the writes are POSTs).
        if (request.method != "GET")
            persist();
        return reply;
    });
}

// Puts four jobs in the queue, three for Harbour and one for Hilltop. The payloads come in several
// shapes: items with details, ready-made document blocks and plain lines.
void DemoRestaurant::seed()
{
    // What the kitchen and the counter still have to print for the first restaurant.
    addJob(harbourRestaurantId, QStringLiteral("kitchen_ticket"),
           {{"title", "Kitchen"},
            {"display_number_text", "A12"},
            {"order_no", "2026-0412"},
            {"table_name", "Table 4"},
            {"print_station_name", "Kitchen"},
            {"items", QJsonArray{QJsonObject{{"name", "Beef noodle soup"},
                                             {"quantity", 2},
                                             {"specs", QJsonArray{"Large"}},
                                             {"note", "No coriander"}},
                                 QJsonObject{{"name", "Jasmine tea"}, {"qty", 1}}}},
            {"template_config", QJsonObject{{"title_align", "center"}, {"font_size", "large"}}}});
    // The amounts add up, so keep them in step when changing one: 25.80 + 3.50 = 29.30.
    addJob(harbourRestaurantId, QStringLiteral("order_confirmation"),
           {{"display_number_text", "A12"},
            {"document",
             QJsonObject{{"blocks",
                          QJsonArray{textBlock(QStringLiteral("Order confirmation"), "large", true),
                                     keyValue(QStringLiteral("Store order no.:"),
                                              QStringLiteral("A12")),
                                     keyValue(QStringLiteral("Table"), QStringLiteral("Table 4")),
                                     QJsonObject{{"type", "separator"}, {"text", "dashed"}},
                                     itemRow(QStringLiteral("2x Beef noodle soup"),
                                             QStringLiteral("EUR 25.80")),
                                     itemRow(QStringLiteral("1x Jasmine tea"),
                                             QStringLiteral("EUR 3.50")),
                                     QJsonObject{{"type", "separator"}, {"text", "solid"}},
                                     keyValue(QStringLiteral("Total"), QStringLiteral("EUR 29.30"),
                                              true)}}}}});
    // The change follows from the other two amounts: 10.00 - 8.40 = 1.60.
    addJob(harbourRestaurantId, QStringLiteral("receipt"),
           {{"display_number_text", "A11"},
            {"document",
             QJsonObject{{"blocks",
                          QJsonArray{textBlock(QStringLiteral("Harbour Noodle Bar"), "large", true),
                                     textBlock(QStringLiteral("Receipt")),
                                     keyValue(QStringLiteral("Store order no.:"),
                                              QStringLiteral("A11")),
                                     QJsonObject{{"type", "separator"}, {"text", "dashed"}},
                                     itemRow(QStringLiteral("1x Pork dumplings"),
                                             QStringLiteral("EUR 8.40")),
                                     keyValue(QStringLiteral("Paid in cash"),
                                              QStringLiteral("EUR 10.00")),
                                     keyValue(QStringLiteral("Change"), QStringLiteral("EUR 1.60")),
                                     textBlock(QStringLiteral("Thank you, see you soon"))}}}}});
    // And one for the second restaurant, which only a terminal signed in there may claim.
    queueKitchenTicket(hilltopRestaurantId, QStringLiteral("B7"),
                       {QStringLiteral("6x Pork dumplings"), QStringLiteral("1x Hot and sour soup")});
}

// Adds the job to the queue and returns its id, but tells no terminal. While the service runs,
// DemoRealtime's queue methods do both.
qint64 DemoRestaurant::addJob(qint64 restaurantId, const QString &jobType,
                              const QJsonObject &payload)
{
    PrintJob job;
    // Ids only grow and jobs are appended, so the list stays oldest first, and claim() depends on
    // that order.
    job.id = m_nextJobId++;
    job.restaurantId = restaurantId;
    const Restaurant *place = restaurant(restaurantId);
    // An unknown restaurant gives printer 0, so the job is still added but belongs to no real
    // printer.
    job.printerId = place ? place->printerId : 0;
    job.printJobNo = QStringLiteral("PJ-%1").arg(job.id);
    job.jobType = jobType;
    job.payload = payload;
    // The payload repeats the printer id, replacing one the caller may have put there. Whoever
    // changes the job's printer later must change both.
    job.payload.insert(QStringLiteral("printer_id"), job.printerId);
    m_jobs.append(job);
    return job.id;
}

// Sends the items as finished text lines, such as "6x Pork dumplings", without separate quantities
// or notes.
qint64 DemoRestaurant::queueKitchenTicket(qint64 restaurantId, const QString &orderNumber,
                                          const QStringList &items)
{
    return addJob(restaurantId, QStringLiteral("kitchen_ticket"),
                  {{"title", "Kitchen"},
                   {"display_number_text", orderNumber},
                   {"print_station_name", "Kitchen"},
                   {"lines", QJsonArray::fromStringList(items)}});
}

// Builds the receipt as document blocks: heading, order number, one row per item and the total.
// The total is printed as given and not added up from the items, so the caller has to keep them
// consistent.
qint64 DemoRestaurant::queueReceipt(qint64 restaurantId, const QString &orderNumber,
                                    const QList<QPair<QString, QString>> &items,
                                    const QString &total)
{
    const Restaurant *place = restaurant(restaurantId);
    QJsonArray blocks{textBlock(place ? place->name : QString(), "large", true),
                      textBlock(QStringLiteral("Receipt")),
                      keyValue(QStringLiteral("Store order no.:"), orderNumber),
                      QJsonObject{{"type", "separator"}, {"text", "dashed"}}};
    for (const auto &[name, amount] : items)
        blocks.append(itemRow(name, amount));
    blocks.append(QJsonObject{{"type", "separator"}, {"text", "solid"}});
    blocks.append(keyValue(QStringLiteral("Total"), total, true));
    return addJob(restaurantId, QStringLiteral("receipt"),
                  {{"display_number_text", orderNumber},
                   {"document", QJsonObject{{"blocks", blocks}}}});
}

// Returns null for an unknown id. The pointer leads into m_jobs, so do not hold it while jobs are
// added or a day is restored.
const DemoRestaurant::PrintJob *DemoRestaurant::printJob(qint64 id) const
{
    for (const PrintJob &job : m_jobs) {
        if (job.id == id)
            return &job;
    }
    return nullptr;
}

// An unknown id gives an empty name, not an error.
QString DemoRestaurant::restaurantName(qint64 id) const
{
    const Restaurant *found = restaurant(id);
    return found ? found->name : QString();
}

QString DemoRestaurant::restaurantCurrency(qint64 id) const
{
    const Restaurant *found = restaurant(id);
    return found ? found->currency : QString();
}

// Null for an id that is neither of the demo's restaurants; callers must check before they use it.
const DemoRestaurant::Restaurant *DemoRestaurant::restaurant(qint64 id) const
{
    for (const Restaurant &restaurant : m_restaurants) {
        if (restaurant.id == id)
            return &restaurant;
    }
    return nullptr;
}

FakeReply DemoRestaurant::printers(const RecordedRequest &request, QString &note)
{
    const DemoAuth::Caller who = m_auth.caller(request);
    // The path starts with a slash, so part 0 is empty: in "/v2/pos/restaurants/7/printers" part 4
    // is "7".
    const auto restaurantId = json::intValue(request.path.section(QLatin1Char('/'), 4, 4));
    // Needs a paired terminal and a signed-in member of staff, both checked before the terminal is
    // read. Asking for another restaurant gets the same 401 as not being signed in.
    if (!who.terminal || !who.staff || !restaurantId
        || *restaurantId != who.terminal->restaurantId) {
        note = QStringLiteral("not signed in here");
        return demoRefusal(401, "UNAUTHORIZED", "Sign in first.");
    }
    const QJsonObject answer = printerList(*restaurantId, who.terminal->id);
    note = QStringLiteral("%1 printers, %2 bound elsewhere")
               .arg(answer.value(QLatin1String("items")).toArray().size())
               .arg(answer.value(QLatin1String("binding_issues")).toArray().size());
    return FakeReply::json(answer);
}

// Sorts the restaurant's printers from one terminal's point of view: those it may use go into
// "items", those bound to another terminal into "binding_issues".
QJsonObject DemoRestaurant::printerList(qint64 restaurantId, qint64 terminalId) const
{
    const Restaurant *place = restaurant(restaurantId);
    if (!place)
        return {{"items", QJsonArray{}}};
    QJsonArray all;
    const QJsonArray more = m_morePrinters.value(place->id);
    // upsertPrinter() may have stored an edited record under the main printer's id. The built-in
    // record must then give way, or the printer would be listed twice.
    const bool mainReplaced = std::any_of(more.begin(), more.end(), [place](const QJsonValue &p) {
        return p.toObject().value(QLatin1String("id")).toInteger() == place->printerId;
    });
    if (!mainReplaced)
        all.append(QJsonObject{{"id", place->printerId},
                               {"name", place->printerName},
                               {"status", "active"},
                               {"connection_type", "network"},
                               {"host", "127.0.0.1"},
                               {"port", m_printerPort},
                               {"paper_width_mm", 80}});
    for (const QJsonValue &printer : more)
        all.append(printer);
    QJsonArray items;
    QJsonArray issues;
    for (const QJsonValue &value : std::as_const(all)) {
        const QJsonObject printer = value.toObject();
        const qint64 id = printer.value(QLatin1String("id")).toInteger();
        // A printer without an entry gets a default Owner, and id 0 means that no terminal has
        // bound it.
        const Owner owner = m_printerOwners.value(id);
        if (owner.id == 0 || owner.id == terminalId) {
            items.append(printer);
            continue;
        }
        // Counts everything that has not been completed, so failed jobs are included along with
        // waiting and running ones.
        const auto pending = std::count_if(m_jobs.begin(), m_jobs.end(), [id](const PrintJob &job) {
            return job.printerId == id && job.status != JobStatus::completed;
        });
        issues.append(QJsonObject{{"printer_id", id},
                                  {"printer_name", printer.value(QLatin1String("name"))},
                                  {"connection_type", printer.value(QLatin1String("connection_type"))},
                                  {"host", printer.value(QLatin1String("host"))},
                                  {"port", printer.value(QLatin1String("port"))},
                                  {"owner_terminal_id", owner.id},
                                  {"owner_terminal_name", owner.name},
                                  {"owner_terminal_online", false},
                                  {"pending_print_job_count", qint64(pending)}});
    }
    // The single route sends receipts to the main printer. It writes the printer id as text, while
    // the lists above use numbers.
    const QJsonObject route{{"printer_id", QString::number(place->printerId)},
                            {"enabled", true},
                            {"route_type", "ticket"},
                            {"ticket_type", "receipt"}};
    return {{"items", items}, {"routes", QJsonArray{route}}, {"binding_issues", issues}};
}

// Appends without looking for the same id; use upsertPrinter() when the printer may already be
// there.
void DemoRestaurant::addPrinter(qint64 restaurantId, qint64 printerId, const QString &name,
                                quint16 port)
{
    m_morePrinters[restaurantId].append(QJsonObject{{"id", printerId},
                                                    {"name", name},
                                                    {"status", "active"},
                                                    {"connection_type", "network"},
                                                    {"host", "127.0.0.1"},
                                                    {"port", port},
                                                    {"paper_width_mm", 80}});
}

// Replaces the whole record, not single fields, so the caller must pass a complete printer. A
// known one keeps its place in the list, a new one goes to the end.
void DemoRestaurant::upsertPrinter(qint64 restaurantId, const QJsonObject &printer)
{
    QJsonArray &list = m_morePrinters[restaurantId];
    const qint64 id = printer.value(QLatin1String("id")).toInteger();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toObject().value(QLatin1String("id")).toInteger() == id) {
            list.replace(i, printer);
            return;
        }
    }
    list.append(printer);
}

// A printer has one owner at a time, so a second call replaces the first. Terminal id 0 reads as
// unbound.
void DemoRestaurant::setPrinterOwner(qint64 printerId, qint64 terminalId,
                                     const QString &terminalName)
{
    m_printerOwners.insert(printerId, {terminalId, terminalName});
}

qint64 DemoRestaurant::queueKitchenTicketFor(qint64 restaurantId, qint64 printerId,
                                             const QString &orderNumber, const QStringList &items)
{
    const qint64 id = queueKitchenTicket(restaurantId, orderNumber, items);
    // Relies on the new job being the last in the list. Both the job and its payload are moved to
    // the printer, since claim() goes by the first and hands out the second.
    PrintJob &job = m_jobs.last();
    job.printerId = printerId;
    job.payload.insert(QStringLiteral("printer_id"), printerId);
    return id;
}

// Hands out at most one job per call: it picks the job, marks it leased under a new token and
// generation, and returns what the terminal must send back in its reports.
FakeReply DemoRestaurant::claim(const RecordedRequest &request, QString &note)
{
    const DemoAuth::Caller who = m_auth.caller(request);
    if (!who.terminal || !who.staff) {
        note = QStringLiteral("not signed in");
        return demoRefusal(401, "UNAUTHORIZED", "Sign in first.");
    }
    const QJsonObject body = request.json();
    const QString executor = body.value(QLatin1String("executor_instance_id")).toString();
    QList<qint64> ready;
    // An id that cannot be read is taken as 0 instead of failing the whole claim.
    for (const QJsonValue &id : body.value(QLatin1String("ready_printer_ids")).toArray())
        ready.append(json::intValue(id).value_or(0));
    // In UTC, like the waiting time that deferJob() sets and that is compared with it below.
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // A lease that never started may go to a new executor (the old process is gone); a started
    // one never comes back by itself.
    auto offered = [&](const PrintJob &job) {
        if (job.restaurantId != who.terminal->restaurantId)
            return false;
        // A printer bound to another terminal is that terminal's to print.
        const qint64 owner = printerOwner(job.printerId);
        // The same rule as in printerList(): no owner, or this terminal itself. Offering more here
        // would give a terminal jobs for a printer it was told it cannot use.
        if (owner != 0 && owner != who.terminal->id)
            return false;
        // A queued job is offered once its waiting time, if any, has passed. A job leased by
        // executor "a" is not offered to "a" again, but a claim from "b" takes it over, however
        // recent the lease is.
        return (job.status == JobStatus::queued
                && (!job.notBefore.isValid() || job.notBefore <= now))
            || (job.status == JobStatus::leased && job.executorInstanceId != executor);
    };
    // Jobs of printers the terminal reports ready go first; the others still go out, since a
    // terminal checks a printer it has just been told about only a while later.
    PrintJob *chosen = nullptr;
    for (PrintJob &job : m_jobs) {
        // Takes the first offered job and gives it up only for one on a ready printer. With job 1
        // on a printer not reported ready and jobs 2 and 3 on ready ones, job 2 is chosen.
        if (offered(job) && (!chosen || (ready.contains(job.printerId)
                                         && !ready.contains(chosen->printerId))))
            chosen = &job;
    }
    if (chosen) {
        PrintJob &job = *chosen;
        job.status = JobStatus::leased;
        // The higher generation and the new token make the previous holder's lease stale: if it
        // still reports with them, leasedJob() answers 409.
        job.generation += 1;
        job.claimToken = demoToken("claim-");
        job.executorInstanceId = executor;
        // The wait is over once the job is leased. Left in place, it could hold the job back if a
        // failure puts it in the queue again.
        job.notBefore = {};
        job.claims += 1;
        note = QStringLiteral("job %1 (%2) leased, generation %3")
                   .arg(job.id)
                   .arg(job.jobType)
                   .arg(job.generation);
        return FakeReply::json({{"claim_token", job.claimToken},
                                {"item", QJsonObject{{"id", job.id},
                                                     {"claim_generation", job.generation},
                                                     {"print_job_no", job.printJobNo},
                                                     {"job_type", job.jobType},
                                                     {"payload_json", job.payload}}}});
    }
    note = QStringLiteral("nothing waiting");
    // An empty queue is a normal answer with a null item, not an error.
    return FakeReply::json({{"item", QJsonValue::Null}});
}

// Finds the job a report is about and checks the caller's right to it. On failure it returns null
// with the note and the refusal filled in, which the caller passes on. It does not look at the
// job's status; each caller decides which ones it accepts.
DemoRestaurant::PrintJob *DemoRestaurant::leasedJob(const RecordedRequest &request,
                                                    QString &note, FakeReply &refusal,
                                                    bool leaseRequired)
{
    const DemoAuth::Caller who = m_auth.caller(request);
    if (!who.terminal || !who.staff) {
        note = QStringLiteral("not signed in");
        refusal = demoRefusal(401, "UNAUTHORIZED", "Sign in first.");
        return nullptr;
    }
    // Part 4 again: "/v2/pos/print-jobs/12/start" gives "12". If it is no number, no job matches
    // and the answer is 404.
    const auto id = json::intValue(request.path.section(QLatin1Char('/'), 4, 4));
    PrintJob *job = nullptr;
    for (PrintJob &candidate : m_jobs) {
        // A job of another restaurant is treated as if it did not exist, so the answer does not
        // reveal it.
        if (id && candidate.id == *id && candidate.restaurantId == who.terminal->restaurantId)
            job = &candidate;
    }
    if (!job) {
        note = QStringLiteral("no such job");
        refusal = demoRefusal(404, "PRINT_JOB_NOT_FOUND", "No such print job.");
        return nullptr;
    }
    // Reports queued without a lease name none; every lease key that is given must match.
    const QJsonObject body = request.json();
    const QJsonValue executor = body.value(QLatin1String("executor_instance_id"));
    const QJsonValue token = body.value(QLatin1String("claim_token"));
    const QJsonValue generation = body.value(QLatin1String("claim_generation"));
    // Only a key that is absent counts as not given. One sent as null is present and therefore has
    // to match.
    const bool named = !executor.isUndefined() || !token.isUndefined()
        || !generation.isUndefined();
    // Absent keys pass. A generation that cannot be read compares as an empty optional, which
    // never equals the job's number.
    const bool matches = (executor.isUndefined() || executor.toString() == job->executorInstanceId)
        && (token.isUndefined() || token.toString() == job->claimToken)
        && (generation.isUndefined() || json::intValue(generation) == job->generation);
    // With a job at generation 2, a report naming generation 1 gets 409. A report naming no lease
    // at all passes for complete and fail, but not for start and defer.
    if ((leaseRequired && !named) || !matches) {
        note = QStringLiteral("job %1: stale or foreign lease").arg(job->id);
        refusal = demoRefusal(409, "PRINT_JOB_LEASE_CONFLICT", "The lease is no longer valid.");
        return nullptr;
    }
    return job;
}

FakeReply DemoRestaurant::startJob(const RecordedRequest &request, QString &note)
{
    FakeReply refusal;
    PrintJob *job = leasedJob(request, note, refusal, true);
    if (!job)
        return refusal;
    // The lease check alone is not enough: a deferred job keeps its old token, so its former
    // holder would still match although the job is back in the queue.
    if (job->status != JobStatus::leased && job->status != JobStatus::printing) {
        note = QStringLiteral("job %1 is %2").arg(job->id).arg(statusName(job->status));
        return demoRefusal(409, "PRINT_JOB_NOT_LEASED", "The job is not leased.");
    }
    // The same start again (a retry with the same key) changes nothing.
    if (job->status == JobStatus::leased)
        job->starts += 1;
    job->status = JobStatus::printing;
    note = QStringLiteral("job %1 printing").arg(job->id);
    return FakeReply::json({{"status", "printing"}});
}

// Accepts a report without lease keys, since one sent late may not name them. Such a report still
// needs a job that was started.
FakeReply DemoRestaurant::completeJob(const RecordedRequest &request, QString &note)
{
    FakeReply refusal;
    PrintJob *job = leasedJob(request, note, refusal, false);
    if (!job)
        return refusal;
    // Comes before the status check so that a repeated report succeeds and is not counted twice.
    if (job->status == JobStatus::completed) {
        note = QStringLiteral("job %1 already completed").arg(job->id);
        return FakeReply::json({{"status", "completed"}});
    }
    // A job that is only leased cannot be completed; startJob() has to come first.
    if (job->status != JobStatus::printing) {
        note = QStringLiteral("job %1 is %2").arg(job->id).arg(statusName(job->status));
        return demoRefusal(409, "PRINT_JOB_NOT_STARTED", "The job was never started.");
    }
    job->status = JobStatus::completed;
    job->completions += 1;
    note = QStringLiteral("job %1 completed").arg(job->id);
    return FakeReply::json({{"status", "completed"}});
}

// Records the error and then either returns the job to the queue or ends it as failed.
FakeReply DemoRestaurant::failJob(const RecordedRequest &request, QString &note)
{
    FakeReply refusal;
    PrintJob *job = leasedJob(request, note, refusal, false);
    if (!job)
        return refusal;
    const QJsonObject body = request.json();
    job->lastError = body.value(QLatin1String("error_message")).toString();
    job->failures += 1;
    // Only a job that never reached the printer may be offered again.
    const bool retry = body.value(QLatin1String("retry")).toBool()
        && body.value(QLatin1String("safe_to_retry")).toBool();
    // Even with both flags set, only a leased job goes back. One that is already printing becomes
    // failed, because part of it may be on paper and a second print would repeat it.
    job->status = retry && job->status == JobStatus::leased ? JobStatus::queued
                                                            : JobStatus::failed;
    // Only the log line is cut to 80 characters; lastError keeps the full text.
    note = QStringLiteral("job %1 %2: %3")
               .arg(job->id)
               .arg(statusName(job->status), job->lastError.left(80));
    return FakeReply::json({{"status", statusName(job->status)}});
}

// Puts a leased job back in the queue with a waiting time, for instance when its printer is not
// ready yet. The lease must be named, as with a start.
FakeReply DemoRestaurant::deferJob(const RecordedRequest &request, QString &note)
{
    FakeReply refusal;
    PrintJob *job = leasedJob(request, note, refusal, true);
    if (!job)
        return refusal;
    // Once printing has begun the job may not return to the queue, or it could be printed twice.
    if (job->status != JobStatus::leased) {
        note = QStringLiteral("job %1 is %2").arg(job->id).arg(statusName(job->status));
        return demoRefusal(409, "PRINT_JOB_NOT_LEASED", "Only a job that has not started waits.");
    }
    const QJsonObject body = request.json();
    job->lastError = body.value(QLatin1String("error_message")).toString();
    job->deferrals += 1;
    job->status = JobStatus::queued;
    // claim() skips the job until this time: deferred at 12:00:00, it is offered again from
    // 12:00:30. After that any terminal allowed to use the printer may take it.
    job->notBefore = QDateTime::currentDateTimeUtc().addSecs(deferSeconds);
    note = QStringLiteral("job %1 waits %2 s: %3")
               .arg(job->id)
               .arg(deferSeconds)
               .arg(job->lastError.left(80));
    // Tells the terminal when to ask again, as a UTC time in whole seconds.
    return FakeReply::json({{"status", "deferred"},
                            {"next_attempt_at", job->notBefore.toString(Qt::ISODate)}});
}

} // namespace quorvale::test
