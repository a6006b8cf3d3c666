// Renders the bank-transfer review into PNG files to look at it:
//   bench_manual_transfer_screens [folder] [languages]
// The page wide (1280x800) and narrow (800x600) with a request selected, the page without a
// shift, the review dialog, and a proof zoomed. The service is a loopback fake with the demo
// restaurant's transfer slips.

#include "demo/demo_transfers.h"
#include "features/manual_transfer/application/manual_transfer_controller.h"
#include "features/manual_transfer/presentation/manual_transfer_review_dialog.h"
#include "shifts/backoffice_rig.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin has to be named like this, or the linker may drop it and the
// module is not found at run time.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Shared by the list, detail, review and proof routes set up in main().
const QString kRequests = QStringLiteral("/v2/pos/terminals/manual-transfer-requests");

QJsonObject request(qint64 id, const char *status, const char *display, qint64 amount,
    const char *reference, bool bank, int proofs)
{
    // The age follows from the id: -5102 % 97 is -58, times 60 gives 58 minutes ago. The next ids
    // are 59 to 62 minutes old, so the order stays steady between runs.
    QJsonObject record { { "id", id }, { "status", status }, { "order_no", QStringLiteral("20260512-%1").arg(id) },
        { "display_number", display }, { "amount_minor", amount }, { "currency", "EUR" },
        { "transfer_reference", reference },
        { "submitted_at", QDateTime::currentDateTimeUtc().addSecs(-id % 97 * 60).toString(Qt::ISODate) } };
    // Without bank details these keys are absent altogether, not empty.
    if (bank) {
        record.insert("table_name", "Table 7");
        record.insert("bank_name", "Banco del Puerto");
        record.insert("account_holder", "Harbour Noodles SL");
        record.insert("iban", "ES91 2100 0418 4502 0005 1332");
        record.insert("swift_bic", "CAIXESBBXXX");
    }
    QJsonArray list;
    // Proof ids derive from the request: 5102 with two proofs gets 51020 and 51021.
    for (int i = 0; i < proofs; ++i)
        list.append(QJsonObject { { "id", id * 10 + i } });
    record.insert("proofs", list);
    return record;
}

// The name becomes part of the file name, shiftOpen picks the shift the fake reports, and steps
// bring a fresh rig to the state to be pictured.
struct Scene {
    const char *name;
    bool shiftOpen;
    std::function<void(BackofficeRig &)> steps;
};

} // namespace

// Takes one picture for each scene, language and size: 4 x 3 x 2 = 24 with the default languages.
// Each gets its own rig, so no state carries over. It ends with 1 as soon as a rig is not ready.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Fixes number and date formats, which would otherwise follow the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Has to be set before Qt Quick Controls is first loaded, since the style is chosen then.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/transfer-shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList { "en", "zh-CN", "ar" };

    // One record per status. The scenes open 5102, which has to keep at least one proof because
    // they wait for its picture.
    const QList<QJsonObject> records {
        request(5102, "proof_submitted", "A21", 4250, "HN-A21-7781", true, 2),
        request(5103, "reviewing", "A22", 1890, "HN-A22-1204", false, 1),
        request(5104, "awaiting_transfer", "A23", 2600, "HN-A23-5532", false, 0),
        request(5105, "confirmed", "B04", 7300, "HN-B04-0917", true, 1),
        request(5106, "rejected", "B05", 990, "HN-B05-3310", false, 1),
    };
    // The same picture answers every proof request.
    const QByteArray slip = DemoTransfers::drawSlip(
        0x1E6F5C, { "BANCO DEL PUERTO", "TRANSFER 42.50 EUR", "REF HN-A21-7781" });

    const auto placePage = [](BackofficeRig &rig) {
        rig.place(QStringLiteral("ManualTransferPage { anchors.fill: parent }"));
        rig.settle(300);
    };
    // Waits for the tile before clicking it, then for the proof picture. A wait that runs out is
    // ignored, and the scene is pictured as it stands.
    const auto selectFirst = [&](BackofficeRig &rig) {
        placePage(rig);
        (void)QTest::qWaitFor([&] { return rig.item("manual-transfer-tile-5102"); }, 5000);
        rig.settle(100);
        rig.click("manual-transfer-tile-5102");
        (void)QTest::qWaitFor([&] { return rig.shows("manual-transfer-proof-picture"); }, 5000);
    };
    // The steps capture the helpers above by reference, so the list must not outlive main()'s
    // locals.
    const QList<Scene> scenes {
        { "page-selected", true, selectFirst },
        { "page-no-shift", false, selectFirst },
        { "page-zoom", true,
            [&](BackofficeRig &rig) {
                selectFirst(rig);
                rig.settle(100);
                rig.click("manual-transfer-proof-0");
                (void)QTest::qWaitFor([&] { return rig.isOpen("manual-transfer-proof-zoom"); }, 5000);
            } },
        { "dialog", false,
            [&](BackofficeRig &rig) {
                (void)BackofficeRig::follow(showManualTransferReviewDialog(rig.anchor(), 5102));
                (void)QTest::qWaitFor([&] { return rig.isOpen("manual-transfer-review-dialog"); }, 5000);
                (void)QTest::qWaitFor([&] { return rig.shows("manual-transfer-proof-picture"); }, 5000);
            } },
    };

    const QList<QSize> sizes { QSize(1280, 800), QSize(800, 600) };
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // Arabic reads right to left, so the whole item tree is mirrored; other languages
                // get no extra QML.
                const QString mirroring = lang == "ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\nLayoutMirroring.childrenInherit: true")
                    : QString();
                BackofficeRig rig(size, mirroring);
                if (!rig.isReady())
                    return 1;
                rig.setLanguage(lang);
                QJsonArray items;
                for (const QJsonObject &record : records)
                    items.append(record);
                rig.cloud.on("GET", kRequests, FakeReply::json({ { "items", items }, { "total", 5 } }));
                rig.cloud.on("GET", kRequests + "/*", [&](const RecordedRequest &request) {
                    // Counting from the empty part before the first slash, the id is part 5 of
                    // /v2/pos/terminals/manual-transfer-requests/5102.
                    const qint64 id = request.path.section('/', 5, 5).toLongLong();
                    for (const QJsonObject &record : records) {
                        if (record.value("id").toInteger() == id)
                            return FakeReply::json(record);
                    }
                    return FakeReply::error(404, "NOT_FOUND", "No such request");
                });
                // Marking a review answers with the first record unchanged, so its status stays
                // proof_submitted in the pictures.
                rig.cloud.on("POST", kRequests + "/*/review", FakeReply::json(records.first()));
                rig.cloud.on("GET", kRequests + "/*/proofs/*", FakeReply { 200, slip, "image/png" });
                (void)rig.loadShift(scene.shiftOpen
                        ? jsonOf(R"({"shift": {"id": 7, "shift_no": "S260512-01"}})")
                        : jsonOf(R"({"shift": null})"));
                // The steps start only once the controller has finished loading its list.
                ManualTransferController &transfers = rig.scope().read(manualTransferControllerProvider);
                (void)QTest::qWaitFor([&] { return !transfers.loading(); }, 5000);
                scene.steps(rig);
                rig.settle(600);
                // Gives names such as transfer-page-zoom-ar-800x600.png.
                const QString file = QStringLiteral("%1/transfer-%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                rig.window()->grabWindow().save(file);
                // Warnings are printed for the reader and do not change the exit code.
                for (const QString &warning : PosQmlHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
            }
        }
    }
    return 0;
}
