// The member lookup: masks and labels of members and coupons, which coupons can be used now, the
// lookup service's guard and failures, the dialog's search and coupon step against the demo
// restaurant, and applying its answer to the ticket.
#include "cashier/cashier_demo_device.h"
#include "demo/demo_benefits.h"
#include "demo/demo_cashier.h"
#include "demo/demo_members.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/data/cashier_member_lookup_service.h"
#include "features/cashier/data/manager_approval_service.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/cashier/presentation/cashier_member_identity.h"
#include "features/cashier/presentation/member_lookup_dialog.h"
#include "features/cashier/presentation/member_lookup_dialog_state.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"

#include <QtQml/QQmlExtensionPlugin>

// Checks the lookup from the inside out: masks, labels and coupon rules against literal values,
// then the service against a scripted cloud, then the dialog's state without a window, and last
// the QML dialog clicked through until the cashier's ticket changes. MemberRig gives the
// demo-backed cases a signed-in cashier and a service. The two cases with a window hand that same
// service to the harness, whose scope is separate, so window and ticket work against one demo
// cloud. In a window the dialog's task is started first and polled while the test clicks; other
// work is awaited directly. A search has to come before a selection, because members and coupons
// are chosen by their index in the lists last loaded.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The star takes the place of the restaurant id, so one pattern serves the scripted restaurant 101
// and the demo's own, both for setting replies and for counting requests.
const QString searchRoute = QStringLiteral("/v2/pos/restaurants/*/memberships/search");
const QString membershipRoute = QStringLiteral("/v2/pos/memberships/*");
// A fixed "now" handed to the coupon rule, so that the literal dates in its table give the same
// outcome on whatever day the tests run.
const QDateTime pinnedNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Gives a task without a value the value true, so that startTask can hold it and a test can poll
// done(). The task is taken by value and lives in the coroutine's frame; a reference to the
// caller's temporary would dangle once that statement is over.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// A dialog over the demo's members for a draft ticket, signed in as the demo cashier.
struct MemberRig {
    // Declared before the demo, which is built on this device's cloud. Members are destroyed in
    // reverse order, so the demo goes before the cloud it answers through.
    SessionDevice device;
    DemoRestaurant demo { device.cloud, 9 };
    QTemporaryDir cacheDir;
    // Points at the controller that signInAtDemo returns by reference; the rig does not own it.
    CashierController *cashier = nullptr;

    MemberRig()
    {
        // The cache is directed to this rig's own directory before signing in, so what the sign-in
        // stores cannot reach another test.
        keepCatalogCacheIn(device, cacheDir.path());
        cashier = &signInAtDemo(device);
        // The expected texts below are built with posT("en"), so the cashier has to speak English
        // too.
        await(cashier->setLanguage("en"));
    }
    // Read from the device's scope, so the service comes with the client and rights of the cashier
    // who has just signed in.
    std::shared_ptr<CashierMemberLookupService> service()
    {
        return device.scope->read(cashierMemberLookupServiceProvider);
    }
    // Builds the dialog's state without a window. The input takes the ticket as it stands at this
    // call, and a null service is accepted: searchAndCouponStep uses that to reach the
    // "unavailable" message.
    std::unique_ptr<MemberLookupDialogState> dialog(
        std::shared_ptr<CashierMemberLookupService> lookup)
    {
        MemberLookupDialogInput input;
        input.state = cashier->state();
        input.timezone = QStringLiteral("UTC");
        return std::make_unique<MemberLookupDialogState>(std::move(lookup), input);
    }
};

} // namespace

// Qt Test runs initTestCase once, then the slots in the order declared. A slot ending in _data
// fills the table for the slot of the same name, which then runs once for each row.
class TestCashierMembers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void phoneMask_data();
    void phoneMask();
    void emailMask_data();
    void emailMask();
    void memberLabels();
    void couponLabels();
    void couponUsable_data();
    void couponUsable();

    void serviceGuardAndFailures();

    void searchAndCouponStep();
    void selectWithoutRedeemRight();
    void applyToDraftAndClear();
    void readOnlyCard();
    void replaceLoadedOrderMemberWithApproval();

private:
    // Both directories are members because the environment points into them for the whole run;
    // they are removed with the test object.
    QTemporaryDir m_home;
    QTemporaryDir m_settingsDir;
};

void TestCashierMembers::initTestCase()
{
    // The environment belongs to the process, so it is set before the first test. With TZ at UTC,
    // local times do not depend on the machine.
    qputenv("TZ", "UTC");
    // Checked before use: a directory that could not be made would leave HOME pointing at no
    // usable place.
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    prepareSessionTests(m_settingsDir);
}

void TestCashierMembers::phoneMask_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("masked");
    // The digits are 15551234567 and the last four, 4567, stay readable. Country code, brackets
    // and dashes leave no trace in the mask.
    QTest::newRow("formatted") << "+1 (555) 123-4567" << "••• ••• 4567";
    // With fewer than four digits what there is gets shown, behind the same dots as a full number.
    QTest::newRow("two digits") << " 42 " << "••• ••• 42";
    // Without a digit the mask is empty, not a row of dots, so a label can pass over the phone
    // altogether.
    QTest::newRow("no digits") << "call me" << "";
    QTest::newRow("blank") << "   " << "";
}

void TestCashierMembers::phoneMask()
{
    QFETCH(QString, phone);
    QFETCH(QString, masked);
    QCOMPARE(maskCashierMemberPhone(phone), masked);
}

void TestCashierMembers::emailMask_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("masked");
    // Blanks around the address go first; then two characters of the local part stay, and the
    // domain stays whole.
    QTest::newRow("plain") << " lina.chen@example.com " << "li***@example.com";
    QTest::newRow("one-character local part") << "a@x.io" << "a***@x.io";
    // An at sign needs something on both sides of it. This row lacks the local part and the next
    // one the domain, and both give an empty mask.
    QTest::newRow("starts with the at sign") << "@x" << "";
    QTest::newRow("ends with the at sign") << "x@" << "";
    QTest::newRow("no at sign") << "lina" << "";
    QTest::newRow("two at signs, the last counts") << "ab@cd@x.io" << "ab***@x.io";
    // Each of these emoji takes two UTF-16 units, so cutting after two QChars would keep just the
    // first. The mask counts whole characters and keeps both.
    QTest::newRow("characters beyond the basic plane") << "😀😁x@x.io" << "😀😁***@x.io";
}

void TestCashierMembers::emailMask()
{
    QFETCH(QString, email);
    QFETCH(QString, masked);
    QCOMPARE(maskCashierMemberEmail(email), masked);
}

void TestCashierMembers::memberLabels()
{
    // Without name, phone and e-mail: the shortened number, and still the number line.
    const auto anonymous = CashierMemberIdentityDisplay::fromMap(
        { { "membership_no", " M202600077777 " } });
    // Trimmed, the number has 13 characters, and its last eight stay behind the ellipsis.
    QCOMPARE(anonymous.primaryLabel(), QStringLiteral("…00077777"));
    QCOMPARE(anonymous.secondaryIdentityLines("en"),
        QStringList { posT("en", "member.number_label") + " …00077777" });

    // A phone as the label is not repeated under it; the e-mail is.
    const auto byPhone = CashierMemberIdentityDisplay::fromMap({ { "membership_no", 8812 },
        { "phone", "+1 (555) 123-4567" }, { "email", "lina@example.com" } });
    // Without a name the masked phone becomes the label. The membership number came in as a JSON
    // number, 8812, and is still shown; it is short enough to stay unshortened.
    QCOMPARE(byPhone.primaryLabel(), QStringLiteral("••• ••• 4567"));
    QCOMPARE(byPhone.secondaryIdentityLines("en"),
        (QStringList { posT("en", "member.number_label") + " 8812", "li***@example.com" }));

    const auto named = CashierMemberIdentityDisplay::fromMap(
        { { "display_name", "Lina Chen" }, { "phone", "12" } });
    // The name takes the label, so the phone moves down to the lines, still masked. With no
    // membership number given there is no number line.
    QCOMPARE(named.primaryLabel(), QStringLiteral("Lina Chen"));
    QCOMPARE(named.secondaryIdentityLines("en"), QStringList { "••• ••• 12" });
}

void TestCashierMembers::couponLabels()
{
    const auto full = CashierCouponIdentityDisplay::fromMap({ { "coupon_code", "FIVE-OFF" },
        { "coupon_no", "C-1" }, { "promotion_name", "5.00 off" }, { "promotion_code", "FIVE" },
        { "expires_at", "2026-03-31T23:30:00Z" } });
    QCOMPARE(full.primaryLabel(), QStringLiteral("5.00 off · FIVE"));
    // 23:30 UTC on 31 March is 07:30 on 1 April in Shanghai, so the date printed is 01/04/2026.
    // The time has to be moved to the restaurant's zone before it is cut down to a date.
    QCOMPARE(full.secondaryLines("en", "dd_mm_yyyy", "Asia/Shanghai"),
        (QStringList { posT("en", "member.coupon_code_label") + " FIVE-OFF",
            posT("en", "member.coupon_expires", { { "date", "01/04/2026" } }) }));

    // The number stands in only for an absent code; a name only for an absent promotion name.
    const auto numbered = CashierCouponIdentityDisplay::fromMap(
        { { "coupon_no", "C-7" }, { "default_name", "Dessert" }, { "expires_at", "soon" } });
    QCOMPARE(numbered.code, QStringLiteral("C-7"));
    QCOMPARE(numbered.primaryLabel(), QStringLiteral("Dessert"));
    // "soon" cannot be read as a time, so the expiry line is left out and the code line stands
    // alone. For a label that is enough; couponUsable_data shows that the same kind of value bars
    // the coupon from use.
    QCOMPARE(numbered.secondaryLines("en", "yyyy_mm_dd", "UTC"),
        QStringList { posT("en", "member.coupon_code_label") + " C-7" });
    const auto bare = CashierCouponIdentityDisplay::fromMap({ { "coupon_code", "ONLY-CODE" } });
    QCOMPARE(bare.primaryLabel(), QStringLiteral("ONLY-CODE"));
    // The code is already the label, so it is not repeated under it, and no expiry was given.
    QCOMPARE(bare.secondaryLines("en", "yyyy_mm_dd", "UTC"), QStringList());
}

void TestCashierMembers::couponUsable_data()
{
    QTest::addColumn<QJsonObject>("coupon");
    QTest::addColumn<bool>("usable");
    // Usable as it stands. Each row starts from this object and changes only what it is about, so
    // a row that turns unusable does so because of that change.
    const QJsonObject base { { "eligible", true }, { "status", "claimed" } };
    // Works on a copy of the base; insert replaces a key that is already there, so a row can
    // overrule the status or the eligible flag.
    const auto with = [&](const QJsonObject &more) {
        QJsonObject out = base;
        for (auto it = more.begin(); it != more.end(); ++it)
            out.insert(it.key(), it.value());
        return out;
    };
    QTest::newRow("claimed without dates") << base << true;
    // Passes on every point at once: "issued" counts like "claimed" once its blanks are trimmed,
    // the start lies a month back, and the expiry is one second after the pinned noon.
    QTest::newRow("issued, started, expiring later")
        << with({ { "status", " issued " }, { "starts_at", "2026-02-01T00:00:00Z" },
               { "expires_at", "2026-03-01T12:00:01Z" } })
        << true;
    // The expiry must lie strictly after now; at the very second it names, the coupon is over.
    QTest::newRow("expiring exactly now") << with({ { "expires_at", "2026-03-01T12:00:00Z" } })
                                          << false;
    // 20:30 at +08:00 is 12:30 UTC, half an hour after the pinned time.
    QTest::newRow("expiry in another zone, still ahead")
        << with({ { "expires_at", "2026-03-01T20:30:00+08:00" } }) << true;
    // A date that is given but unreadable bars the coupon, while an absent one, as in the first
    // row, sets no limit. The next row holds the start to the same rule.
    QTest::newRow("unreadable expiry") << with({ { "expires_at", "tomorrow" } }) << false;
    QTest::newRow("unreadable start") << with({ { "starts_at", "soon" } }) << false;
    QTest::newRow("not started yet") << with({ { "starts_at", "2026-03-02T00:00:00Z" } }) << false;
    QTest::newRow("another status") << with({ { "status", "redeemed" } }) << false;
    // The flag must be a JSON boolean; the text "true" does not count as one.
    QTest::newRow("eligible as text") << with({ { "eligible", "true" } }) << false;
    QTest::newRow("not eligible") << with({ { "eligible", false } }) << false;
}

void TestCashierMembers::couponUsable()
{
    QFETCH(QJsonObject, coupon);
    QFETCH(bool, usable);
    QCOMPARE(cashierCouponIsUsableNow(coupon, pinnedNow), usable);
}

void TestCashierMembers::serviceGuardAndFailures()
{
    FakeCloud cloud;
    QVERIFY(cloud.listen());
    const auto client
        = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
    // An empty list is enough here, because the test looks at what was sent and not at what came
    // back.
    cloud.on("GET", searchRoute, FakeReply::json({ { "items", QJsonArray() } }));
    cloud.on("GET", membershipRoute,
        FakeReply::error(401, "STAFF_SESSION_EXPIRED", "Sign in again."));

    // No restaurant, or no client: nothing is sent.
    for (const auto &unavailable :
        { CashierMemberLookupService(client, 0, true, {}),
            CashierMemberLookupService(nullptr, 101, true, {}) }) {
        // Elements of an initializer list are const, so the search runs on a copy.
        auto service = unavailable;
        try {
            await(service.search(QStringLiteral("lina")));
            QFAIL("searched without a restaurant or client");
        } catch (const CashierMemberLookupFailure &failure) {
            QCOMPARE(failure.code(), QStringLiteral("POS_TERMINAL_UNAVAILABLE"));
            QCOMPARE(failure.message(),
                QStringLiteral("Member lookup is unavailable for this terminal."));
            // This refusal comes from the service itself and must not pass for an ended session,
            // which would send the staff member to sign in again for nothing.
            QVERIFY(!failure.unauthorized());
        }
    }
    // Counted after both services have refused, so it covers the missing restaurant as well as the
    // missing client.
    QCOMPARE(cloud.requests().size(), 0);

    // Counts the calls of the callback, which holds it by reference; it is declared before the
    // service and so outlives it.
    int signOuts = 0;
    CashierMemberLookupService service(client, 101, true, [&] { ++signOuts; });
    // The blanks test the trimming, the plus and the ampersand the encoding: sent raw, "&c" would
    // begin a new parameter and a plus may be read as a blank.
    await(service.search(QStringLiteral("  a+b&c  ")));
    const RecordedRequest sent = cloud.requests("GET", searchRoute).first();
    QCOMPARE(sent.path, QStringLiteral("/v2/pos/restaurants/101/memberships/search"));
    QCOMPARE(sent.query.queryItemValue("q", QUrl::FullyDecoded), QStringLiteral("a+b&c"));
    // The cashier types only the text; the service adds the limit to active members and a page of
    // 20 by itself.
    QCOMPARE(sent.query.queryItemValue("status"), QStringLiteral("active"));
    QCOMPARE(sent.query.queryItemValue("page_size"), QStringLiteral("20"));

    // A 401 signs the staff member out before the failure arrives.
    try {
        await(service.loadMembership(5101));
        QFAIL("a 401 went unnoticed");
    } catch (const CashierMemberLookupFailure &failure) {
        QVERIFY(failure.unauthorized());
        QCOMPARE(failure.code(), QStringLiteral("STAFF_SESSION_EXPIRED"));
        // Read inside the handler, this shows that the callback had already run by the time the
        // failure arrived, and that it ran once.
        QCOMPARE(signOuts, 1);
    }
}

void TestCashierMembers::searchAndCouponStep()
{
    MemberRig rig;
    auto dialog = rig.dialog(rig.service());
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    QCOMPARE(dialog->emptyHint(), posT("en", "member.search_prompt"));

    // One character: not searched.
    dialog->searchField()->setText(QStringLiteral(" l "));
    // The text is trimmed before it is measured: " l " is three characters long but counts as one,
    // so the dialog asks for more instead of sending it.
    await(dialog->runSearch());
    QCOMPARE(dialog->message(), posT("en", "member.search_min"));
    QVERIFY(!dialog->searched());
    QCOMPARE(rig.device.cloud.requests("GET", searchRoute).size(), 0);

    dialog->searchField()->setText(QStringLiteral("nobody"));
    await(dialog->runSearch());
    QCOMPARE(dialog->resultObjects().size(), 0);
    // The hint has moved on from the opening prompt: now that a search has run, an empty list
    // means that nobody was found.
    QCOMPARE(dialog->emptyHint(), posT("en", "member.no_results"));

    // By phone digits: Lena, masked, with her points and tier.
    dialog->searchField()->setText(QStringLiteral("4567"));
    await(dialog->runSearch());
    QCOMPARE(dialog->message(), QString());
    QCOMPARE(dialog->resultObjects().size(), 1);
    // The map is what a row on screen is built from, so this is where masking has to have happened
    // already.
    const QVariantMap row = dialog->results().first().toMap();
    QCOMPARE(row.value("label").toString(), QStringLiteral("Lena Fischer"));
    const QStringList lines = row.value("lines").toStringList();
    QVERIFY(lines.contains("••• ••• 4567"));
    QVERIFY(lines.contains("le***@example.com"));
    QVERIFY(lines.contains(posT("en", "member.tier", { { "tier", "gold" } })));
    // The lines are joined first, so the readable phone number is looked for in all of them at
    // once.
    QVERIFY(!lines.join(' ').contains("123-4567"));

    // Her coupons: only the one usable now.
    await(dialog->runSelectMember(0));
    QCOMPARE(dialog->view(), QStringLiteral("coupons"));
    QCOMPARE(dialog->couponObjects().size(), 1);
    QCOMPARE(dialog->couponObjects().first().value("id").toInteger(),
        DemoBenefits::fiveOffCouponId);
    QVERIFY(dialog->showBack());
    // Going back keeps the results, so the cashier can choose somebody else without searching
    // again.
    dialog->back();
    QCOMPARE(dialog->view(), QStringLiteral("search"));
    QCOMPARE(dialog->resultObjects().size(), 1);

    // Omar's only coupon has expired: the step offers only going on without one.
    dialog->searchField()->setText(QStringLiteral("omar"));
    await(dialog->runSearch());
    await(dialog->runSelectMember(0));
    QCOMPARE(dialog->view(), QStringLiteral("coupons"));
    QVERIFY(dialog->coupons().isEmpty());
    // Ends the dialog with the member alone; the result then carries 0 as its coupon id, which
    // stands for none.
    dialog->continueWithoutCoupon();
    // Checked before it is dereferenced below: the dialog has no result until it is answered.
    QVERIFY(dialog->result());
    const auto result = dialog->result()->value<MemberLookupResult>();
    QCOMPARE(result.membershipId, DemoMembers::omarId);
    QCOMPARE(result.displayLabel, QStringLiteral("Omar Haddad"));
    QCOMPARE(result.tierCode, QStringLiteral("silver"));
    QCOMPARE(result.pointsBalance, 85);
    QCOMPARE(result.couponId, 0);

    // No service at hand: the dialog says lookup is unavailable.
    auto alone = rig.dialog(nullptr);
    // Four characters pass the length check, so the message that follows comes from the missing
    // service and not from too short a text.
    alone->searchField()->setText(QStringLiteral("lina"));
    await(alone->runSearch());
    QCOMPARE(alone->message(), posT("en", "member.unavailable"));
}

void TestCashierMembers::selectWithoutRedeemRight()
{
    MemberRig rig;
    const std::shared_ptr<CashierMemberLookupService> full = rig.service();
    // Shows that the demo cashier does have the right, so what differs below comes from the false
    // handed to the second service.
    QVERIFY(full->canRedeemCoupons());
    const auto client = rig.device.scope->read(posApiClientProvider);
    // Uses the same client and so the same demo members; only the right to redeem is taken away.
    auto noRedeem = std::make_shared<CashierMemberLookupService>(
        client, DemoRestaurant::harbourRestaurantId, false, [] {});
    auto dialog = rig.dialog(noRedeem);
    dialog->searchField()->setText(QStringLiteral("M2026000777"));
    await(dialog->runSearch());
    QCOMPARE(dialog->resultObjects().size(), 1);
    await(dialog->runSelectMember(0));
    // Closed at once, without loading the membership.
    QVERIFY(!dialog->isOpen());
    // The membership is loaded for the coupon step. Without the right to redeem there is no such
    // step, so the search row alone has to supply the result.
    QCOMPARE(rig.device.cloud.requests("GET", membershipRoute).size(), 0);
    const auto result = dialog->result()->value<MemberLookupResult>();
    QCOMPARE(result.membershipId, DemoMembers::anonymousId);
    QCOMPARE(result.displayLabel, QStringLiteral("…00077777"));
}

void TestCashierMembers::applyToDraftAndClear()
{
    MemberRig rig;
    PosQmlHarness harness;
    QVERIFY(harness.isReady());
    // The harness has a cashier of its own, apart from the rig's; its language decides the texts
    // in the window.
    await(harness.scope().read(cashierControllerProvider).setLanguage("en"));
    const std::shared_ptr<CashierMemberLookupService> service = rig.service();
    // Set before the dialog opens, so that the window finds the rig's service when it asks. The
    // provider's value is the shared pointer, so a new pointer is made but the service stays one
    // and the same.
    harness.scope().override(cashierMemberLookupServiceProvider, [service](Scope &) {
        return std::make_unique<std::shared_ptr<CashierMemberLookupService>>(service);
    });

    // Started, not awaited: the task ends only once the dialog has been answered, and the clicks
    // that answer it come further down.
    auto pending = startTask(finished(showPOSMemberLookupDialog(harness.anchor(), rig.cashier, rig.cashier->state())));
    QTRY_VERIFY(harness.isOpen("member-lookup-dialog"));
    // The dialog exposes its state as a plain QObject in its "session" property, hence the cast.
    // The pointer is used only while the dialog is open.
    auto *state = qobject_cast<MemberLookupDialogState *>(
        harness.object("member-lookup-dialog")->property("session").value<QObject *>());
    QVERIFY(state);
    // The draft has no member yet, so there is nothing to clear. The second opening below does
    // offer the button.
    QVERIFY(!harness.shows("member-lookup-clear"));
    state->searchField()->setText(QStringLiteral("lena"));
    QVERIFY(harness.click("member-lookup-search-button"));
    // Each click starts a request, so the next button is waited for before it is clicked.
    QTRY_VERIFY(harness.shows("member-lookup-select-0"));
    QVERIFY(harness.click("member-lookup-select-0"));
    QTRY_VERIFY(harness.shows("member-lookup-use-coupon-0"));
    QVERIFY(harness.click("member-lookup-use-coupon-0"));
    // The task covers applying the answer as well as showing the dialog, so the ticket can be read
    // as soon as it is done.
    QTRY_VERIFY(pending->done());
    const CashierState &ticket = rig.cashier->state();
    QCOMPARE(ticket.memberId, DemoMembers::lenaId);
    QCOMPARE(ticket.memberNo, QStringLiteral("M-000501"));
    QCOMPARE(ticket.memberCouponId, DemoBenefits::fiveOffCouponId);
    QCOMPARE(ticket.memberCouponCode, QStringLiteral("FIVE-OFF-2026"));

    // Again: the member is removed from the draft.
    auto clearing = startTask(finished(showPOSMemberLookupDialog(harness.anchor(), rig.cashier, rig.cashier->state())));
    QTRY_VERIFY(harness.shows("member-lookup-clear"));
    QVERIFY(harness.click("member-lookup-clear"));
    QTRY_VERIFY(clearing->done());
    QCOMPARE(rig.cashier->state().memberId, 0);
    // The coupon belongs to the member and has to leave the ticket with her.
    QCOMPARE(rig.cashier->state().memberCouponId, 0);
    POS_VERIFY_NO_WARNINGS();
}

void TestCashierMembers::readOnlyCard()
{
    MemberLookupDialogInput input;
    // Begins with an empty ticket and names only the fields that matter. An order id together with
    // a payment status of paid locks the price, and that makes the card read-only.
    input.state = CashierState::initial(QStringLiteral("en"))
                      .copyWith({ .appendOrderId = 7001,
                          .loadedOrderPaymentStatus = QStringLiteral("paid"),
                          .memberId = 5101,
                          .memberNo = QStringLiteral("M202600012345"),
                          .memberName = QStringLiteral("Lina Chen"),
                          .memberTierCode = QStringLiteral("GOLD"),
                          .memberPointsBalance = 1280 });
    QVERIFY(input.state.loadedOrderPriceLocked());
    // A null service will do, since a locked card looks nobody up.
    MemberLookupDialogState locked(nullptr, input);
    QCOMPARE(locked.view(), QStringLiteral("readOnly"));
    QCOMPARE(locked.readOnlyMemberLine(), QStringLiteral("Lina Chen"));
    // The number is shortened to its last eight characters as in the labels, and the tier appears
    // just as the ticket holds it.
    QCOMPARE(locked.readOnlyFacts(),
        QStringLiteral("…00012345 · GOLD · ") + posT("en", "member.points", { { "points", 1280 } }));
    QVERIFY(!locked.showClear());
    QVERIFY(!locked.showBack());
    // With no service and an empty search field, the search view would have answered with a
    // message. Here the call ends before either check speaks up.
    await(locked.runSearch()); // nothing to search here
    QCOMPARE(locked.message(), QString());
}

void TestCashierMembers::replaceLoadedOrderMemberWithApproval()
{
    MemberRig rig;
    await(rig.cashier->memberAndBill().loadOrderIntoTicket(DemoCashier::unpaidOrderId, QString()));
    QCOMPARE(rig.cashier->state().memberId, DemoMembers::lenaId);
    // Were the price locked, the dialog would open as the read-only card and offer no search.
    QVERIFY(!rig.cashier->state().loadedOrderPriceLocked());

    // The dialogs show in a window of their own, with the device's signed-in session.
    PosQmlHarness harness;
    QVERIFY(harness.isReady());
    await(harness.scope().read(cashierControllerProvider).setLanguage("en"));
    const std::shared_ptr<CashierMemberLookupService> lookup = rig.service();
    harness.scope().override(cashierMemberLookupServiceProvider, [lookup](Scope &) {
        return std::make_unique<std::shared_ptr<CashierMemberLookupService>>(lookup);
    });
    // Taken from the device like the lookup, so the approval is asked of the same demo cloud that
    // holds the order.
    const std::shared_ptr<ManagerApprovalService> approvals
        = rig.device.scope->read(managerApprovalServiceProvider);
    harness.scope().override(managerApprovalServiceProvider, [approvals](Scope &) {
        return std::make_unique<std::shared_ptr<ManagerApprovalService>>(approvals);
    });
    // Held by value, so the harness sees the session as it was at this moment.
    const PosSessionState signedIn = rig.device.state();
    harness.scope().override(posSessionStateProvider,
        [signedIn](Scope &) { return std::make_unique<PosSessionState>(signedIn); });

    auto pending = startTask(finished(
        showPOSMemberLookupDialog(harness.anchor(), rig.cashier, rig.cashier->state())));
    QTRY_VERIFY(harness.isOpen("member-lookup-dialog"));
    auto *lookupState = qobject_cast<MemberLookupDialogState *>(
        harness.object("member-lookup-dialog")->property("session").value<QObject *>());
    QVERIFY(lookupState);
    lookupState->searchField()->setText(QStringLiteral("omar"));
    QVERIFY(harness.click("member-lookup-search-button"));
    QTRY_VERIFY(harness.shows("member-lookup-select-0"));
    QVERIFY(harness.click("member-lookup-select-0"));
    // His only coupon has expired: on without one.
    QTRY_VERIFY(harness.shows("member-lookup-no-coupons"));
    QVERIFY(harness.click("member-lookup-no-coupon"));

    // Another member on a submitted order: M200 approves at the terminal.
    QTRY_VERIFY(harness.isOpen("manager-approval-dialog"));
    QTRY_VERIFY(!harness.object("member-lookup-dialog"));
    // Waiting for the button also gives the dialog time to send its request; last() below must not
    // be called on an empty list.
    QTRY_VERIFY(harness.item("manager-approval-confirm")->isEnabled());
    const QJsonObject asked
        = rig.device.cloud.requests("POST", QStringLiteral("/v2/pos/approval-tokens")).last().json();
    // The request names the kind of approval, the order and both members, so a manager approves
    // this one exchange. The context is compared whole: an extra key would fail the test.
    QCOMPARE(asked.value("approval_type").toString(), QStringLiteral("membership_override"));
    QCOMPARE(asked.value("target_id").toInteger(), DemoCashier::unpaidOrderId);
    QCOMPARE(asked.value("context").toObject(),
        QJsonObject({ { "previous_membership_id", DemoMembers::lenaId },
            { "membership_id", DemoMembers::omarId } }));
    auto *approval = qobject_cast<ManagerApprovalDialogState *>(
        harness.object("manager-approval-dialog")->property("session").value<QObject *>());
    QVERIFY(approval);
    // The staff number goes in through the state, while the PIN is entered on the keys on screen,
    // whose names end in their digit: a 5 is "manager-approval-key-5".
    approval->acceptStaffNumber(QString::fromLatin1(DemoRestaurant::managerStaffNo));
    for (const QChar digit : QString::fromLatin1(DemoRestaurant::managerPin))
        QVERIFY(harness.click(QStringLiteral("manager-approval-key-") + digit));
    QVERIFY(harness.click("manager-approval-confirm"));
    // Given 15 seconds instead of the usual five, because the approval and the change to the order
    // both have to finish before the task does.
    QTRY_VERIFY_WITH_TIMEOUT(pending->done(), 15000);
    // Compared before the member, so that a refused change shows its own message in the test's
    // output.
    QCOMPARE(rig.cashier->state().submitError, QString());
    QCOMPARE(rig.cashier->state().memberId, DemoMembers::omarId);
    QCOMPARE(rig.cashier->state().memberName, QStringLiteral("Omar Haddad"));
    POS_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(TestCashierMembers)
#include "tst_cashier_members.moc"
