/*
 * Serves bank transfer requests to signed-in terminals from memory: a summary, a filtered list,
 * single requests, their proof images, and the review, confirmation and rejection of a proof. The
 * constructor seeds requests and slips, registers the routes and hands the restaurant the
 * callbacks that save and restore the state. Handlers for one request find it by the id in the
 * path and the caller's restaurant; those that change it edit the stored record in place, so later
 * reads show the new status. A submitted proof may pass through review or be confirmed or rejected
 * at once, and after that it can no longer be resolved.
 */
#include "demo/demo_transfers.h"

#include "core/json_readers.h"
#include "demo/demo_idempotency.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_signed_in_route.h"
#include "support/fake_cloud.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

#include <utility>

namespace quorvale::test {

namespace {

// Block letters, five columns by seven rows, so that the slips need no font and draw the same
// everywhere, also in a program without a GUI.
struct Glyph {
    // Compared with the upper-case form of the wanted character, so an entry for a lower-case
    // letter would never be found.
    char character;
    // Rows run from top to bottom and '#' marks ink. drawText() reads five columns of each row
    // without checking the length, so no string may be shorter.
    const char *rows[7];
};

const Glyph kGlyphs[] = {
    { 'A', { ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#" } },
    { 'B', { "####.", "#...#", "#...#", "####.", "#...#", "#...#", "####." } },
    { 'C', { ".###.", "#...#", "#....", "#....", "#....", "#...#", ".###." } },
    { 'D', { "####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####." } },
    { 'E', { "#####", "#....", "#....", "####.", "#....", "#....", "#####" } },
    { 'F', { "#####", "#....", "#....", "####.", "#....", "#....", "#...." } },
    { 'G', { ".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####" } },
    { 'H', { "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#" } },
    { 'I', { ".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###." } },
    { 'J', { "..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.." } },
    { 'K', { "#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#" } },
    { 'L', { "#....", "#....", "#....", "#....", "#....", "#....", "#####" } },
    { 'M', { "#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#" } },
    { 'N', { "#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#" } },
    { 'O', { ".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###." } },
    { 'P', { "####.", "#...#", "#...#", "####.", "#....", "#....", "#...." } },
    { 'Q', { ".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#" } },
    { 'R', { "####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#" } },
    { 'S', { ".####", "#....", "#....", ".###.", "....#", "....#", "####." } },
    { 'T', { "#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.." } },
    { 'U', { "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###." } },
    { 'V', { "#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.." } },
    { 'W', { "#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#." } },
    { 'X', { "#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#" } },
    { 'Y', { "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.." } },
    { 'Z', { "#####", "....#", "...#.", "..#..", ".#...", "#....", "#####" } },
    { '0', { ".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###." } },
    { '1', { "..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###." } },
    { '2', { ".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####" } },
    { '3', { "####.", "....#", "....#", ".###.", "....#", "....#", "####." } },
    { '4', { "...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#." } },
    { '5', { "#####", "#....", "####.", "....#", "....#", "#...#", ".###." } },
    { '6', { ".###.", "#....", "#....", "####.", "#...#", "#...#", ".###." } },
    { '7', { "#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..." } },
    { '8', { ".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###." } },
    { '9', { ".###.", "#...#", "#...#", ".####", "....#", "....#", ".###." } },
    { '-', { ".....", ".....", ".....", "#####", ".....", ".....", "....." } },
    { '.', { ".....", ".....", ".....", ".....", ".....", ".##..", ".##.." } },
    { ',', { ".....", ".....", ".....", ".....", ".##..", "..#..", ".#..." } },
    { ':', { ".....", ".##..", ".##..", ".....", ".##..", ".##..", "....." } },
    { '/', { "....#", "....#", "...#.", "..#..", ".#...", "#....", "#...." } },
    { '#', { ".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#." } },
};

const Glyph *glyphFor(QChar character)
{
    // Lower case is drawn as capitals. A character outside Latin-1 becomes 0, which matches no
    // entry and so ends up blank, as a space does.
    const char wanted = character.toUpper().toLatin1();
    for (const Glyph &glyph : kGlyphs) {
        if (glyph.character == wanted)
            return &glyph;
    }
    return nullptr; // a blank
}

// Draws from the top left corner given by x and y, each inked cell as a square of `scale` pixels.
// Text is not wrapped, so the caller must keep it within the image.
void drawText(QPainter &painter, int x, int y, int scale, const QString &text, const QColor &ink)
{
    for (const QChar character : text) {
        if (const Glyph *glyph = glyphFor(character)) {
            for (int row = 0; row < 7; ++row) {
                for (int column = 0; column < 5; ++column) {
                    if (glyph->rows[row][column] == '#')
                        painter.fillRect(x + column * scale, y + row * scale, scale, scale, ink);
                }
            }
        }
        // Five columns of glyph and one of gap, also after a blank: at scale 3 each character
        // takes 18 pixels.
        x += 6 * scale;
    }
}

FakeReply refused(int status, const char *code, const char *message)
{
    return FakeReply::error(status, QLatin1String(code), QLatin1String(message));
}

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// The one test that review, confirm and reject share. Both statuses pass, so a proof can be
// resolved without having been put under review first.
bool resolvable(const QJsonObject &record)
{
    const QString status = record.value("status").toString();
    return status == QLatin1String("proof_submitted") || status == QLatin1String("reviewing");
}

// What the list shows when staff pick no status.
bool active(const QJsonObject &record)
{
    // Of the seeded requests this keeps 5101 to 5104; confirmed, rejected, cancelled and expired
    // ones appear only when their status is asked for.
    const QString status = record.value("status").toString();
    return status == QLatin1String("awaiting_transfer") || resolvable(record);
}

// Expects an amount of zero or more. The cents are padded to two digits: 2380 gives "EUR 23.80",
// and 1205 gives "EUR 12.05" rather than "EUR 12.5".
QString amountText(qint64 minor)
{
    return QStringLiteral("EUR %1.%2").arg(minor / 100).arg(minor % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// Returns the slip as PNG bytes, with a band in the bank's colour (0xRRGGBB) above and below the
// lines.
QByteArray DemoTransfers::drawSlip(quint32 bankColour, const QStringList &lines)
{
    // The height grows with the text: five lines make 96 + 180 = 276 pixels. The last line then
    // starts at 80 + 4 * 36 = 224 and is 21 high, which leaves it clear of the bottom band at 268.
    // From x = 20 a line has room for 27 characters at scale 3.
    QImage slip(520, 96 + 36 * int(lines.size()), QImage::Format_RGB32);
    slip.fill(QColor(0xfbfaf5));
    QPainter painter(&slip);
    const QColor bank(bankColour);
    painter.fillRect(0, 0, slip.width(), 56, bank);
    drawText(painter, 20, 14, 4, QStringLiteral("TRANSFER RECEIPT"), Qt::white);
    int y = 80;
    for (const QString &line : lines) {
        drawText(painter, 20, y, 3, line, QColor(0x263238));
        y += 36;
    }
    painter.fillRect(0, slip.height() - 8, slip.width(), 8, bank);
    // Ends the painting explicitly, because the painter would otherwise still be active on the
    // image while it is encoded below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    slip.save(&buffer, "PNG");
    return png;
}

// The restaurant is the QObject parent and so deletes this object; the routes and callbacks
// registered here capture `this` and depend on it staying alive.
DemoTransfers::DemoTransfers(DemoRestaurant *restaurant)
    : QObject(restaurant)
    , m_restaurant(*restaurant)
{
    // Seeding comes before the state is offered for restoring, since restore() replaces the
    // requests but relies on the images drawn here.
    seed();
    using Self = DemoTransfers;
    // Registers a member handler behind the sign-in check, so that the handlers can take the
    // restaurant id as that of a signed-in caller.
    auto serve = [this](const char *method, const QString &pattern,
                     FakeReply (Self::*handler)(const RecordedRequest &, qint64, QString &)) {
        signedInRoute(m_restaurant, method, pattern, signedInHandler(this, handler));
    };
    const QString base = QStringLiteral("/v2/pos/terminals/manual-transfer-requests");
    serve("GET", QStringLiteral("/v2/pos/terminals/manual-transfer-summary"), &Self::summary);
    serve("GET", base, &Self::list);
    serve("GET", base + QStringLiteral("/*"), &Self::detail);
    // A repeated review or rejection under its key answers as the first did; a confirmation
    // keeps its own record of keys.
    signedInRoute(m_restaurant, "POST", base + QStringLiteral("/*/review"),
        appliedOncePerKey(m_answers, signedInHandler(this, &Self::review)));
    serve("POST", base + QStringLiteral("/*/confirm"), &Self::confirm);
    signedInRoute(m_restaurant, "POST", base + QStringLiteral("/*/reject"),
        appliedOncePerKey(m_answers, signedInHandler(this, &Self::reject)));
    serve("GET", base + QStringLiteral("/*/proofs/*"), &Self::proof);
    // Registered on the restaurant directly, without the sign-in check, so it can be called with
    // no terminal or staff session.
    m_restaurant.route("POST", QStringLiteral("/demo/transfers/lose-next-answer"),
        [this](const RecordedRequest &, QString &note) {
            loseNextConfirmationAnswer();
            note = QStringLiteral("the next confirmation's answer will be lost");
            return FakeReply::json({ { "lose_next_answer", true } });
        });
    // The two callbacks form a pair: a key written by state() must be read under the same name and
    // type in restore().
    m_restaurant.keep(QStringLiteral("transfers"), [this] { return state(); },
        [this](const QJsonObject &saved) { restore(saved); });
}

// Everything a restart must bring back, except the images. The flag for losing the next answer is
// not included either, so it does not outlive the program.
QJsonObject DemoTransfers::state() const
{
    QJsonArray requests;
    for (const Request &request : m_requests)
        requests.append(QJsonObject { { "restaurant_id", request.restaurantId },
            { "record", request.record } });
    // Maps each idempotency key to the id of the request it confirmed, so that a retry is still
    // recognised after a restart.
    QJsonObject confirmations;
    for (auto it = m_confirmations.constBegin(); it != m_confirmations.constEnd(); ++it)
        confirmations.insert(it.key(), it.value());
    return { { "requests", requests }, { "confirmations", confirmations },
        { "confirmations_applied", m_confirmationsApplied }, { "answers", m_answers.toJson() } };
}

void DemoTransfers::restore(const QJsonObject &state)
{
    // The slips the guests uploaded are drawn again by the seed; the requests come back.
    m_requests.clear();
    // The list was cleared first, or the saved requests would stand beside the seeded ones with
    // the same ids. The proof ids inside the records come back as saved and must still match the
    // images that seed() has just drawn.
    for (const QJsonValue &value : state.value("requests").toArray())
        m_requests.append({ value["restaurant_id"].toInteger(), value["record"].toObject() });
    m_confirmations.clear();
    const QJsonObject confirmations = state.value("confirmations").toObject();
    for (auto it = confirmations.constBegin(); it != confirmations.constEnd(); ++it)
        m_confirmations.insert(it.key(), it.value().toInteger());
    // A missing value reads as 0 and a missing list as empty, so an incomplete state restores
    // without an error.
    m_confirmationsApplied = state.value("confirmations_applied").toInt();
    m_answers.restore(state.value("answers").toArray());
}

// Fills the requests and the slip images. It appends without clearing, so it is meant to run once,
// on the empty object.
void DemoTransfers::seed()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Seed {
        qint64 id;
        const char *status;
        const char *orderNo;
        // May be empty, as may the table: those requests show how a screen copes without a display
        // number or a table name.
        const char *display;
        const char *table;
        qint64 amount;
        // Age of the proof when there is one; the request itself was created five minutes earlier.
        // Row 30 was created 35 minutes ago and submitted 30 minutes ago.
        int minutesAgo;
        const char *rejection;
    };
    // One request in each status; the two with a waiting proof come second and third.
    const Seed seeds[] = {
        { 5101, "awaiting_transfer", "20260301-0031", "A31", "Table 2", 2380, 12, "" },
        { firstProofRequestId, "proof_submitted", "20260301-0027", "A27", "Table 5", 4280, 30, "" },
        { secondProofRequestId, "proof_submitted", "20260301-0029", "", "Terrace 1", 1560, 18, "" },
        { 5104, "reviewing", "20260301-0024", "A24", "", 3120, 55, "" },
        { 5105, "confirmed", "20260301-0019", "A19", "Table 3", 5890, 140, "" },
        { 5106, "rejected", "20260301-0017", "A17", "Table 1", 990, 170,
            "The amount on the slip does not match" },
        { 5107, "cancelled", "20260301-0012", "A12", "", 1850, 240, "" },
        { 5108, "expired", "20260228-0088", "", "", 2740, 1500, "" },
    };
    // Only requests with a proof take a number, so the five of them get 801 to 805 in the order of
    // the rows. Saved records refer to these numbers: reordering the rows or adding a proof in
    // between would pair a saved request with another slip.
    qint64 nextProofId = 801;
    for (const Seed &seed : seeds) {
        const QString status = QLatin1String(seed.status);
        const QString reference = QStringLiteral("QV-%1").arg(seed.id);
        // The order id takes the last two digits of the request's: 5104 gives 9004. Expiry is a
        // day after minutesAgo, so 30 minutes leaves 23 and a half hours, while the 1500 minutes
        // of the expired request put it one hour in the past.
        QJsonObject record {
            { "id", seed.id },
            { "request_no", QStringLiteral("MT-%1").arg(seed.id) },
            { "order_id", 9000 + seed.id % 100 },
            { "order_no", QLatin1String(seed.orderNo) },
            { "display_number", QLatin1String(seed.display) },
            { "table_name", QLatin1String(seed.table) },
            { "status", status },
            { "amount_minor", seed.amount },
            { "currency", "EUR" },
            { "transfer_reference", reference },
            { "bank_name", "Banco do Porto" },
            { "account_holder", "Harbour Noodle Bar Lda" },
            { "account_number", "0045 1234 5678 9012" },
            { "account_type", "business" },
            { "iban", "PT50 0045 1234 5678 9012 3456 7" },
            { "swift_bic", "BPORPTPL" },
            { "instructions", "Quote the reference in the transfer." },
            { "created_at", now.addSecs(-60 * (seed.minutesAgo + 5)).toString(Qt::ISODate) },
            { "expires_at", now.addSecs(-60 * seed.minutesAgo + 86400).toString(Qt::ISODate) },
            { "rejection_reason", QLatin1String(seed.rejection) },
        };
        QJsonArray proofs;
        // These three statuses go without a slip and without submitted_at. A status not named here
        // gets both, so a new one without a proof has to be added to the condition.
        if (status != QLatin1String("awaiting_transfer") && status != QLatin1String("cancelled")
            && status != QLatin1String("expired")) {
            record.insert("submitted_at", now.addSecs(-60 * seed.minutesAgo).toString(Qt::ISODate));
            const qint64 proofId = nextProofId++;
            // Picks the colour and the bank name together, so that the second waiting proof is
            // easy to tell from the others.
            const bool firstBank = seed.id != secondProofRequestId;
            // Stored before the proof's entry is built, because size_bytes below is read from the
            // stored image.
            m_images.insert(proofId,
                drawSlip(firstBank ? 0x1565c0 : 0x2e7d32,
                    { firstBank ? QStringLiteral("BANCO DO PORTO") : QStringLiteral("CAIXA NORTE"),
                        QStringLiteral("AMOUNT: ") + amountText(seed.amount),
                        QStringLiteral("REFERENCE: ") + reference,
                        QStringLiteral("TO: HARBOUR NOODLE BAR"),
                        QStringLiteral("DATE: ")
                            + now.addSecs(-60 * seed.minutesAgo)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm")) }));
            proofs.append(QJsonObject { { "id", proofId },
                { "proof_no", QStringLiteral("P-%1").arg(proofId) },
                { "content_type", "image/png" }, { "status", "submitted" },
                { "size_bytes", m_images.value(proofId).size() },
                { "submitted_at", record.value("submitted_at") } });
        }
        // Set on every record, as an empty list where no proof was sent, so that readers find the
        // key in each.
        record.insert("proofs", proofs);
        // All requests belong to the harbour restaurant; a terminal of another one gets an empty
        // list.
        m_requests.append({ DemoRestaurant::harbourRestaurantId, record });
    }
}

// Looks the id up across all restaurants, unlike find(), and returns a copy: changing it leaves
// the stored request as it is. An unknown id gives an empty object.
QJsonObject DemoTransfers::request(qint64 id) const
{
    for (const Request &request : m_requests) {
        if (request.record.value("id").toInteger() == id)
            return request.record;
    }
    return {};
}

// Returns a pointer into m_requests, valid only until that list is changed, or null with `note`
// and `refusal` filled in. On success it touches neither.
DemoTransfers::Request *DemoTransfers::find(
    const RecordedRequest &request, qint64 restaurantId, QString &note, FakeReply &refusal)
{
    // The leading slash makes section 0 empty, so in
    // /v2/pos/terminals/manual-transfer-requests/5102/review section 5 is 5102. Text that is no
    // number becomes 0, which no seeded request has.
    const qint64 id = request.path.section(QLatin1Char('/'), 5, 5).toLongLong();
    for (Request &candidate : m_requests) {
        if (candidate.restaurantId == restaurantId
            && candidate.record.value("id").toInteger() == id)
            return &candidate;
    }
    // A request of another restaurant ends here too, so the caller cannot tell it from one that
    // does not exist.
    note = QStringLiteral("no such request");
    refusal = refused(404, "MANUAL_TRANSFER_NOT_FOUND", "No such transfer request.");
    return nullptr;
}

FakeReply DemoTransfers::summary(const RecordedRequest &, qint64 restaurantId, QString &note)
{
    // Counts proofs nobody has opened yet: putting one under review lowers the number, although it
    // still waits for a decision. The seeded harbour restaurant starts with two.
    qint64 waiting = 0;
    for (const Request &request : std::as_const(m_requests)) {
        if (request.restaurantId == restaurantId
            && request.record.value("status").toString() == QLatin1String("proof_submitted"))
            ++waiting;
    }
    // Only the first restaurant takes bank transfers.
    const bool enabled = restaurantId == DemoRestaurant::harbourRestaurantId;
    note = QStringLiteral("%1 proofs wait, bank transfer %2")
               .arg(waiting)
               .arg(enabled ? QStringLiteral("on") : QStringLiteral("off"));
    // The entry stays visible while proofs wait, even where bank transfer is off, so that they can
    // still be dealt with.
    return FakeReply::json({ { "pending_review_count", waiting }, { "enabled", enabled },
        { "navigation_visible", enabled || waiting > 0 } });
}

FakeReply DemoTransfers::list(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    const QString status = request.query.queryItemValue("status", QUrl::FullyDecoded).trimmed();
    const QString search = request.query.queryItemValue("q", QUrl::FullyDecoded).trimmed();
    QJsonArray items;
    for (const Request &candidate : std::as_const(m_requests)) {
        const QJsonObject &record = candidate.record;
        if (candidate.restaurantId != restaurantId)
            continue;
        // No status means the active ones; any other text must equal the status exactly, so an
        // unknown status gives an empty list rather than an error.
        if (status.isEmpty() ? !active(record) : record.value("status").toString() != status)
            continue;
        // The search narrows what the status let through: "a2" finds A27 and A24 among the seeded
        // active requests, but "A19" finds nothing without a status, because that request is
        // confirmed. One matching field is enough.
        if (!search.isEmpty()) {
            bool hit = false;
            for (const char *key :
                { "order_no", "display_number", "table_name", "transfer_reference", "request_no" })
                hit = hit || record.value(key).toString().contains(search, Qt::CaseInsensitive);
            if (!hit)
                continue;
        }
        items.append(record);
    }
    note = QStringLiteral("%1 requests (status \"%2\", search \"%3\")")
               .arg(items.size())
               .arg(status, search.left(40));
    // Everything that matched goes out as page 1. The page values are fixed and the query's paging
    // is not read, so the total equals the number of items sent.
    return FakeReply::json(
        { { "items", items }, { "total", items.size() }, { "page", 1 }, { "page_size", 100 } });
}

FakeReply DemoTransfers::detail(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    FakeReply refusal;
    const Request *found = find(request, restaurantId, note, refusal);
    if (!found)
        return refusal;
    note = QStringLiteral("request %1 is %2")
               .arg(found->record.value("id").toInteger())
               .arg(found->record.value("status").toString());
    return FakeReply::json(found->record);
}

FakeReply DemoTransfers::review(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    FakeReply refusal;
    Request *found = find(request, restaurantId, note, refusal);
    if (!found)
        return refusal;
    // A reference into the stored list, not a copy: the inserts below are what later requests will
    // read.
    QJsonObject &record = found->record;
    if (!resolvable(record)) {
        note = QStringLiteral("request is %1").arg(record.value("status").toString());
        return refused(
            409, "MANUAL_TRANSFER_NOT_REVIEWABLE", "This transfer has no proof to review.");
    }
    // A request already under review is answered unchanged, so reviewed_at keeps the time of the
    // first review.
    if (record.value("status").toString() == QLatin1String("proof_submitted")) {
        record.insert("status", "reviewing");
        record.insert("reviewed_at", nowText());
    }
    note = QStringLiteral("request %1 under review").arg(record.value("id").toInteger());
    return FakeReply::json(record);
}

FakeReply DemoTransfers::confirm(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    FakeReply refusal;
    Request *found = find(request, restaurantId, note, refusal);
    if (!found)
        return refusal;
    QJsonObject &record = found->record;
    const qint64 id = record.value("id").toInteger();
    // The key is checked before the status, since a confirmed request is no longer resolvable and
    // a retry would otherwise get a 409. An unknown key reads as 0 and matches no seeded request;
    // without a key each call is judged by the status alone.
    const QString key = QString::fromLatin1(request.header("Idempotency-Key"));
    // The same confirmation again (a retry after an unknown outcome) answers as the first did.
    if (!key.isEmpty() && m_confirmations.value(key) == id) {
        note = QStringLiteral("request %1 already confirmed with this key").arg(id);
        return FakeReply::json(record);
    }
    if (!resolvable(record)) {
        note = QStringLiteral("request %1 is %2").arg(id).arg(record.value("status").toString());
        return refused(409, "MANUAL_TRANSFER_NOT_RESOLVABLE", "This transfer cannot be confirmed.");
    }
    record.insert("status", "confirmed");
    record.insert("confirmed_at", nowText());
    // Counts confirmations that changed a record. Repeats and refusals have returned before this
    // line, so two calls with one key for one request add 1.
    ++m_confirmationsApplied;
    if (!key.isEmpty())
        m_confirmations.insert(key, id);
    note = QStringLiteral("request %1 confirmed: %2 received")
               .arg(id)
               .arg(amountText(record.value("amount_minor").toInteger()));
    FakeReply reply = FakeReply::json(record);
    // Reads the flag and clears it in one step, so a single answer is lost. The record and the key
    // are stored by now, which lets a retry with the same key get the confirmed record. Refused or
    // repeated confirmations return earlier and leave the flag set.
    if (std::exchange(m_loseNextAnswer, false)) {
        note += QStringLiteral(", answer lost on the way");
        reply.cutShort = true;
    }
    return reply;
}

FakeReply DemoTransfers::reject(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    FakeReply refusal;
    Request *found = find(request, restaurantId, note, refusal);
    if (!found)
        return refusal;
    QJsonObject &record = found->record;
    const QString reason = request.json().value("reason").toString().trimmed();
    // Comes before the status check, so a blank reason gets a 422 even when the request is already
    // settled. The text was trimmed, so spaces alone count as blank.
    if (reason.isEmpty()) {
        note = QStringLiteral("rejection without a reason");
        return refused(422, "VALIDATION_ERROR", "Give a reason for the rejection.");
    }
    if (!resolvable(record)) {
        note = QStringLiteral("request is %1").arg(record.value("status").toString());
        return refused(409, "MANUAL_TRANSFER_NOT_RESOLVABLE", "This transfer cannot be rejected.");
    }
    record.insert("status", "rejected");
    // The record keeps the whole reason; only the note below is cut to 60 characters.
    record.insert("rejection_reason", reason);
    note = QStringLiteral("request %1 rejected: %2")
               .arg(record.value("id").toInteger())
               .arg(reason.left(60));
    return FakeReply::json(record);
}

FakeReply DemoTransfers::proof(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    FakeReply refusal;
    const Request *found = find(request, restaurantId, note, refusal);
    if (!found)
        return refusal;
    // In .../manual-transfer-requests/5102/proofs/801 section 5 is the request, read by find(),
    // and section 7 the proof.
    const qint64 proofId = request.path.section(QLatin1Char('/'), 7, 7).toLongLong();
    // The proof must be listed on this very request. Images are stored by proof id alone, so
    // without this check request 5104, whose proof is 803, would also hand out 804, which belongs
    // to 5105.
    bool listed = false;
    for (const QJsonValue &proof : found->record.value("proofs").toArray())
        listed = listed || proof.toObject().value("id").toInteger() == proofId;
    if (!listed) {
        note = QStringLiteral("no such proof");
        return refused(404, "MANUAL_TRANSFER_PROOF_NOT_FOUND", "No such proof.");
    }
    // The answer is the raw image rather than JSON, so the body and its content type are set by
    // hand; the type agrees with the content_type in the proof's entry.
    FakeReply reply;
    reply.body = m_images.value(proofId);
    reply.contentType = "image/png";
    note = QStringLiteral("proof %1, %2 bytes of PNG").arg(proofId).arg(reply.body.size());
    return reply;
}

} // namespace quorvale::test
