// Renders the shift dialogs into PNG files to look at them:
//   bench_shift_screens [folder] [languages]
// An opening count with a difference and its reason, the confirmation of it, an open refused for
// a shift opened elsewhere, a close that fails to load, and the Z report after a close; each at
// 1280x800 and 800x600. The service is a loopback fake scripted with a restaurant's figures.

#include "features/shifts/presentation/shift_payment_balance_input_card_state.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "shifts/backoffice_rig.h"

#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

// Draws the shift dialogs and saves one PNG for each combination of scene, language and window
// size. For each of them main builds a new BackofficeRig, scripts the service's answers from the
// JSON constants below, opens the opening or the closing dialog, lets the scene's steps bring it
// to the wanted state and grabs the window. The dialogs are closed again before the rig goes out
// of scope. Nothing here compares the pictures: the exit code tells only whether the rigs came up.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

const char *const kPreview = R"({"items": [
    {"payment_method_id": 1, "payment_method_code": "cash", "display_name": "Cash drawer",
     "currency": "EUR", "system_amount_minor": 8000},
    {"payment_method_id": 2, "payment_method_code": "external_terminal", "currency": "EUR",
     "requires_opening_count": true, "system_amount_minor": 0},
    {"payment_method_id": 3, "payment_method_code": "manual_bank_transfer", "currency": "EUR"},
    {"payment_method_id": 4, "payment_method_code": "stripe_online", "provider": "stripe",
     "currency": "EUR"}]})";

const char *const kMethods = R"({"items": [
    {"id": 1, "method_code": "cash"}, {"id": 2, "method_code": "external_terminal"},
    {"id": 3, "method_code": "manual_bank_transfer"}]})";

const char *const kXReport = R"({"shift": {"shift_no": "S260512-01", "currency": "EUR"},
    "methods": [{"payment_method_id": 1, "payment_method_code": "cash",
     "expected_amount_minor": 45250}, {"payment_method_id": 2,
     "payment_method_code": "external_terminal", "expected_amount_minor": 61890}]})";

// A fixed answer, not worked out from what the dialog sends. Its counted 45000 and difference of
// -250 have to be kept in step with the 450 typed in close-z-report and the 45250 expected in
// kXReport: 45000 - 45250 = -250, or 2.50 short.
const char *const kCloseAnswer = R"({"shift": {"shift_no": "S260512-01", "currency": "EUR",
    "opening_cash_minor": 8000, "expected_cash_minor": 45250, "counted_cash_minor": 45000},
    "payment_summaries": [
    {"payment_method_code_snapshot": "cash", "transaction_count": 14,
     "opening_counted_amount_minor": 8000, "expected_amount_minor": 45250,
     "counted_amount_minor": 45000, "difference_minor": -250},
    {"payment_method_code_snapshot": "external_terminal", "transaction_count": 21,
     "opening_counted_amount_minor": 0, "expected_amount_minor": 61890,
     "counted_amount_minor": 61890, "difference_minor": 0},
    {"payment_method_code_snapshot": "manual_bank_transfer", "transaction_count": 2,
     "opening_counted_amount_minor": 0, "expected_amount_minor": 9600,
     "counted_amount_minor": 9600, "difference_minor": 0}]})";

ShiftReconciliationDialogState *dialogState(BackofficeRig &rig)
{
    // Null while the dialog is not there, which is why the waits test the pointer before asking it
    // anything.
    return rig.stateOf<ShiftReconciliationDialogState>("shift-reconciliation-dialog");
}

struct Scene {
    // Part of the file name. main also compares it with "close-load-failed" to choose the scene
    // whose payment methods fail, so renaming that scene means changing the comparison too.
    const char *name;
    // True starts without a shift and shows the opening dialog; false starts with shift 7 open and
    // shows the closing one.
    bool opening;
    std::function<void(BackofficeRig &)> steps;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Keeps files under Qt's test locations, apart from the real user's settings.
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Qt Quick Controls picks its style when the controls are first loaded, so this has to be set
    // before the first rig exists.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shift-shots");
    QDir().mkpath(out);
    // Without arguments the run makes 5 scenes x 3 languages x 2 sizes, 30 files.
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList { "en", "zh-CN", "ar" };

    const auto countWithReason = [](BackofficeRig &rig) {
        (void)QTest::qWaitFor([&] { return dialogState(rig) && dialogState(rig)->showsCards(); }, 5000);
        // The first card is taken as the cash one, in line with the first item of kPreview, so
        // that order matters here.
        ShiftPaymentBalanceInputCardState *cash = dialogState(rig)->balanceCards().first();
        cash->countedField()->setText(QStringLiteral("100.00"));
        cash->noteField()->setText(QStringLiteral("Float topped up from the safe"));
        rig.settle(100);
    };
    const QList<Scene> scenes {
        { "open-difference", true, countWithReason },
        { "open-confirmation", true,
            [&](BackofficeRig &rig) {
                countWithReason(rig);
                rig.click("review-shift-reconciliation");
                (void)QTest::qWaitFor(
                    [&] { return rig.isOpen("shift-amount-confirmation-dialog"); }, 5000);
            } },
        // Opened at another terminal meanwhile: the open is refused, and the dialog gives way
        // to the service's reason.
        { "open-already-open", true,
            [](BackofficeRig &rig) {
                (void)QTest::qWaitFor([&] { return dialogState(rig) && dialogState(rig)->showsCards(); }, 5000);
                // Replaced only now, after the dialog has opened on an answer without a shift.
                // From here on a read of the current shift finds number 7, which agrees with the
                // 409 scripted below.
                rig.cloud.on("GET", "/v2/pos/shifts/current",
                    FakeReply::json(jsonOf(R"({"shift": {"id": 7, "shift_no": "S260512-01"}})")));
                rig.cloud.on("POST", "/v2/pos/shifts",
                    FakeReply::error(409, "SHIFT_ALREADY_OPEN", "A shift is already open."));
                (void)rig.reviewAndConfirm();
                (void)QTest::qWaitFor([&] { return !rig.object("shift-reconciliation-dialog"); }, 5000);
            } },
        { "close-load-failed", false,
            [](BackofficeRig &rig) {
                (void)QTest::qWaitFor([&] { return dialogState(rig) && dialogState(rig)->showsLoadError(); }, 5000);
            } },
        { "close-z-report", false,
            [](BackofficeRig &rig) {
                (void)QTest::qWaitFor([&] { return dialogState(rig) && dialogState(rig)->showsCards(); }, 5000);
                ShiftPaymentBalanceInputCardState *cash = dialogState(rig)->balanceCards().first();
                cash->countedField()->setText(QStringLiteral("450"));
                cash->noteField()->setText(QStringLiteral("Coins short"));
                (void)rig.reviewAndConfirm();
                (void)QTest::qWaitFor([&] { return dialogState(rig)->showsZReport(); }, 5000);
                (void)QTest::qWaitFor(
                    [&] { return !rig.object("shift-amount-confirmation-dialog"); }, 5000);
            } },
    };

    const QList<QSize> sizes { QSize(1280, 800), QSize(800, 600) };
    for (const Scene &scene : scenes) {
        for (const QString &lang : langs) {
            for (const QSize &size : sizes) {
                // Arabic reads from right to left. childrenInherit passes the mirroring on to
                // nested items, which would otherwise keep their left-to-right layout.
                const QString mirroring = lang == "ar"
                    ? QStringLiteral("LayoutMirroring.enabled: true\nLayoutMirroring.childrenInherit: true")
                    : QString();
                BackofficeRig rig(size, mirroring);
                if (!rig.isReady())
                    return 1;
                rig.setLanguage(lang);
                const bool failing = QLatin1String(scene.name) == QLatin1String("close-load-failed");
                // The answers are scripted before the shift is loaded and the dialog shown, so
                // that they are in place when the requests come. Both the opening and the closing
                // ones are set, whichever the scene uses.
                rig.cloud.on("GET", "/v2/pos/shifts/opening-preview", FakeReply::json(jsonOf(kPreview)));
                rig.cloud.on("GET", "/v2/pos/payment-methods",
                    failing ? FakeReply::error(503, "UNAVAILABLE", "Payment methods are being updated")
                            : FakeReply::json(jsonOf(kMethods)));
                rig.cloud.on("GET", "/v2/pos/shifts/current/x-report", FakeReply::json(jsonOf(kXReport)));
                rig.cloud.on("POST", "/v2/pos/shifts/*/close", FakeReply::json(jsonOf(kCloseAnswer)));
                (void)rig.loadShift(scene.opening
                        ? jsonOf(R"({"shift": null})")
                        : jsonOf(R"({"shift": {"id": 7, "shift_no": "S260512-01"}})"));
                // Kept so that the end of the dialog can be awaited before this rig is destroyed.
                auto pending = BackofficeRig::follow(scene.opening
                        ? showOpenShiftDialog(rig.anchor())
                        : showCloseShiftDialog(rig.anchor()));
                (void)QTest::qWaitFor([&] { return rig.isOpen("shift-reconciliation-dialog"); }, 5000);
                scene.steps(rig);
                // Longer than the pause inside the steps, to give transitions time to end before
                // the picture is taken.
                rig.settle(600);
                // For example shift-open-difference-en-1280x800.png in the output folder.
                const QString file = QStringLiteral("%1/shift-%2-%3-%4x%5.png")
                                         .arg(out, scene.name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                rig.window()->grabWindow().save(file);
                // QML warnings are printed beside the run and do not stop it.
                for (const QString &warning : PosQmlHarness::warnings())
                    qInfo().noquote() << "warning:" << warning;
                // The confirmation lies over the reconciliation dialog, so it is cancelled first
                // and awaited until it is gone; then the click on the close button can reach the
                // dialog below.
                if (rig.object("shift-amount-confirmation-dialog"))
                    rig.click("shift-confirmation-cancel");
                (void)QTest::qWaitFor([&] { return !rig.object("shift-amount-confirmation-dialog"); }, 2000);
                rig.click("pos-dialog-close");
                (void)QTest::qWaitFor([&] { return pending->done(); }, 2000);
            }
        }
    }
    return 0;
}
