// Renders the manager approval dialog and the item adjustment form into PNG files, to look at
// them: bench_cashier_approval_screens [folder] [languages]. The approval request is created at a
// scripted cloud on 127.0.0.1.

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/data/manager_approval_service.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/cashier/presentation/order_item_adjustment_dialog_state.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// A task without a value, as one the harness can wait for.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    // The task is taken by value, so this coroutine's frame owns it while suspended. The true that
    // follows only gives the caller a result to hold.
    co_await std::move(task);
    co_return true;
}

// Saves the window as it looks after a pause and one more frame. The dialog to be shown must
// already be open.
void shoot(PosQmlHarness &harness, const QString &file)
{
    QTest::qWait(300);
    // The spy is connected before the update is requested, so the swap cannot slip by unnoticed.
    // The wait is bounded at 500 ms, and the grab follows even if no frame was reported.
    QSignalSpy frame(harness.window(), &QQuickWindow::frameSwapped);
    harness.window()->requestUpdate();
    (void)frame.wait(500);
    harness.window()->grabWindow().save(file);
    qInfo().noquote() << file;
}

// Finds the state object behind an open dialog through its "session" property. Call it only while
// the dialog exists, as the object found is used unchecked; a session of another type gives null.
template<typename State>
State *sessionOf(PosQmlHarness &harness, const char *dialog)
{
    return qobject_cast<State *>(
        harness.object(dialog)->property("session").value<QObject *>());
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // The style has to be chosen before the first Qt Quick control is loaded, and so before any
    // harness is built.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    // A fixed zone keeps local times in the pictures from depending on the machine.
    qputenv("TZ", "UTC");
    const QString out
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/approval-shots");
    QDir().mkpath(out);
    // Each language gives two window sizes with four pictures each, so the three default languages
    // make 24 files.
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList { "en", "zh-CN", "ar" };

    FakeCloud cloud;
    if (!cloud.listen())
        return 1;
    // The dialog's request id comes from this answer; the wait for an id above 0 further down
    // depends on it.
    cloud.on("POST", QStringLiteral("/v2/pos/approval-tokens"),
        FakeReply::json(
            { { "approval", QJsonObject { { "id", 601 }, { "approval_no", "AP-601" } } } }, 201));
    // The service is built after the cloud listens, since it needs the cloud's address. All
    // harnesses share this one instance through the shared pointer.
    const std::shared_ptr<ManagerApprovalService> service = std::make_shared<ManagerApprovalService>(
        PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token"));

    for (const QString &lang : langs) {
        for (const QSize &size : { QSize(1280, 800), QSize(800, 600) }) {
            // Only Arabic is laid out right to left, and childrenInherit carries the mirroring
            // down to nested items.
            const QString mirroring = lang == u"ar"
                ? QStringLiteral("LayoutMirroring.enabled: true\n"
                                 "LayoutMirroring.childrenInherit: true")
                : QString();
            // English at 1280 by 800 gives "en-1280x800.png", which each picture's own name is put
            // in front of.
            const QString suffix
                = QStringLiteral("%1-%2x%3.png").arg(lang).arg(size.width()).arg(size.height());
            // A new harness for each language and size keeps dialogs and state of one round out of
            // the next.
            PosQmlHarness harness(size, mirroring);
            await(harness.scope().read(cashierControllerProvider).setLanguage(lang));
            // The override has to be in place before the approval is requested, or the request
            // would not reach the scripted cloud.
            harness.scope().override(managerApprovalServiceProvider, [service](Scope &) {
                return std::make_unique<std::shared_ptr<ManagerApprovalService>>(service);
            });

            // The approval of a discount beyond the policy, with a PIN half typed.
            CashierBenefitApprovalRequest discount;
            discount.operation = CashierBenefitOperation::orderDiscount;
            discount.approvalType = QStringLiteral("discount_override");
            discount.targetType = QStringLiteral("order");
            discount.targetId = 9001;
            discount.amountMinor = 2500;
            discount.currency = QStringLiteral("EUR");
            discount.reason = QStringLiteral("Regular guest");
            CashierDiscountPolicy policy;
            policy.currency = QStringLiteral("EUR");
            policy.maxDiscountAmountMinor = 1000;
            policy.canDiscount = true;
            // The discount asked for is 2500 minor units, 25.00 EUR, against a limit of 1000,
            // 10.00 EUR, so it exceeds the policy's amount.
            discount.limitExceeded
                = CashierDiscountLimitExceeded { QStringLiteral("discount_amount"), policy, 2500 };
            // The task ends only with its dialog, so it is started and left running; awaiting it
            // here would block the steps that work the dialog.
            auto approval = startTask(requestCashierBenefitApproval(harness.anchor(), discount, lang));
            (void)QTest::qWaitFor([&] { return harness.isOpen("manager-approval-dialog"); });
            auto *state = sessionOf<ManagerApprovalDialogState>(harness, "manager-approval-dialog");
            (void)QTest::qWaitFor([&] { return state->requestId() > 0; });
            state->acceptStaffNumber(QStringLiteral("M200"));
            for (const char *digit : { "1", "3", "5" })
                state->pressKey(QString::fromLatin1(digit));
            state->confirm(); // too few digits: the error shows
            // The two-argument form of arg fills both places in one pass, so a percent sign in the
            // folder name is not taken for a placeholder.
            shoot(harness, QStringLiteral("%1/approval-%2").arg(out, suffix));
            // Dismissing lets the pending task finish, which is awaited before the next dialog
            // opens.
            state->dismiss();
            (void)QTest::qWaitFor([&] { return approval->done(); });

            // Reducing a line of four, the sold-out mark on for the business day.
            OrderItemAdjustmentDialogInput input;
            input.line.id = QStringLiteral("submitted-70011");
            input.line.name = lang == u"zh-CN" ? QStringLiteral("番茄牛肉面")
                : lang == u"ar"               ? QStringLiteral("نودلز اللحم بالطماطم")
                                              : QStringLiteral("Tomato beef noodles");
            // The figures agree with each other: 4 at 1280 minor units make the server total of
            // 5120.
            input.line.quantity = 4;
            input.line.unitPriceMinor = 1280;
            input.line.serverTotalMinor = 5120;
            input.line.submitted = true;
            input.currency = QStringLiteral("EUR");
            input.langCode = lang;
            input.action = OrderItemAdjustmentAction::reduceQuantity;
            // The business day is described by the input, Madrid time with a cutover at 04:00, and
            // not by the UTC zone set for the process.
            input.timezone = QStringLiteral("Europe/Madrid");
            input.businessDayCutoverTime = QStringLiteral("04:00:00");
            input.effectiveDateFormat = QStringLiteral("dd_mm_yyyy");
            input.effectiveTimeFormat = QStringLiteral("hour_24");
            auto form = startTask(showOrderItemAdjustmentDialog(harness.anchor(), input));
            (void)QTest::qWaitFor([&] { return harness.isOpen("order-item-adjustment-dialog"); });
            shoot(harness, QStringLiteral("%1/reduce-%2").arg(out, suffix));
            auto *adjust = sessionOf<OrderItemAdjustmentDialogState>(
                harness, "order-item-adjustment-dialog");
            // With none of the four left the reduction becomes a void of the whole line, hence the
            // name of the next picture.
            adjust->setRemainingQuantity(0);
            adjust->selectReason(4);
            adjust->confirm(); // "Other" without a note: the note error shows
            shoot(harness, QStringLiteral("%1/void-%2").arg(out, suffix));
            adjust->dismiss();
            (void)QTest::qWaitFor([&] { return form->done(); });

            auto blocked = startTask(finished(showOrderItemAdjustmentBlockedDialog(harness.anchor(), lang)));
            (void)QTest::qWaitFor([&] { return harness.isOpen("order-item-adjustment-blocked"); });
            shoot(harness, QStringLiteral("%1/blocked-%2").arg(out, suffix));
            // The dialog is looked up first because sessionOf needs an existing one; if it is not
            // there, the dismissal is skipped.
            if (harness.object("order-item-adjustment-blocked"))
                sessionOf<PosDialogSession>(harness, "order-item-adjustment-blocked")->dismiss();
            (void)QTest::qWaitFor([&] { return blocked->done(); });
        }
    }
    return 0;
}
