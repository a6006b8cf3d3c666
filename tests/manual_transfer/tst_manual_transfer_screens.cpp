// The bank-transfer review screens: the detail and its decisions, the proof images, the review
// page and the review dialog, over a window against the loopback cloud.
#include "features/manual_transfer/application/manual_transfer_controller.h"
#include "features/manual_transfer/presentation/manual_transfer_decisions.h"
#include "features/manual_transfer/presentation/manual_transfer_detail_pane.h"
#include "features/manual_transfer/presentation/manual_transfer_page_state.h"
#include "features/manual_transfer/presentation/manual_transfer_proof_images.h"
#include "features/manual_transfer/presentation/manual_transfer_review_dialog.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "shifts/backoffice_rig.h"
#include "support/settled.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <QtQml/QQmlExtensionPlugin>

// Drives the bank-transfer review through its C++ state objects and real QML items, then checks
// both what is shown and which requests reached the fake cloud. Small builders make the request
// records and PNG bytes. A rig serves them and remembers review marks, so a later read returns the
// changed status. The tests that need a server each build their own rig, usually load a shift and
// the list first, and then open a page or dialog. Replies can be held back and released, which
// lets a test look at the moment between a request and its answer. The plugin import links in the
// QML module that the rig creates its items from.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString kRequests = QStringLiteral("/v2/pos/terminals/manual-transfer-requests");

// The other fields are derived from the id, so a mixed-up record shows in a comparison: id 5102
// gives order O-5102, display number T5102, reference REF-5102 and a single proof with id 51020.
// The amount is the same for every record, 4250 minor units, shown as €42.50.
QJsonObject requestJson(qint64 id, const char *status)
{
    return { { "id", id }, { "status", status }, { "order_no", QStringLiteral("O-%1").arg(id) },
        { "display_number", QStringLiteral("T%1").arg(id) }, { "amount_minor", 4250 },
        { "currency", "EUR" }, { "transfer_reference", QStringLiteral("REF-%1").arg(id) },
        { "proofs", QJsonArray { QJsonObject { { "id", id * 10 } } } } };
}

// Encodes a plain one-colour picture in memory. The buffer writes straight into the byte array, so
// no temporary file is needed.
QByteArray pngOf(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The bitwise, table-free form of the CRC-32 that PNG chunks use: start with all ones, feed in
// each byte lowest bit first, and invert at the end. Empty input gives 0.
quint32 crc32Of(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data) {
        // The cast matters where char is signed: the byte 0x89 would otherwise widen to 0xFFFFFF89
        // and disturb the upper 24 bits.
        crc ^= quint8(byte);
        // Subtracting the lowest bit from zero gives a mask of all ones when it is 1 and zero when
        // it is 0, so the polynomial is applied only when a set bit is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims a picture far beyond what may be decoded.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // Starting from a valid one-pixel file keeps everything but the claimed size genuine, and the
    // test itself never has to allocate the huge picture.
    QByteArray bytes = pngOf(QSize(1, 1));
    // The IHDR chunk starts at 8: length (4), "IHDR" (4), width, height ..., then its CRC.
    qToBigEndian(width, bytes.data() + 16);
    // PNG stores its integers big-endian. Width takes bytes 16 to 19, so height begins at 20.
    qToBigEndian(height, bytes.data() + 20);
    // This must come after both sizes are written, because the checksum covers them. It runs over
    // the 4-byte chunk type and 13 data bytes, 17 bytes from offset 12, so it is stored at 12 + 17
    // = 29. With the old checksum a decoder could refuse the file as damaged before its size came
    // into question.
    qToBigEndian(crc32Of(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

// A review rig: the list holds two waiting proofs; each record answers from `details`.
struct TransferRig : BackofficeRig {
    // The fake server's memory, keyed by request id. The record handler reads it on each call and
    // the review handler writes to it, so a test sees a mark in later reads. An id that is not in
    // it answers with an empty object.
    QHash<qint64, QJsonObject> details;

    explicit TransferRig(const QSize &size = QSize(1280, 800))
        : BackofficeRig(size)
    {
        details.insert(5102, requestJson(5102, "proof_submitted"));
        details.insert(5103, requestJson(5103, "proof_submitted"));
        // This reply is built once, here. The list therefore goes on reporting both requests as
        // proof_submitted, even after the review handler has changed their records.
        cloud.on("GET", kRequests,
            FakeReply::json({ { "items",
                                  QJsonArray { details.value(5102), details.value(5103) } },
                { "total", 2 } }));
        cloud.on("GET", kRequests + "/*", [this](const RecordedRequest &request) {
            // The path starts with a slash, so section 0 is empty: v2 is 1, pos 2, terminals 3,
            // manual-transfer-requests 4, and the id is 5.
            const qint64 id = request.path.section('/', 5, 5).toLongLong();
            return FakeReply::json(details.value(id));
        });
        // Every proof of every request gets the same portrait picture, so tests over this rig tell
        // proofs apart by their requests and not by their pixels.
        cloud.on("GET", kRequests + "/*/proofs/*", FakeReply { 200, pngOf(QSize(300, 500)), "image/png" });
        cloud.on("POST", kRequests + "/*/review", [this](const RecordedRequest &request) {
            const qint64 id = request.path.section('/', 5, 5).toLongLong();
            QJsonObject record = details.value(id);
            record.insert("status", "reviewing");
            // QJsonObject is a value type, so the changed copy has to be put back into the hash.
            // Without this the next read would still say proof_submitted.
            details.insert(id, record);
            return FakeReply::json(record);
        });
    }

    ManualTransferController &transfers() { return scope().read(manualTransferControllerProvider); }
    // Sends nothing itself: it reads the controller and waits up to five seconds. The total of 2
    // matches the rig's list reply, so a controller that is merely idle does not pass. Returns
    // false on a timeout, so callers wrap it in QVERIFY.
    bool loadList()
    {
        ManualTransferController &controller = transfers();
        return QTest::qWaitFor([&] { return !controller.loading() && controller.total() == 2; }, 5000);
    }
    QList<RecordedRequest> listRequests() const { return cloud.requests("GET", kRequests); }
    // Counts marks for any request id, since the pattern has a wildcard in place of the id.
    QList<RecordedRequest> reviewMarks() const { return cloud.requests("POST", kRequests + "/*/review"); }
};

} // namespace

// Qt Test runs the private slots as tests in the order declared. The exceptions are initTestCase,
// which runs once before them, and the slots ending in _data, which fill the table for the slot of
// the same name.
class TestManualTransferScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Sends standard paths to separate test locations, so a run does not touch the user's own
        // settings or data.
        QStandardPaths::setTestModeEnabled(true);
        // Fixes the default locale, so that formatting which relies on it does not vary with the
        // machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The detail and the proofs.
    void detailPane_data();
    void detailPane();
    void proofDecoding_data();
    void proofDecoding();
    void eachProofLoadsOnce();
    void layoutThresholds();

    // The decisions.
    void blankRejectReasonKeepsTheDialogOpen();
    void confirmationClosedOutsideSendsNothing();

    // The page.
    void searchWaitsForTheLastKeystroke();
    void leavingThePageCancelsTheSearch();
    void reviewMarkAndDecisionsFollowTheRightAndTheShift();
    void pageViewSelectsAndGoesBackWhenNarrow();

    // The review dialog.
    void dialogNeverShowsAnotherRequest();
    void dialogStaysOpenOutsideAndWhileBusy();
    void dialogOpensAShiftThenReviews();
};

// ---- The detail and the proofs ----------------------------------------------------------------

void TestManualTransferScreens::detailPane_data()
{
    // The table shows that the decision buttons depend on two things at once: a confirmed request
    // has none even with actions allowed, and a request under review has none when actions are not
    // allowed.
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("actions");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("decisions");
    QJsonObject withBank = requestJson(7, "reviewing");
    withBank.insert("table_name", "Table 4");
    withBank.insert("bank_name", "North Bank");
    withBank.insert("iban", "ES91 2100 0418 4502 0005 1332");
    withBank.insert("rejection_reason", "");
    QTest::newRow("confirmed: rows, no buttons")
        << requestJson(7, "confirmed") << true
        << QStringList { "Status", "Expected amount", "Transfer reference", "System order no." }
        << false;
    QTest::newRow("bank rows only when present")
        << withBank << true
        << QStringList { "Status", "Expected amount", "Transfer reference", "System order no.",
               "Table", "Bank", "IBAN" }
        << true;
    QTest::newRow("no actions given") << withBank << false
                                      << QStringList { "Status", "Expected amount",
                                             "Transfer reference", "System order no.", "Table",
                                             "Bank", "IBAN" }
                                      << false;
}

void TestManualTransferScreens::detailPane()
{
    QFETCH(QJsonObject, record);
    QFETCH(bool, actions);
    QFETCH(QStringList, labels);
    // The loader returns no bytes, as only rows, title and buttons matter here. The shelf is
    // declared before the pane that is built on it, so it is destroyed after it.
    ManualTransferProofShelf shelf([](qint64, qint64) -> QCoro::Task<QByteArray> { co_return {}; });
    ManualTransferDetailPane pane(shelf);
    QVERIFY(!pane.hasRequest());
    QCOMPARE(pane.title(), QStringLiteral("Transfer details"));
    pane.setInputs(ManualTransferRequest::fromJson(record), false, actions, false,
        QStringLiteral("en"), {});
    QStringList shown;
    for (const QVariant &row : pane.rows())
        shown.append(row.toMap().value("label").toString());
    QCOMPARE(shown, labels);
    // Row 1 is the expected amount in every table entry, because the optional bank rows come after
    // the fixed four. 4250 minor units of EUR become €42.50.
    QCOMPARE(pane.rows().at(1).toMap().value("value").toString(), QStringLiteral("€42.50"));
    QVERIFY(pane.rows().at(1).toMap().value("emphasised").toBool());
    QTEST(pane.showsDecisions(), "decisions");
    QCOMPARE(pane.title(), QStringLiteral("T7"));
}

void TestManualTransferScreens::proofDecoding_data()
{
    // The good slips have opposite proportions, yet both must come out at exactly 264 by 320: the
    // box sets the size of the result, not the source.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("thumbnail"); // empty: not decodable
    QTest::newRow("a portrait slip") << pngOf(QSize(300, 900)) << QSize(264, 320);
    QTest::newRow("a landscape slip") << pngOf(QSize(1200, 400)) << QSize(264, 320);
    QTest::newRow("no bytes") << QByteArray() << QSize();
    QTest::newRow("not an image") << QByteArray("<html>nope</html>") << QSize();
    // The 8-byte signature and the 25-byte header chunk fit within the 60 bytes kept, so the size
    // can still be read but the picture data is incomplete. A partly decoded picture must not be
    // returned.
    QTest::newRow("cut short") << pngOf(QSize(40, 40)).left(60) << QSize();
    // 60000 by 60000 is 3.6 billion pixels, about 14.4 GB at four bytes each.
    QTest::newRow("beyond the allocation limit") << pngClaiming(60000, 60000) << QSize();
}

void TestManualTransferScreens::proofDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, thumbnail);
    const QImage image = decodeManualTransferProof(bytes, QSize(264, 320));
    // A default QSize is -1 by -1 and counts as invalid, while a null QImage reports 0 by 0. The
    // expected value is translated so that a failed decode compares equal.
    QCOMPARE(image.size(), thumbnail.isValid() ? thumbnail : QSize(0, 0));
}

void TestManualTransferScreens::eachProofLoadsOnce()
{
    int loads = 0;
    QByteArray answer = pngOf(QSize(200, 200));
    // The counter and the answer are captured by reference and declared before the shelf, so they
    // outlive it. Proof 2 answers with no bytes, which stands for a failed load.
    ManualTransferProofShelf shelf([&](qint64, qint64 proofId) -> QCoro::Task<QByteArray> {
        ++loads;
        co_return proofId == 2 ? QByteArray() : answer;
    });
    ManualTransferProofThumbnail *first = shelf.thumbnail(9, 1);
    // The same request and proof must give back the same object, not just an equal one, so a
    // repeated lookup starts no second load.
    QCOMPARE(shelf.thumbnail(9, 1), first);
    ManualTransferProofThumbnail *empty = shelf.thumbnail(9, 2);
    QTRY_COMPARE(first->status(), QStringLiteral("ready"));
    QTRY_COMPARE(empty->status(), QStringLiteral("broken"));
    // The 200 by 200 source is enlarged to fill the thumbnail box, while the full image keeps its
    // own size.
    QCOMPARE(first->image().size(), QSize(264, 320));
    QCOMPARE(first->fullImage().size(), QSize(200, 200));
    QVERIFY(empty->fullImage().isNull());
    // Another request's proof of the same id is another picture.
    QVERIFY(shelf.thumbnail(10, 1) != first);
    // The loads are (9, 1), (9, 2) and (10, 1). The repeated lookup of (9, 1) adds none. There is
    // no wait before this line, so the loader must have been called by the time thumbnail()
    // returns.
    QCOMPARE(loads, 3);
}

void TestManualTransferScreens::layoutThresholds()
{
    // Each limit is tested on both sides: a width of exactly 920 is no longer narrow, and a banner
    // of exactly 560 no longer stacks.
    QVERIFY(ManualTransferLayout::pageIsNarrow(919));
    QVERIFY(!ManualTransferLayout::pageIsNarrow(920));
    QVERIFY(ManualTransferLayout::shiftBannerStacks(559));
    QVERIFY(!ManualTransferLayout::shiftBannerStacks(560));
}

// ---- The decisions ----------------------------------------------------------------------------

void TestManualTransferScreens::blankRejectReasonKeepsTheDialogOpen()
{
    TransferRig rig;
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": {"id": 3, "shift_no": "S-3"}})")));
    rig.cloud.on("POST", kRequests + "/*/reject", FakeReply::json(requestJson(5102, "rejected")));
    const ManualTransferRequest request = ManualTransferRequest::fromJson(requestJson(5102, "reviewing"));
    // The task stays pending while the dialog is open, so the test keeps it and works the dialog
    // meanwhile. Its value is read only once it is done.
    auto rejected = startTask(rejectManualTransferProof(rig.anchor(), request, QStringLiteral("en")));
    QTRY_VERIFY(rig.isOpen("manual-transfer-reject-dialog"));
    auto *state = rig.stateOf<ManualTransferRejectDialogState>("manual-transfer-reject-dialog");
    state->reasonField()->setText(QStringLiteral("   "));
    rig.settle();
    QVERIFY(rig.click("manual-transfer-reject-submit"));
    rig.settle();
    QVERIFY(rig.isOpen("manual-transfer-reject-dialog"));
    // The state pointer is still good because the dialog was just shown to be open. The blanks
    // around the text must be trimmed before sending.
    state->reasonField()->setText(QStringLiteral("  amount mismatch "));
    QVERIFY(rig.click("manual-transfer-reject-submit"));
    QTRY_VERIFY(rejected->done());
    QVERIFY(*rejected->value);
    const QList<RecordedRequest> posts = rig.cloud.requests("POST", kRequests + "/*/reject");
    // One post in all also proves that the earlier submit with only blanks sent nothing.
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().json().value("reason").toString(), QStringLiteral("amount mismatch"));
    QTRY_VERIFY(rig.object("manual-transfer-decided"));
    POS_VERIFY_NO_WARNINGS();
}

void TestManualTransferScreens::confirmationClosedOutsideSendsNothing()
{
    TransferRig rig;
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": {"id": 3, "shift_no": "S-3"}})")));
    const ManualTransferRequest request = ManualTransferRequest::fromJson(requestJson(5102, "reviewing"));
    auto confirmed = startTask(confirmManualTransferReceipt(rig.anchor(), request, QStringLiteral("en")));
    QTRY_VERIFY(rig.isOpen("pos-confirm-dialog"));
    QVERIFY(rig.item("pos-confirm-dialog-message"));
    QVERIFY(rig.item("pos-confirm-dialog-message")->property("text").toString().contains("€42.50"));
    rig.settle();
    // A point in the window's corner, away from the dialog. Settling first lets the dialog finish
    // opening before the click. Closing this way counts as a refusal, so the task ends with false.
    rig.clickAt(QPointF(3, 3));
    QTRY_VERIFY(confirmed->done());
    QVERIFY(!*confirmed->value);
    QVERIFY(rig.writes().isEmpty());
}

// ---- The page ---------------------------------------------------------------------------------

void TestManualTransferScreens::searchWaitsForTheLastKeystroke()
{
    TransferRig rig;
    QVERIFY(rig.loadList());
    ManualTransferPageState page;
    page.attach(rig.scope());
    QVERIFY(page.polling());
    // Forgets the requests made while loading, so the counts below start from zero.
    rig.cloud.clearRequests();
    // The three edits run without returning to the event loop, so each one falls within the delay
    // started by the one before. Only the last text, "tab", may be searched for.
    for (const char *typed : { "t", "ta", "tab" })
        page.searchField()->setText(QString::fromLatin1(typed));
    QVERIFY(page.searchScheduled());
    QVERIFY(rig.listRequests().isEmpty());
    QTRY_COMPARE(rig.listRequests().size(), 1);
    QCOMPARE(rig.listRequests().first().query.queryItemValue("q"), QStringLiteral("tab"));
    // Blanks around the same text reload nothing.
    page.searchField()->setText(QStringLiteral("  tab "));
    // First the delay has to run out, then settled() gives a wrongly sent request time to arrive.
    // Checking the count straight away would prove nothing.
    QTRY_VERIFY(!page.searchScheduled());
    QVERIFY(settled());
    QCOMPARE(rig.listRequests().size(), 1);
}

void TestManualTransferScreens::leavingThePageCancelsTheSearch()
{
    TransferRig rig;
    QVERIFY(rig.loadList());
    // Held by pointer so that the page can be destroyed in mid-test while the rig and its scope
    // live on.
    auto page = std::make_unique<ManualTransferPageState>();
    page->attach(rig.scope());
    rig.cloud.clearRequests();
    page->searchField()->setText(QStringLiteral("tab"));
    QVERIFY(page->searchScheduled());
    // The search is still waiting at this point. Destroying the page must drop it, and the
    // settling afterwards allows time for a stray request to show up.
    page.reset();
    QVERIFY(settled());
    QVERIFY(rig.listRequests().isEmpty());
}

void TestManualTransferScreens::reviewMarkAndDecisionsFollowTheRightAndTheShift()
{
    TransferRig rig;
    QStringList withoutPayments = rig.permissions;
    // Only this right is taken away. A shift is loaded as well, so the missing right alone
    // explains the missing buttons and mark.
    withoutPayments.removeAll(QStringLiteral("payment.create"));
    rig.setPermissions(withoutPayments);
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": {"id": 3, "shift_no": "S-3"}})")));
    QVERIFY(rig.loadList());
    ManualTransferPageState page;
    page.attach(rig.scope());

    // Without the right to take payments: no banner, no buttons, no review mark.
    await(page.selectRequest(5102));
    QVERIFY(page.detail()->hasRequest());
    QVERIFY(!page.showsShiftBanner());
    QVERIFY(!page.detail()->showsDecisions());
    QVERIFY(rig.reviewMarks().isEmpty());

    // With it but without a shift: the banner, still no buttons and no mark.
    rig.setPermissions(rig.permissions << QStringLiteral("payment.create"));
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": null})")));
    QVERIFY(rig.loadList());
    await(page.selectRequest(5102));
    QVERIFY(page.showsShiftBanner());
    QVERIFY(page.canOpenShift());
    QVERIFY(!page.detail()->showsDecisions());
    QVERIFY(rig.reviewMarks().isEmpty());

    // A shift opens: the buttons appear on the shown request without reading it again.
    const int reads = rig.cloud.requests("GET", kRequests + "/*").size();
    rig.cloud.on("GET", "/v2/pos/shifts/current",
        FakeReply::json(jsonOf(R"({"shift": {"id": 4, "shift_no": "S-4"}})")));
    await(rig.shift().refresh());
    QVERIFY(!page.showsShiftBanner());
    QVERIFY(page.detail()->showsDecisions());
    QCOMPARE(rig.cloud.requests("GET", kRequests + "/*").size(), reads);

    // Now opening a waiting proof marks it as under review.
    await(page.selectRequest(5103));
    // The count covers the whole test, so opening the shift did not mark the shown request 5102. A
    // mark is made on selecting, and the status below shows that it belongs to 5103.
    QCOMPARE(rig.reviewMarks().size(), 1);
    QCOMPARE(rig.transfers().state().detail->status, QStringLiteral("reviewing"));
}

void TestManualTransferScreens::pageViewSelectsAndGoesBackWhenNarrow()
{
    // A width of 800 is below the 920 limit, so the page shows either the list or the detail,
    // never both.
    TransferRig rig(QSize(800, 600));
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": {"id": 3, "shift_no": "S-3"}})")));
    QVERIFY(rig.loadList());
    QQuickItem *page = rig.place(QStringLiteral("ManualTransferPage { anchors.fill: parent }"));
    QVERIFY(page);
    rig.settle(100);
    QVERIFY(rig.shows("manual-transfer-list"));
    QVERIFY(!rig.shows("manual-transfer-detail"));
    QTRY_VERIFY(rig.item("manual-transfer-tile-5102"));
    rig.settle();
    QVERIFY(rig.click("manual-transfer-tile-5102"));
    QTRY_VERIFY(rig.shows("manual-transfer-detail"));
    QVERIFY(!rig.shows("manual-transfer-list"));
    // The picture item is created only after the detail has something to show, so first wait for
    // it to exist and then for it to be visible.
    QTRY_COMPARE(rig.item("manual-transfer-proof-picture") != nullptr, true);
    QTRY_VERIFY(rig.shows("manual-transfer-proof-picture"));
    rig.settle();
    QVERIFY(rig.shows("manual-transfer-confirm"));
    QVERIFY(rig.click("manual-transfer-back"));
    QTRY_VERIFY(rig.shows("manual-transfer-list"));
    // The proof was fetched once, whatever the reloads since.
    QCOMPARE(rig.cloud.requests("GET", kRequests + "/*/proofs/*").size(), 1);
    // The page is removed before the warnings are checked, so that warnings raised while it is
    // torn down are caught too.
    page->deleteLater();
    rig.settle();
    POS_VERIFY_NO_WARNINGS();
}

// ---- The review dialog ------------------------------------------------------------------------

void TestManualTransferScreens::dialogNeverShowsAnotherRequest()
{
    TransferRig rig;
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": {"id": 3, "shift_no": "S-3"}})")));
    QVERIFY(rig.loadList());
    // Puts another request into the controller that the page and the dialog share, so there is an
    // old detail the dialog could wrongly show.
    await(rig.transfers().select(5103, false));
    QCOMPARE(rig.transfers().state().detail->id, 5103);
    // Holding the answer freezes the dialog between opening and loading. Without it the progress
    // view could pass too quickly to be checked.
    rig.cloud.hold("GET", kRequests + "/5102");
    auto dialog = BackofficeRig::follow(showManualTransferReviewDialog(rig.anchor(), 5102));
    QTRY_VERIFY(rig.isOpen("manual-transfer-review-dialog"));
    auto *state = rig.stateOf<ManualTransferReviewDialogState>("manual-transfer-review-dialog");
    QTRY_COMPARE(rig.cloud.heldCount("GET", kRequests + "/5102"), 1);
    QCOMPARE(state->view(), QStringLiteral("progress"));
    QVERIFY(!state->detail()->hasRequest());
    rig.cloud.releaseAll("GET", kRequests + "/5102");
    QTRY_COMPARE(state->view(), QStringLiteral("detail"));
    QCOMPARE(state->detail()->request()->id, 5102);
    // The page shows the dialog's request as selected afterwards.
    QCOMPARE(rig.transfers().state().selectedId, 5102);
    rig.settle();
    QVERIFY(rig.click("manual-transfer-review-close"));
    QTRY_VERIFY(dialog->done());
    POS_VERIFY_NO_WARNINGS();
}

void TestManualTransferScreens::dialogStaysOpenOutsideAndWhileBusy()
{
    TransferRig rig;
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": {"id": 3, "shift_no": "S-3"}})")));
    QVERIFY(rig.loadList());
    rig.cloud.on("POST", kRequests + "/*/confirm", FakeReply::json(requestJson(5102, "confirmed")));
    // Keeps the decision unanswered, so the dialog stays busy for as long as the checks below
    // need.
    rig.cloud.hold("POST", kRequests + "/*/confirm");
    auto dialog = BackofficeRig::follow(showManualTransferReviewDialog(rig.anchor(), 5102));
    QTRY_VERIFY(rig.isOpen("manual-transfer-review-dialog"));
    auto *state = rig.stateOf<ManualTransferReviewDialogState>("manual-transfer-review-dialog");
    QTRY_COMPARE(state->view(), QStringLiteral("detail"));
    // Opening it as staff who may resolve marked the proof as under review.
    QCOMPARE(rig.reviewMarks().size(), 1);
    rig.settle();
    // The same corner click that closes the plain confirmation must leave this dialog open.
    rig.clickAt(QPointF(3, 3));
    rig.settle();
    QVERIFY(rig.isOpen("manual-transfer-review-dialog"));

    QVERIFY(rig.click("manual-transfer-confirm"));
    QTRY_VERIFY(rig.isOpen("pos-confirm-dialog"));
    rig.settle();
    QVERIFY(rig.click("pos-confirm-dialog-confirm"));
    QTRY_COMPARE(rig.cloud.heldCount("POST", kRequests + "/*/confirm"), 1);
    // While the decision is on its way, close() is ignored and does not wait its turn: the dialog
    // is still open straight after the call.
    QVERIFY(!state->canClose());
    state->close();
    QVERIFY(state->isOpen());
    rig.cloud.releaseAll("POST", kRequests + "/*/confirm");
    // The accepted decision closes the review and says so.
    QTRY_VERIFY(dialog->done());
    QTRY_VERIFY(rig.object("manual-transfer-decided"));
}

void TestManualTransferScreens::dialogOpensAShiftThenReviews()
{
    TransferRig rig;
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": null})")));
    QVERIFY(rig.loadList());
    // The reconciliation dialog gets its opening amounts from this preview: one cash method with
    // 5000 minor units, or €50.00.
    rig.cloud.on("GET", "/v2/pos/shifts/opening-preview",
        FakeReply::json(jsonOf(R"({"items": [{"payment_method_id": 1,
            "payment_method_code": "cash", "currency": "EUR", "system_amount_minor": 5000}]})")));
    rig.cloud.on("POST", "/v2/pos/shifts",
        FakeReply::json(jsonOf(R"({"shift": {"id": 8, "shift_no": "S-8"}})"), 201));
    // The service records the mark a while before its answer reaches the terminal.
    rig.cloud.hold("POST", kRequests + "/*/review");
    auto dialog = BackofficeRig::follow(showManualTransferReviewDialog(rig.anchor(), 5102));
    QTRY_VERIFY(rig.isOpen("manual-transfer-review-dialog"));
    auto *state = rig.stateOf<ManualTransferReviewDialogState>("manual-transfer-review-dialog");
    QTRY_COMPARE(state->view(), QStringLiteral("detail"));
    QVERIFY(state->showsShiftBanner());
    QVERIFY(!state->detail()->showsDecisions());
    // Without a shift the request can be read but not decided, so opening the dialog must not mark
    // it.
    QVERIFY(rig.reviewMarks().isEmpty());
    rig.settle();

    QVERIFY(rig.click("manual-transfer-open-shift"));
    QTRY_VERIFY(rig.isOpen("shift-reconciliation-dialog"));
    auto *shiftDialog = rig.stateOf<ShiftReconciliationDialogState>("shift-reconciliation-dialog");
    // Wait until the dialog can be submitted before clicking, as the button would otherwise have
    // nothing to act on.
    QTRY_VERIFY(shiftDialog->canSubmit());
    rig.settle();
    QVERIFY(rig.click("review-shift-reconciliation"));
    QTRY_VERIFY(rig.isOpen("shift-amount-confirmation-dialog"));
    rig.settle();
    QVERIFY(rig.click("confirm-shift-reconciliation"));
    QTRY_VERIFY(!rig.object("shift-reconciliation-dialog"));

    // Back in the review: the request is read again and marked as under review, which shows
    // once the mark's answer is in.
    QTRY_COMPARE(rig.reviewMarks().size(), 1);
    // releaseAll returns how many answers it let go, so this also confirms that the mark was
    // really waiting.
    QCOMPARE(rig.cloud.releaseAll("POST", kRequests + "/*/review"), 1);
    QTRY_COMPARE(state->detail()->request()->status, QStringLiteral("reviewing"));
    QVERIFY(state->detail()->showsDecisions());
    QVERIFY(!state->showsShiftBanner());
    // Opening the shift must lead back to the same review, so its task has to be still running.
    QVERIFY(dialog && !dialog->done());
}

// Supplies main() and runs the class. The moc file is included below because a class with Q_OBJECT
// defined in a source file needs its generated code in the same unit.
QTEST_MAIN(TestManualTransferScreens)
#include "tst_manual_transfer_screens.moc"
