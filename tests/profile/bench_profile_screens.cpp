// Renders the staff profile page, the cash in/out dialog and the X report into PNG files to look
// at them:
//   bench_profile_screens [folder] [languages]
// Each at 1280x800 and 800x600. The service is a loopback fake scripted with a manager's profile
// and an open shift.

#include "features/shifts/presentation/cash_management_dialog.h"
#include "features/shifts/presentation/x_report_dialog.h"
#include "shifts/backoffice_rig.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

// Q_IMPORT_QML_PLUGIN pulls a statically linked QML module into the program. Without it the linker
// may drop the module, and QML that names ProfilePage would not resolve.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Fed to the rig's shift loading, apart from the profile answer. It repeats id 7, S260512-01 and
// 45250, so the dialogs and the page show one shift.
const char *const kShift = R"({"shift": {"id": 7, "shift_no": "S260512-01",
    "expected_cash_minor": 45250}})";

// The figures add up, so the picture can be checked by eye: for cash, 8000 opening + 37250 net =
// 45250 expected. The card row has no opening amount, so its net equals its expected 61890.
const char *const kXReport = R"({"shift": {"shift_no": "S260512-01", "currency": "EUR",
    "opening_cash_minor": 8000, "expected_cash_minor": 45250},
    "methods": [{"payment_method_code": "cash", "payment_method_display_name": "Cash drawer",
     "transaction_count": 14, "refund_count": 1, "opening_counted_amount_minor": 8000,
     "net_amount_minor": 37250, "expected_amount_minor": 45250},
     {"payment_method_code": "external_terminal", "payment_method_display_name": "Card terminal",
     "transaction_count": 21, "net_amount_minor": 61890, "expected_amount_minor": 61890}]})";

// Embeds the X report in the profile answer, so the page and the X report dialog draw the same
// methods. Only the cash row gets its own currency here; the card row keeps none.
QJsonObject profileAnswer()
{
    QJsonObject answer = jsonOf(R"({
        "staff": {"display_name": "Lena Ortiz", "staff_no": "2002", "job_title": "Floor manager",
            "roles": [{"name": "Shift manager"}, {"name": "Cashier"}],
            "permissions": ["cashier.shift.read", "cashier.shift.open", "cashier.shift.close",
                "cash_drawer.update"],
            "session_expires_at": "2026-05-12T22:00:00Z"},
        "terminal": {"name": "Front till", "restaurant_name": "Harbour Noodles",
            "currency": "EUR"},
        "shift": {"id": 7, "shift_no": "S260512-01", "opened_at": "2026-05-12T08:02:11Z",
            "opening_cash_minor": 8000, "expected_cash_minor": 45250, "currency": "EUR"},
        "device_status": {"printer_configured": true}})");
    QJsonObject report = jsonOf(kXReport);
    // Qt's JSON values are copies, so a changed row has to be put back at each level: row into
    // array, array into report, report into answer.
    QJsonArray methods = report.value("methods").toArray();
    QJsonObject cash = methods.at(0).toObject();
    cash.insert("currency", "EUR");
    methods.replace(0, cash);
    report.insert("methods", methods);
    answer.insert("x_report", report);
    return answer;
}

// One picture's subject: the name becomes part of the file name, and show brings a fresh rig to
// the state to be photographed.
struct Scene {
    const char *name;
    std::function<void(BackofficeRig &)> show;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The style is read when Qt Quick Controls first loads, so it has to be set before the first
    // rig is built.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/profile-shots");
    QDir().mkpath(out);
    // The pieces are not trimmed and "ar" is matched exactly below, so write en,ar without spaces.
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList { "en", "zh-CN", "ar" };

    const auto openCash = [](BackofficeRig &rig) {
        (void)BackofficeRig::follow(showCashManagementDialog(rig.anchor()));
        (void)QTest::qWaitFor([&] { return rig.isOpen("cash-management-dialog"); }, 5000);
        return rig.stateOf<CashManagementDialogState>("cash-management-dialog");
    };
    const QList<Scene> scenes {
        { "profile-page",
            [](BackofficeRig &rig) {
                QQuickItem *view = rig.place(QStringLiteral("ProfilePage { }"));
                (void)QTest::qWaitFor(
                    [&] { return view && !rig.object("profile-page")->property("title").toString().isEmpty()
                              && rig.shows("profile-updated"); },
                    5000);
            } },
        { "cash-refused",
            [&](BackofficeRig &rig) {
                // The POST still has the 409 reply scripted in the loop, so submitting ends with
                // an error text in the dialog.
                CashManagementDialogState *cash = openCash(rig);
                cash->setCashIn(false);
                cash->amountField()->setText(QStringLiteral("120.00"));
                cash->reasonField()->setText(QStringLiteral("Cash drop to the safe"));
                cash->submit();
                (void)QTest::qWaitFor([&] { return !cash->errorText().isEmpty(); }, 5000);
            } },
        { "cash-recorded",
            [&](BackofficeRig &rig) {
                CashManagementDialogState *cash = openCash(rig);
                cash->amountField()->setText(QStringLiteral("50"));
                // Replaces the loop's 409 with a 201, and has to come before submit() sends the
                // request.
                rig.cloud.on("POST", "/v2/pos/cash-drawer-events", FakeReply::json({}, 201));
                cash->submit();
                (void)QTest::qWaitFor([&] { return cash->recorded(); }, 5000);
            } },
        { "x-report",
            [](BackofficeRig &rig) {
                (void)BackofficeRig::follow(showXReportDialog(rig.anchor()));
                (void)QTest::qWaitFor([&] {
                    // The state is null until the dialog exists, so it is tested before loading()
                    // is asked.
                    auto *state = rig.stateOf<XReportDialogState>("x-report-dialog");
                    return state && !state->loading();
                }, 5000);
            } },
    };

    const QList<QSize> sizes { QSize(1280, 800), QSize(800, 600) };
    // By default 4 scenes, 3 languages and 2 sizes give 24 pictures. Each gets its own rig, so no
    // open dialog or scripted reply carries over to the next.
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                const QString mirroring = lang == "ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\nLayoutMirroring.childrenInherit: true")
                    : QString();
                BackofficeRig rig(size, mirroring);
                if (!rig.isReady())
                    return 1;
                rig.setLanguage(lang);
                // The replies are scripted before show runs, because the page and dialogs send
                // their requests as they open.
                rig.cloud.on("GET", "/v2/pos/profile", FakeReply::json(profileAnswer()));
                rig.cloud.on("GET", "/v2/pos/shifts/current/x-report", FakeReply::json(jsonOf(kXReport)));
                rig.cloud.on("POST", "/v2/pos/cash-drawer-events",
                    FakeReply::error(409, "SHIFT_CLOSING", "The shift is being closed on another terminal"));
                (void)rig.loadShift(jsonOf(kShift));
                scene.show(rig);
                // A wait in a scene that times out is ignored, so a picture is still taken and
                // shows how far the screen got.
                rig.settle(600);
                // Gives names such as profile-page-ar-800x600.png; a second run into the same
                // folder overwrites them.
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                rig.window()->grabWindow().save(file);
                for (const QString &warning : PosQmlHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
            }
        }
    }
    return 0;
}
