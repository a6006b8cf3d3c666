// Renders the member dialog's three views into PNG files, to look at them:
// bench_member_lookup_screens [folder] [languages]. The members come from a scripted cloud on
// 127.0.0.1.

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/data/cashier_member_lookup_service.h"
#include "features/cashier/presentation/member_lookup_dialog.h"
#include "features/cashier/presentation/member_lookup_dialog_state.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtQml/QQmlExtensionPlugin>

// Takes three shots for each language and window size: the search results, the coupons of the
// chosen member and the read-only view of a paid order. One scripted cloud and one lookup service
// serve the whole run, while every round gets its own harness, into whose scope the service is put
// before a dialog opens. The first two shots come from one dialog, opened through the cashier
// controller and led on by awaited calls on its state. That dialog has to be finished before the
// third opens, since both are found under the same object name.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Counted from now, so that the coupon has not expired, however late the bench is run.
QString inDays(int days)
{
    return QDateTime::currentDateTimeUtc().addDays(days).toString(Qt::ISODate);
}

// The views must already be in the wanted state, as this only lets them settle and saves them. The
// first wait keeps the event loop running for open animations and bindings; the wait for the frame
// is bounded, so a platform that swaps none still gives a file.
void shoot(PosQmlHarness &harness, const QString &file)
{
    QTest::qWait(300);
    QSignalSpy frame(harness.window(), &QQuickWindow::frameSwapped);
    harness.window()->requestUpdate();
    (void)frame.wait(500);
    harness.window()->grabWindow().save(file);
    qInfo().noquote() << file;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    // Makes UTC the local zone, so a date shown in local time does not depend on the machine.
    qputenv("TZ", "UTC");
    const QString out
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/member-shots");
    QDir().mkpath(out);
    const QStringList langs = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',')
                                       : QStringList { "en", "zh-CN", "ar" };

    FakeCloud cloud;
    if (!cloud.listen())
        return 1;
    const QJsonObject lina { { "id", 5101 }, { "membership_no", "M202600012345" },
        { "display_name", "Lina Chen" }, { "email", "lina.chen@example.com" },
        { "phone", "+1 (555) 123-4567" }, { "tier_code", "GOLD" }, { "points_balance", 1280 } };
    // Has no name, email, phone or tier, so the list also shows a row with little more than a
    // number.
    const QJsonObject anonymous { { "id", 5102 }, { "membership_no", "M202600077777" },
        { "points_balance", 0 } };
    // The answer does not depend on the search text: any search finds these two, in this order.
    cloud.on("GET", QStringLiteral("/v2/pos/restaurants/*/memberships/search"),
        FakeReply::json({ { "items", QJsonArray { lina, anonymous } } }));
    // A copy: adding the coupons leaves the object in the search answer without them.
    QJsonObject membership = lina;
    // The two coupons fill different fields: the first has a coupon_code, a promotion_name and an
    // expiry, the second a coupon_no, a default_name and a promotion_code but no expiry. Together
    // they show both forms in one shot.
    membership.insert("coupons",
        QJsonArray { QJsonObject { { "id", 8801 }, { "coupon_code", "FIVE-OFF-2026" },
                         { "promotion_name", "€5.00 off from €20.00" }, { "status", "issued" },
                         { "eligible", true }, { "expires_at", inDays(30) } },
            QJsonObject { { "id", 8807 }, { "coupon_no", "C-0042" },
                { "default_name", "Free jasmine tea" }, { "promotion_code", "TEA" },
                { "status", "claimed" }, { "eligible", true } } });
    // Matches every membership id, so whichever member is chosen, the answer is this one.
    cloud.on("GET", QStringLiteral("/v2/pos/memberships/*"), FakeReply::json(membership));
    const auto service = std::make_shared<CashierMemberLookupService>(
        PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token"), 101, true,
        [] {});

    for (const QString &lang : langs) {
        for (const QSize &size : { QSize(1280, 800), QSize(800, 600) }) {
            const QString mirroring = lang == u"ar"
                ? QStringLiteral("LayoutMirroring.enabled: true\n"
                                 "LayoutMirroring.childrenInherit: true")
                : QString();
            // Ends each file name: with "search-" before it, the result is for example
            // search-en-1280x800.png.
            const QString suffix
                = QStringLiteral("%1-%2x%3.png").arg(lang).arg(size.width()).arg(size.height());
            PosQmlHarness harness(size, mirroring);
            CashierController &cashier = harness.scope().read(cashierControllerProvider);
            // Awaited before the dialog opens, so that it starts in the language of this round.
            await(cashier.setLanguage(lang));
            // The provider holds a shared pointer, so each scope gets its own pointer to the one
            // service. The override has to come before the dialog is opened.
            harness.scope().override(cashierMemberLookupServiceProvider, [service](Scope &) {
                return std::make_unique<std::shared_ptr<CashierMemberLookupService>>(service);
            });

            // The search with results, then the coupon step.
            auto search = startTask([](QPointer<QQuickItem> at, QPointer<CashierController> c)
                                        -> QCoro::Task<bool> {
                QCoro::Task<> dialog = showPOSMemberLookupDialog(at, c, c->state());
                co_await std::move(dialog);
                co_return true;
            }(harness.anchor(), &cashier));
            (void)QTest::qWaitFor([&] { return harness.isOpen("member-lookup-dialog"); });
            auto *state = qobject_cast<MemberLookupDialogState *>(
                harness.object("member-lookup-dialog")->property("session").value<QObject *>());
            // runSearch() is awaited after the text is set, so the answer is in before the shot is
            // taken.
            state->searchField()->setText(QStringLiteral("M2026"));
            await(state->runSearch());
            shoot(harness, QStringLiteral("%1/search-%2").arg(out, suffix));
            // Index 0 is the first member of the scripted answer, the one with a name and a tier.
            // The same dialog then moves on to the coupons.
            await(state->runSelectMember(0));
            shoot(harness, QStringLiteral("%1/coupons-%2").arg(out, suffix));
            // Ends the coroutine started above; waiting for it makes sure this dialog is gone
            // before the next one is looked up by name.
            state->dismiss();
            (void)QTest::qWaitFor([&] { return search->done(); });

            // A paid order: who its member is, nothing to change.
            CashierState locked = cashier.state().copyWith({ .appendOrderId = 7001,
                .loadedOrderPaymentStatus = QStringLiteral("paid"),
                .memberId = 5101,
                .memberNo = QStringLiteral("M202600012345"),
                .memberName = QStringLiteral("Lina Chen"),
                .memberTierCode = QStringLiteral("GOLD"),
                .memberPointsBalance = 1280 });
            // The locked state is a changed copy handed to the dialog directly; the cashier
            // controller itself keeps its unpaid ticket.
            MemberLookupDialogInput input;
            input.state = locked;
            const QUrl url = PosDialogHost::dialogUrl(
                QStringLiteral("features/cashier/presentation/MemberLookupDialog.qml"));
            // Opened through the dialog host with a state made here, because the call used above
            // takes its state from the controller. The host takes over ownership of that state.
            auto readOnly = startTask(PosDialogHost::open(harness.anchor(), url,
                std::make_unique<MemberLookupDialogState>(service, input)));
            (void)QTest::qWaitFor([&] { return harness.isOpen("member-lookup-dialog"); });
            shoot(harness, QStringLiteral("%1/read-only-%2").arg(out, suffix));
            // The base class is enough here, since the session is only dismissed. The wait that
            // follows keeps the harness alive until the task is done.
            qobject_cast<PosDialogSession *>(
                harness.object("member-lookup-dialog")->property("session").value<QObject *>())
                ->dismiss();
            (void)QTest::qWaitFor([&] { return readOnly->done(); });
        }
    }
    return 0;
}
