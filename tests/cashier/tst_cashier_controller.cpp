/*
 * Exercises the cashier controller from outside: a test sets up fake service answers, a cache
 * entry or a session, calls the controller or its catalog refresh, then compares the state, the
 * recorded requests and the stored cache. Most of this runs on a small rig that owns a loopback
 * cloud, an in-memory preferences store, a cache folder and a settable clock. Answers and holds
 * have to be registered before sign-in, because signing in starts a catalog refresh by itself.
 * Holding an answer back freezes a refresh midway, which makes overlaps, late answers and session
 * changes repeatable. The last test swaps the rig for a whole device with a demo restaurant and
 * starts it twice over the same data.
 */
#include "auth/session_test_fixture.h"
#include "cashier/cashier_demo_device.h"
#include "demo/demo_catalog.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/data/pos_catalog_cache_repository.h"
#include "shared/i18n/pos_i18n.h"
#include "support/in_memory_preferences_store.h"
#include "support/nearly_full_disk.h"
#include "support/settled.h"

#include <QDir>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The star takes the place of the restaurant id. The same pattern serves for answering, holding
// and counting requests, so these three have to agree on one spelling.
const QString snapshotRoute = QStringLiteral("/v2/pos/restaurants/*/catalog-snapshot");
const QString menusRoute = QStringLiteral("/v2/pos/restaurants/*/menus");
const QString tablesRoute = QStringLiteral("/v2/pos/restaurants/*/tables");

// A menus answer with one dish named in the request's language.
QJsonObject menusAnswer(const QString &lang, qint64 version = 7, const QString &key = "ctx")
{
    // The dish name shows which answer reached the screen. Only "es" gives "Fideos"; other
    // languages, the starting zh-CN and de included, give "Noodles". The default version 7 and key
    // "ctx" equal those of the snapshot in serveCatalog, so an entry cached from this answer
    // counts as current unless a test changes one of them.
    const QString dish = lang == u"es" ? QStringLiteral("Fideos") : QStringLiteral("Noodles");
    return { { "lang_code", lang }, { "catalog_version", version }, { "context_key", key },
        { "items",
            QJsonArray { QJsonObject { { "menu_id", 1 },
                { "categories",
                    QJsonArray { QJsonObject { { "category_id", 2 },
                        { "name", lang == u"es" ? "Platos" : "Dishes" },
                        { "items",
                            QJsonArray { QJsonObject { { "menu_item_id", 55 }, { "name", dish },
                                { "unit_price_minor", 1200 } } } } } } } } } } };
}

// The id and area stay fixed, so the name alone tells one tables answer from another.
QJsonObject tablesAnswer(const QString &name)
{
    return { { "items",
        QJsonArray { QJsonObject { { "id", 101 }, { "name", name }, { "area_id", 3 } } } } };
}

// The id doubles as the name, and a dish added without options gets a ticket line whose id is the
// dish id. That is why tests can later call removeLine("b") for dish "b".
MenuItem dish(const QString &id, qint64 price)
{
    MenuItem item;
    item.id = id;
    item.name = id;
    item.unitPriceMinor = price;
    return item;
}

// Only the id and the quantity vary between two options, so a difference between ticket lines
// comes down to these two.
TicketLineOption option(qint64 id, int quantity = 1)
{
    return { 1, id, QStringLiteral("o%1").arg(id), 0, quantity };
}

// A cashier controller of its own over a loopback cloud, an in-memory preferences store, a
// catalog cache in a temporary folder and a clock the test sets.
class Rig
{
public:
    Rig()
    {
        QVERIFY(cloud.listen());
        QVERIFY(cacheDir.isValid());
        cache = std::make_unique<POSCatalogCacheRepository>(
            std::make_shared<FilePOSCatalogCacheStore>(cacheDir.path()));
        // The controller works on the rig's own preferences and cache, not on copies, which lets
        // tests read back what it stored.
        CashierServices services { preferences, cache.get() };
        services.handleUnauthorized = [this] { ++unauthorized; };
        // The clock is read at the moment of the call, so changing now on the rig takes effect
        // without building a new controller.
        services.clock = [this] { return now; };
        controller = std::make_unique<CashierController>(services);
    }

    // The catalog answers of one service: a snapshot of version 7, the menus in the asked
    // language and one table.
    void serveCatalog(const QString &hint = {})
    {
        // Without a hint the field is sent as JSON null, the form in which the refresh falls back
        // to its default delay.
        cloud.on("GET", snapshotRoute,
            FakeReply::json({ { "catalog_version", 7 }, { "context_key", "ctx" },
                { "next_revalidate_at", hint.isEmpty() ? QJsonValue() : hint } }));
        // The answer is built per request from its lang_code, so a language switch needs no new
        // registration.
        cloud.on("GET", menusRoute, [](const RecordedRequest &request) {
            return FakeReply::json(menusAnswer(request.query.queryItemValue("lang_code")));
        });
        cloud.on("GET", tablesRoute, FakeReply::json(tablesAnswer(QStringLiteral("A1"))));
    }

    // Gives the controller an authenticated session with a client, upon which it starts loading
    // the catalog unasked. Restaurant 101 is also the one saveCache writes for; with another id
    // the prepared entries would not be found.
    void signIn(const QString &currency = QStringLiteral("EUR"))
    {
        PosSessionState session;
        session.phase = PosSessionPhase::authenticated;
        session.restaurantId = 101;
        session.terminalId = 7;
        session.currency = currency;
        client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
        controller->rebuild({ session, client });
    }

    // Changes the session without a client, for the phases in which the controller has no service
    // to ask.
    void enterPhase(PosSessionPhase phase)
    {
        PosSessionState session;
        session.phase = phase;
        controller->rebuild({ session, {} });
    }

    const CashierState &state() const { return controller->state(); }
    CashierCatalogRefreshState &refresh() { return controller->catalogRefresh(); }
    // Ready, and the refresh that made it so has finished (the catalog cache is written after
    // the screen has its catalog).
    bool waitReady()
    {
        // Waiting for ready alone would let a test read the cache before it is written. The result
        // is false when the wait runs out, so callers wrap it in QVERIFY.
        return QTest::qWaitFor([&] { return state().catalogStatus == CatalogStatus::ready; })
            && settled();
    }
    // Area 0, dine_in and restaurant 101 form the context a freshly signed-in controller looks up.
    // Only the language is left to the test, and zh-CN is the one the controller starts with.
    void saveCache(const QString &lang, const QJsonObject &menus, const QJsonObject &tables)
    {
        await(cache->save(0, lang, menus, QStringLiteral("dine_in"), 101, tables));
    }
    // Looks the text up in the state's current language, so an expected message stays right
    // whatever language the test has switched to.
    QString text(const char *key) const { return posT(state().langCode, QLatin1String(key)); }
    qsizetype requests(const QString &route) const { return cloud.requests("GET", route).size(); }

    // Members are destroyed in reverse order, so the controller goes first, while the cache, the
    // preferences and the cloud it works with still exist. Keep it declared last.
    FakeCloud cloud;
    QTemporaryDir cacheDir;
    InMemoryPreferencesStore preferences;
    std::unique_ptr<POSCatalogCacheRepository> cache;
    // Noon UTC on this day is also the instant the hints in revalidationDelay_data are measured
    // from.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    int unauthorized = 0;
    std::shared_ptr<PosApiClient> client;
    std::unique_ptr<CashierController> controller;
};

// Counts the callers whose task has ended.
QCoro::Task<> countEnd(QCoro::Task<> task, std::shared_ptr<int> ended)
{
    // If the task throws, the exception passes through here and the count stays as it was, so the
    // counter tells completed tasks only. The counter is shared because a spawned task can outlive
    // a test function that returned early on a failed check.
    co_await std::move(task);
    ++*ended;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, initTestCase first. A slot ending in
// _data fills the rows for its namesake, which then runs once per row with a fresh rig or store.
class TestCashierController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Life cycle and editing.
    void demoPhaseStartsOnTheBuiltInCatalog();
    void sessionChangeEmptiesTheTicketAndKeepsTheLanguage();
    void sameDishInAnyPickingOrderIsOneLine();
    void addingIsRefusedWhileBusyOrViewingAnOrder();
    void removingLinesMovesTheSelectionAndLimitsTheBillDiscount();
    void lineBenefits();
    void guestCount_data();
    void guestCount();
    void panesAndSearch();

    // Catalog cache.
    void cacheKeepsOneEntryPerContext();
    void cacheIgnoresWhatItCannotUse_data();
    void cacheIgnoresWhatItCannotUse();
    void aFullDiskKeepsTheCachedCatalog();
    void snapshotMatch_data();
    void snapshotMatch();

    // Catalog refresh.
    void overlappingLoadsShareOneRunAndOneMore();
    void forcedRequestStaysForcedWhenJoined();
    void languageSwitchDropsTheOldDownload();
    void cachedCatalogShowsBeforeTheServiceAnswers();
    void matchingSnapshotSkipsTheMenus();
    void newerTablesAnswerWins();
    void revalidationDelay_data();
    void revalidationDelay();
    void unauthorizedSnapshotSignsOut();
    void failuresWithAndWithoutACatalog();
    void unmappableCacheEntryGoesOnline();
    void languageChangeRenamesTicketLines();

    // Against the demo restaurant.
    void demoRestaurantMenuIsCachedAcrossARestart();

private:
    // Lives as long as the test object, so the settings folder outlasts the single tests.
    QTemporaryDir m_settingsDir;
};

void TestCashierController::initTestCase()
{
    // Set before the session preparation, so that local time already means UTC for the code that
    // follows.
    qputenv("TZ", "UTC");
    prepareSessionTests(m_settingsDir);
}

void TestCashierController::demoPhaseStartsOnTheBuiltInCatalog()
{
    Rig rig;
    // The checks follow without waiting: the built-in catalog is in place when rebuild returns.
    rig.enterPhase(PosSessionPhase::demo);
    QCOMPARE(rig.state().items.size(), 10);
    QCOMPARE(rig.state().tables.size(), 6);
    QCOMPARE(rig.state().selectedCategoryId, QStringLiteral("hot"));
    QCOMPARE(rig.state().catalogStatus, CatalogStatus::ready);
    QCOMPARE(rig.state().currency, QStringLiteral("EUR"));
    QCOMPARE(rig.state().tables.first().orderSummaries.first().label, QStringLiteral("T001"));
    // Pending work is allowed to finish first; a request started late would otherwise slip past
    // the check that the cloud saw none.
    QVERIFY(settled());
    QVERIFY(rig.cloud.requests().isEmpty());
    QVERIFY(!rig.refresh().revalidationInterval());
}

void TestCashierController::sessionChangeEmptiesTheTicketAndKeepsTheLanguage()
{
    Rig rig;
    rig.serveCatalog();
    rig.enterPhase(PosSessionPhase::demo);
    // Set in the demo phase, the language has to survive two later session changes, first to
    // signed in and then to locked.
    await(rig.controller->setLanguage("en"));
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {});
    QCOMPARE(rig.state().lines.size(), 1);

    // A refresh in flight when the session changes ends without touching the new state.
    rig.cloud.hold("GET", menusRoute);
    // The menus answer is held before signing in, so the refresh is sure to stop between its
    // requests and the session can change under it.
    rig.signIn();
    QVERIFY(rig.state().lines.isEmpty());
    QCOMPARE(rig.state().catalogStatus, CatalogStatus::loading);
    QTRY_COMPARE(rig.cloud.heldCount("GET", menusRoute), 1);
    rig.enterPhase(PosSessionPhase::locked);
    rig.cloud.releaseAll("GET", menusRoute);
    QVERIFY(settled());
    // Comparing with a complete initial state catches anything the late answer might have left
    // behind; the language is the one value carried over.
    QCOMPARE(rig.state(), CashierState::initial(QStringLiteral("en")));
    QVERIFY(!rig.refresh().revalidationInterval());
    QCOMPARE(rig.preferences.values.value(CashierController::languagePreferenceKey).toString(),
        QStringLiteral("en"));
}

void TestCashierController::sameDishInAnyPickingOrderIsOneLine()
{
    Rig rig;
    rig.enterPhase(PosSessionPhase::demo);
    const MenuItem noodles = dish(QStringLiteral("i1-2-3"), 1000);
    // Options 11 and 9 are picked in opposite orders. Both calls have to land on one line, which
    // then has quantity 2 rather than a twin of quantity 1.
    rig.controller->addItemWithConfiguration(noodles, { { option(11), option(9) }, {} });
    rig.controller->addItemWithConfiguration(noodles, { { option(9), option(11) }, {} });
    QCOMPARE(rig.state().lines.size(), 1);
    QCOMPARE(rig.state().lines.first().quantity, 2);
    QCOMPARE(rig.state().selectedLineId, rig.state().lines.first().id);

    // Option 11 taken twice is a different dish to prepare, so it opens a second line, and the
    // selection follows the line added last.
    rig.controller->addItemWithConfiguration(noodles, { { option(11, 2), option(9) }, {} });
    QCOMPARE(rig.state().lines.size(), 2);
    QCOMPARE(rig.state().selectedLineId, rig.state().lines.last().id);
}

void TestCashierController::addingIsRefusedWhileBusyOrViewingAnOrder()
{
    Rig rig;
    rig.enterPhase(PosSessionPhase::demo);
    MenuItem soldOut = dish(QStringLiteral("i1-2-3"), 1000);
    soldOut.soldOut = true;
    rig.controller->addItemWithConfiguration(soldOut, {});
    QVERIFY(rig.state().lines.isEmpty());

    // replaceState puts the controller straight into a state that would otherwise need a running
    // submission.
    CashierState busy = rig.state();
    busy.submitting = true;
    rig.controller->replaceState(busy);
    rig.controller->addItemWithConfiguration(dish(QStringLiteral("i1-2-4"), 500), {});
    // While submitting, the refusal is silent: the whole state stays equal, with no error text
    // set.
    QCOMPARE(rig.state(), busy);

    // Submitting is cleared again so that the open order is the only reason left to refuse. Unlike
    // the busy case, this refusal leaves a hint for the cashier.
    CashierState viewing = busy;
    viewing.submitting = false;
    viewing.appendOrderId = 42;
    rig.controller->replaceState(viewing);
    rig.controller->addItemWithConfiguration(dish(QStringLiteral("i1-2-4"), 500), {});
    QVERIFY(rig.state().lines.isEmpty());
    QCOMPARE(rig.state().submitError,
        posT(rig.state().langCode, QStringLiteral("ticket.enter_append_hint")));
}

void TestCashierController::removingLinesMovesTheSelectionAndLimitsTheBillDiscount()
{
    Rig rig;
    rig.enterPhase(PosSessionPhase::demo);
    CashierController &c = *rig.controller;
    c.addItemWithConfiguration(dish(QStringLiteral("a"), 700), {});
    c.addItemWithConfiguration(dish(QStringLiteral("b"), 800), {});
    c.addItemWithConfiguration(dish(QStringLiteral("c"), 500), {});
    // The lines sum to 700 + 800 + 500 = 2000, and 7500 basis points of that are the 1500 given
    // here.
    c.applyBillAdjustment(1500, QStringLiteral("percentage"), 7500, QStringLiteral(" staff "));
    QCOMPARE(rig.state().billAdjustmentMinor, 1500);

    c.removeLine(QStringLiteral("b"));
    QCOMPARE(rig.state().selectedLineId, std::optional<QString>(QStringLiteral("c")));
    // Without "b" the ticket is worth 700 + 500 = 1200, so the discount is cut from 1500 to 1200.
    // It is capped and not worked out anew from the rate, which would give 900; the type, rate and
    // reason stay as entered.
    QCOMPARE(rig.state().billAdjustmentMinor, 1200);
    QCOMPARE(rig.state().billAdjustmentType, QStringLiteral("percentage"));
    QCOMPARE(rig.state().billAdjustmentRateBasisPoints, 7500);
    // The reason of a bill adjustment is kept with its spaces, whereas a line discount's reason is
    // trimmed.
    QCOMPARE(rig.state().billAdjustmentReason, std::optional<QString>(QStringLiteral(" staff ")));

    // Going down from quantity 1 removes the line, just as removeLine does.
    c.decrementLine(QStringLiteral("a"));
    c.removeLine(QStringLiteral("c"));
    QVERIFY(rig.state().lines.isEmpty());
    QCOMPARE(rig.state().selectedLineId, std::nullopt);
    // An empty ticket has nothing left to discount, so the adjustment returns to its defaults as a
    // whole: type, rate and reason as well as the amount.
    QCOMPARE(rig.state().billAdjustmentMinor, 0);
    QCOMPARE(rig.state().billAdjustmentType, QStringLiteral("fixed"));
    QCOMPARE(rig.state().billAdjustmentRateBasisPoints, 0);
    QCOMPARE(rig.state().billAdjustmentReason, std::nullopt);

    // Submitted lines are the service's.
    CashierState loaded = rig.state();
    TicketLine submitted;
    submitted.id = QStringLiteral("submitted-9");
    submitted.submitted = true;
    loaded.lines = { submitted };
    c.replaceState(loaded);
    // All three edits have to leave the state untouched, the selection and error text included,
    // which is why the whole state is compared.
    c.incrementLine(submitted.id);
    c.decrementLine(submitted.id);
    c.removeLine(submitted.id);
    QCOMPARE(rig.state(), loaded);
}

void TestCashierController::lineBenefits()
{
    Rig rig;
    rig.enterPhase(PosSessionPhase::demo);
    CashierController &c = *rig.controller;
    c.addItemWithConfiguration(dish(QStringLiteral("a"), 1200), {});

    // A discount of 5000 on a 1200 dish is stored as 1200, so the line cannot go below zero.
    c.applySelectedLineDiscount(5000, QStringLiteral(" loyal "));
    QCOMPARE(rig.state().lines.first().discountMinor, 1200);
    QCOMPARE(rig.state().lines.first().discountReason, QStringLiteral("loyal"));
    // A discount of zero removes the benefit, and the reason passed with it is dropped instead of
    // being stored for nothing.
    c.applySelectedLineDiscount(0, QStringLiteral("ignored"));
    QCOMPARE(rig.state().lines.first().discountReason, QString());

    c.applySelectedLineDiscount(300, QStringLiteral("loyal"));
    // A reason of spaces counts as empty. The call returns false and leaves the earlier discount
    // of 300 in place.
    QVERIFY(!c.applySelectedLineGift(QStringLiteral("   "), QStringLiteral("vip")));
    QCOMPARE(rig.state().lines.first().discountMinor, 300);
    // The reason is trimmed and the code is trimmed and put in lower case. The gift replaces the
    // discount, so its amount and reason are cleared with it.
    QVERIFY(c.applySelectedLineGift(QStringLiteral(" birthday "), QStringLiteral(" VIP ")));
    const TicketLine gift = rig.state().lines.first();
    QVERIFY(gift.isGift);
    QCOMPARE(gift.giftReason, QStringLiteral("birthday"));
    QCOMPARE(gift.giftReasonCode, QStringLiteral("vip"));
    QCOMPARE(gift.discountMinor, 0);
    QCOMPARE(gift.discountReason, QString());
    // A gift takes no discount.
    c.applySelectedLineDiscount(100, QStringLiteral("x"));
    QCOMPARE(rig.state().lines.first().discountMinor, 0);
    c.clearSelectedLineGift();
    QVERIFY(!rig.state().lines.first().isGift);
    QCOMPARE(rig.state().lines.first().giftReasonCode, QString());
}

void TestCashierController::guestCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stored");
    // The stored count is kept between 1 and 99: 0 and -4 become 1, 250 becomes 99, and 6 passes
    // unchanged.
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("negative") << -4 << 1;
    QTest::newRow("many") << 250 << 99;
    QTest::newRow("usual") << 6 << 6;
}

void TestCashierController::guestCount()
{
    QFETCH(int, count);
    QFETCH(int, stored);
    Rig rig;
    // No session phase is entered first; the guest count can be set on a controller that has just
    // been built.
    rig.controller->setGuestCount(count);
    QCOMPARE(rig.state().guestCount, stored);
}

void TestCashierController::panesAndSearch()
{
    Rig rig;
    rig.enterPhase(PosSessionPhase::demo);
    CashierController &c = *rig.controller;
    // One setter serves two searches: the text goes to the menu or to the tables according to the
    // right pane. It is stored as typed, with its spaces.
    c.setSearchQuery(QStringLiteral(" tea "));
    QCOMPARE(rig.state().menuSearchQuery, QStringLiteral(" tea "));
    // This label is stored as an empty filter. The tables are in the right pane afterwards, so the
    // next search text goes to the table query and the menu query keeps its own.
    c.setTableAreaFilter(QStringLiteral("全部"));
    QCOMPARE(rig.state().tableAreaFilter, QString());
    QCOMPARE(rig.state().rightMode, CashierRightMode::tables);
    c.setSearchQuery(QStringLiteral("t5"));
    QCOMPARE(rig.state().tableSearchQuery, QStringLiteral("t5"));
    QCOMPARE(rig.state().menuSearchQuery, QStringLiteral(" tea "));

    // Sets up a cashier who tapped a dish first and now has to choose a table for the new ticket.
    CashierState choosing = rig.state();
    choosing.selectingTableForNewTicket = true;
    choosing.pendingMenuItemIntent = PendingMenuItemIntent { QStringLiteral("m1"), {} };
    c.replaceState(choosing);
    c.setRightMode(CashierRightMode::tables);
    QVERIFY(rig.state().selectingTableForNewTicket);
    // Going back to the menu gives up the choice of a table, and the waiting dish is dropped with
    // it. Left behind, it would refer to a choice no longer under way.
    c.setRightMode(CashierRightMode::menu);
    QVERIFY(!rig.state().selectingTableForNewTicket);
    QCOMPARE(rig.state().pendingMenuItemIntent, std::nullopt);

    c.clearSubmitError();
    const CashierState before = rig.state();
    // With no order being loaded, cancelling has to be a plain no-op.
    c.cancelOrderLoad();
    QCOMPARE(rig.state(), before);
}

void TestCashierController::cacheKeepsOneEntryPerContext()
{
    Rig rig;
    const QJsonObject tables = tablesAnswer(QStringLiteral("A1"));
    rig.saveCache(QStringLiteral("zh-CN"), menusAnswer("zh-CN"), tables);
    std::optional<POSCatalogCacheEntry> entry
        = await(rig.cache->load(0, QStringLiteral("zh-CN"), QStringLiteral("dine_in"), 101));
    QVERIFY(entry);
    QCOMPARE(entry->catalogVersion, 7);
    QCOMPARE(entry->tables, tables);

    // Nothing is written without a version and a key; the older entry stays.
    rig.saveCache(QStringLiteral("zh-CN"), menusAnswer("zh-CN", 0), tablesAnswer("B"));
    QJsonObject keyless = menusAnswer("zh-CN", 9);
    keyless.remove("context_key");
    rig.saveCache(QStringLiteral("zh-CN"), keyless, tablesAnswer("B"));
    QCOMPARE(
        await(rig.cache->load(0, QStringLiteral("zh-CN"), QStringLiteral("dine_in"), 101)), entry);

    // Other contexts are other entries.
    QCOMPARE(await(rig.cache->load(0, QStringLiteral("en"), QStringLiteral("dine_in"), 101)),
        std::nullopt);
    // Same language and restaurant, but area 3 instead of 0: the area is part of the context too.
    QCOMPARE(await(rig.cache->load(3, QStringLiteral("zh-CN"), QStringLiteral("dine_in"), 101)),
        std::nullopt);

    // The stored text keeps its keys in their order, under the context's key.
    const QString key = POSCatalogCacheRepository::key(101, "zh-CN", "dine_in", 0);
    QCOMPARE(key, QStringLiteral("quorvale.pos.catalog.v1.r101.zh-CN.dine_in.a0"));
    // A second store over the same folder finds the file, so the path depends on the folder and
    // the key alone.
    QFile file(FilePOSCatalogCacheStore(rig.cacheDir.path()).filePath(key));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The order is checked on the raw bytes, because parsing would hide it. QJsonObject sorts its
    // keys, so writing the record as one such object would put area_id first.
    QVERIFY2(text.startsWith(R"({"restaurant_id":101,"lang_code":"zh-CN","order_type":"dine_in",)"
                             R"("area_id":0,"catalog_version":7,"context_key":"ctx",)"
                             R"("next_revalidate_at":null,"menus":{)"),
        text.left(200).constData());
    // The owner can read the file and other users cannot.
    QVERIFY(file.permissions().testFlag(QFileDevice::ReadOwner));
    QVERIFY(!file.permissions().testFlag(QFileDevice::ReadOther));
}

void TestCashierController::cacheIgnoresWhatItCannotUse_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("usable");

    // The opening part of a valid record, left unclosed; the rows add the remaining fields and the
    // closing brace.
    const QByteArray good = R"({"restaurant_id":101,"lang_code":"en","order_type":"dine_in",)"
                            R"("area_id":0,"catalog_version":7,"context_key":"ctx",)";
    QTest::newRow("a list") << QByteArray("[]") << false;
    QTest::newRow("not JSON") << QByteArray("menus, probably") << false;
    QTest::newRow("tables missing") << good + R"("menus":{}})" << false;
    QTest::newRow("a text version") << QByteArray(R"({"restaurant_id":101,"lang_code":"en",)"
                                                  R"("order_type":"dine_in","catalog_version":"7",)"
                                                  R"("context_key":"ctx","menus":{},"tables":{}})")
                                    << false;
    // The record is stored under the key of restaurant 101 but says 102 inside, so the content is
    // checked against the request as well as the key.
    QTest::newRow("another restaurant")
        << QByteArray(good).replace("101", "102") + R"("menus":{},"tables":{}})" << false;
    QTest::newRow("null hint") << good + R"("next_revalidate_at":null,"menus":{},"tables":{}})"
                               << true;
    // A hint that cannot be read costs only the hint. The menus are still usable, and the refresh
    // falls back to its default delay.
    QTest::newRow("unreadable hint")
        << good + R"("next_revalidate_at":"soon","menus":{},"tables":{}})" << true;
}

void TestCashierController::cacheIgnoresWhatItCannotUse()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, usable);
    QTemporaryDir dir;
    auto store = std::make_shared<FilePOSCatalogCacheStore>(dir.path());
    const QString key = POSCatalogCacheRepository::key(101, "en", "dine_in", 0);
    // Written through the store itself, since save builds a proper record and could not produce
    // these texts.
    await(store->write(key, stored));
    POSCatalogCacheRepository cache(store);
    const auto entry = await(cache.load(0, QStringLiteral("en"), QStringLiteral("dine_in"), 101));
    QCOMPARE(entry.has_value(), usable);
    if (entry)
        QCOMPARE(entry->nextRevalidateAt, std::nullopt);
    // The stored text stays for the next refresh to replace.
    QCOMPARE(await(store->read(key)), std::optional<QByteArray>(stored));
}

// A cache write the disk cuts short fails and leaves the entry it would have replaced.
void TestCashierController::aFullDiskKeepsTheCachedCatalog()
{
    NearlyFullDisk disk;
    // The test needs a small disk of its own; where none can be mounted it is skipped with the
    // reason given.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString folder = disk.filePath(QStringLiteral("catalog_cache"));
    FilePOSCatalogCacheStore store(folder);
    const QString key = POSCatalogCacheRepository::key(101, "en", "dine_in", 0);
    const QByteArray cached(3000, 'a');
    await(store.write(key, cached));
    // Space is taken away only after the first write, so the entry to protect is complete before
    // the disk runs short.
    QVERIFY(disk.leaveFree(1));

    QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(store.write(key, QByteArray(6000, 'b'))));
    QCOMPARE(await(store.read(key)), std::optional<QByteArray>(cached));
    // Hidden files are listed as well, so a half-written temporary file left beside the entry
    // would be noticed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList { QFileInfo(store.filePath(key)).fileName() });
}

void TestCashierController::snapshotMatch_data()
{
    QTest::addColumn<QByteArray>("snapshot");
    QTest::addColumn<qint64>("entryVersion");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << QByteArray(R"({"catalog_version":7,"context_key":"ctx"})") << qint64(7)
                          << true;
    QTest::newRow("other key") << QByteArray(R"({"catalog_version":7,"context_key":"other"})")
                               << qint64(7) << false;
    QTest::newRow("other version")
        << QByteArray(R"({"catalog_version":8,"context_key":"ctx"})") << qint64(7) << false;
    // Both sides hold version 0 and the same key, yet they do not match: two missing versions say
    // nothing about equal content.
    QTest::newRow("version 0 never")
        << QByteArray(R"({"catalog_version":0,"context_key":"ctx"})") << qint64(0) << false;
    // The text "7" is not converted to a number, just as the cache rejects a record whose version
    // is text.
    QTest::newRow("version as text")
        << QByteArray(R"({"catalog_version":"7","context_key":"ctx"})") << qint64(7) << false;
}

void TestCashierController::snapshotMatch()
{
    QFETCH(QByteArray, snapshot);
    QFETCH(qint64, entryVersion);
    QFETCH(bool, matches);
    POSCatalogCacheEntry entry;
    entry.catalogVersion = entryVersion;
    entry.contextKey = QStringLiteral("ctx");
    QCOMPARE(entry.matchesSnapshot(QJsonDocument::fromJson(snapshot).object()), matches);
}

void TestCashierController::overlappingLoadsShareOneRunAndOneMore()
{
    Rig rig;
    rig.serveCatalog();
    // Stops the refresh started by signing in at its first request, so the three calls below are
    // sure to overlap with it.
    rig.cloud.hold("GET", snapshotRoute);
    rig.signIn();
    QTRY_COMPARE(rig.cloud.heldCount("GET", snapshotRoute), 1);

    auto ended = std::make_shared<int>(0);
    for (int i = 0; i < 3; ++i)
        posSpawn(countEnd(rig.refresh().loadCatalog(), ended));
    // Lets one answer go while the route stays held, so the follow-up run stops at its own
    // snapshot request. releaseAll ends the hold too, which is why the awaited load at the end of
    // this test gets through.
    rig.cloud.releaseOne("GET", snapshotRoute);
    // The running refresh ends; exactly one more starts, and every caller waits for it.
    QTRY_COMPARE(rig.cloud.heldCount("GET", snapshotRoute), 1);
    // The first run is over, yet no caller has returned: it began before they asked, so its result
    // may be older than what they want.
    QCOMPARE(*ended, 0);
    rig.cloud.releaseAll("GET", snapshotRoute);
    QTRY_COMPARE(*ended, 3);
    // Four wishes to load, one from signing in and three from the calls, cost two runs.
    QCOMPARE(rig.requests(snapshotRoute), 2);
    QCOMPARE(rig.state().catalogStatus, CatalogStatus::ready);
    // With nothing running there is nothing to join, so this call starts a third run.
    await(rig.refresh().loadCatalog());
    QCOMPARE(rig.requests(snapshotRoute), 3);
}

void TestCashierController::forcedRequestStaysForcedWhenJoined()
{
    Rig rig;
    rig.serveCatalog();
    // The entry equals the snapshot, so an unforced run has no reason to ask for the menus. A
    // menus request can then only come from the forced run.
    rig.saveCache(QStringLiteral("zh-CN"), menusAnswer("zh-CN"), tablesAnswer("A1"));
    rig.cloud.hold("GET", snapshotRoute);
    rig.signIn();
    QTRY_COMPARE(rig.cloud.heldCount("GET", snapshotRoute), 1);

    auto ended = std::make_shared<int>(0);
    posSpawn(countEnd(rig.refresh().loadCatalog(true), ended));
    // The unforced call comes second on purpose: if the latest caller decided, it would wipe out
    // the force asked for before it.
    posSpawn(countEnd(rig.refresh().loadCatalog(), ended));
    rig.cloud.releaseAll("GET", snapshotRoute);
    QTRY_COMPARE(*ended, 2);
    // The first run matched the cache; the joined run stayed forced and downloaded.
    QCOMPARE(rig.requests(snapshotRoute), 2);
    QCOMPARE(rig.requests(menusRoute), 1);
}

void TestCashierController::languageSwitchDropsTheOldDownload()
{
    Rig rig;
    rig.serveCatalog();
    rig.cloud.hold("GET", menusRoute);
    rig.signIn();
    QTRY_COMPARE(rig.cloud.heldCount("GET", menusRoute), 1);

    // Spawned and not awaited, because setLanguage ends only when the catalog has been loaded
    // again, and that waits for answers held here.
    posSpawn(rig.controller->setLanguage("es"));
    rig.cloud.releaseOne("GET", menusRoute);
    QTRY_COMPARE(rig.cloud.heldCount("GET", menusRoute), 1);
    // The old language's answer came and went without a trace.
    QCOMPARE(rig.state().catalogStatus, CatalogStatus::loading);
    QVERIFY(rig.state().items.isEmpty());
    // The request now held was made after the switch, so it has to ask for the new language.
    QCOMPARE(rig.cloud.requests("GET", menusRoute).last().query.queryItemValue("lang_code"),
        QStringLiteral("es"));

    rig.cloud.releaseAll("GET", menusRoute);
    QVERIFY(rig.waitReady());
    QCOMPARE(rig.state().items.first().name, QStringLiteral("Fideos"));
}

void TestCashierController::cachedCatalogShowsBeforeTheServiceAnswers()
{
    Rig rig;
    rig.serveCatalog();
    rig.signIn();
    QVERIFY(rig.waitReady());
    QCOMPARE(rig.state().items.first().name, QStringLiteral("Noodles"));

    // Saved after the first refresh has finished, so the Spanish entry is ready before the switch
    // looks for it.
    rig.saveCache(QStringLiteral("es"), menusAnswer("es"), tablesAnswer("A1"));
    rig.cloud.hold("GET", snapshotRoute);
    posSpawn(rig.controller->setLanguage("es"));
    // The snapshot request is held, so the service has said nothing yet and the Spanish dish on
    // the screen can only come from the cache.
    QTRY_COMPARE(rig.cloud.heldCount("GET", snapshotRoute), 1);
    QCOMPARE(rig.state().catalogStatus, CatalogStatus::ready);
    QCOMPARE(rig.state().items.first().name, QStringLiteral("Fideos"));
    rig.cloud.releaseAll("GET", snapshotRoute);

    // A context without a cached catalog shows the progress instead.
    rig.cloud.hold("GET", snapshotRoute);
    // No entry was saved for "de". The old dishes do not stand in for it, and the status goes back
    // to loading until the service answers.
    posSpawn(rig.controller->setLanguage("de"));
    QTRY_COMPARE(rig.state().catalogStatus, CatalogStatus::loading);
    rig.cloud.releaseAll("GET", snapshotRoute);
    QVERIFY(rig.waitReady());
}

void TestCashierController::matchingSnapshotSkipsTheMenus()
{
    Rig rig;
    rig.serveCatalog();
    // The cached and the served table have different names, to show that the tables are fetched
    // anew even when the menus are taken from the cache.
    rig.cloud.on("GET", tablesRoute, FakeReply::json(tablesAnswer(QStringLiteral("fresh"))));
    rig.saveCache(QStringLiteral("zh-CN"), menusAnswer("en"), tablesAnswer("cached"));
    rig.signIn();
    // value(0) gives an empty table while the list is still empty; first() must not be called on
    // an empty list.
    QTRY_COMPARE(rig.state().tables.value(0).name, QStringLiteral("fresh"));
    QCOMPARE(rig.requests(menusRoute), 0);
    QCOMPARE(rig.state().items.first().name, QStringLiteral("Noodles"));
    QCOMPARE(rig.state().catalogError, QString());
    // The cache is written once the screen has its catalog.
    QVERIFY(rig.waitReady());
    const auto entry
        = await(rig.cache->load(0, QStringLiteral("zh-CN"), QStringLiteral("dine_in"), 101));
    // The entry is written again although the menus did not change, so the next start shows the
    // fresh tables.
    QCOMPARE(entry->tables, tablesAnswer(QStringLiteral("fresh")));
}

void TestCashierController::newerTablesAnswerWins()
{
    Rig rig;
    rig.serveCatalog();
    int served = 0;
    rig.cloud.on("GET", tablesRoute, [&served](const RecordedRequest &) {
        // Requests are counted as they arrive: the catalog refresh gets "older", the table refresh
        // started after it gets "newer".
        return FakeReply::json(tablesAnswer(++served == 1 ? "older" : "newer"));
    });
    rig.cloud.hold("GET", tablesRoute);
    rig.signIn();
    QTRY_COMPARE(rig.cloud.heldCount("GET", tablesRoute), 1);
    auto ended = std::make_shared<int>(0);
    posSpawn(countEnd(rig.refresh().refreshTables(), ended));
    QTRY_COMPARE(rig.cloud.heldCount("GET", tablesRoute), 2);

    // The table refresh began last and answers first; the catalog keeps its tables.
    rig.cloud.releaseOne("GET", tablesRoute, 1);
    QTRY_COMPARE(*ended, 1);
    QCOMPARE(rig.state().tables.value(0).name, QStringLiteral("newer"));
    rig.cloud.releaseAll("GET", tablesRoute);
    QVERIFY(rig.waitReady());
    // The late answer is ignored for the tables only; the refresh it belongs to still brings its
    // dish.
    QCOMPARE(rig.state().items.size(), 1);
    QCOMPARE(rig.state().tables.value(0).name, QStringLiteral("newer"));
    const auto entry
        = await(rig.cache->load(0, QStringLiteral("zh-CN"), QStringLiteral("dine_in"), 101));
    // The cache has to take the tables shown on the screen too, or the next start would bring the
    // older ones back.
    QCOMPARE(entry->tables, tablesAnswer(QStringLiteral("newer")));
}

void TestCashierController::revalidationDelay_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("seconds");
    // Delays are kept between 5 and 1800 seconds. A hint 2 seconds ahead becomes 5, one 2 hours
    // ahead (7200 seconds) becomes 1800, and one in the past also becomes 5.
    QTest::newRow("2 s ahead") << "2026-03-01T12:00:02Z" << 5;
    QTest::newRow("10 min ahead") << "2026-03-01T12:10:00Z" << 600;
    // 13:10 at +01:00 is 12:10 UTC, 10 minutes or 600 seconds ahead; reading it without its offset
    // would give 4200 seconds, cut to 1800.
    QTest::newRow("in another zone") << "2026-03-01T13:10:00+01:00" << 600;
    QTest::newRow("2 h ahead") << "2026-03-01T14:00:00Z" << 1800;
    QTest::newRow("past") << "2026-03-01T11:00:00Z" << 5;
    // A missing or unreadable hint is not clamped but replaced by the default of 900 seconds.
    QTest::newRow("none") << "" << 900;
    QTest::newRow("unreadable") << "tomorrow" << 900;
}

void TestCashierController::revalidationDelay()
{
    QFETCH(QString, hint);
    QFETCH(int, seconds);
    // The same instant as the rig's clock, so one expected value serves both the plain function
    // and the timer.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const std::optional<QString> given = hint.isEmpty() ? std::nullopt : std::optional(hint);
    QCOMPARE(cashierCatalogRevalidationDelay(given, now), std::chrono::seconds(seconds));

    // A finished refresh arms the timer by the snapshot's hint.
    Rig rig;
    rig.serveCatalog(hint);
    rig.signIn();
    QVERIFY(rig.waitReady());
    QCOMPARE(rig.refresh().revalidationInterval(),
        std::optional<std::chrono::milliseconds>(std::chrono::seconds(seconds)));
}

void TestCashierController::unauthorizedSnapshotSignsOut()
{
    Rig rig;
    rig.serveCatalog();
    rig.cloud.on("GET", snapshotRoute,
        FakeReply::error(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("expired")));
    rig.signIn();
    QTRY_COMPARE(rig.unauthorized, 1);
    QVERIFY(settled());
    // A rejected session is handed to the handler and is not shown as a failed catalog: the status
    // stays at loading, no error text appears and no timer is armed to try again.
    QCOMPARE(rig.state().catalogStatus, CatalogStatus::loading);
    QCOMPARE(rig.state().catalogError, QString());
    QVERIFY(!rig.refresh().revalidationInterval());
}

void TestCashierController::failuresWithAndWithoutACatalog()
{
    Rig rig;
    rig.serveCatalog();
    rig.cloud.on("GET", snapshotRoute,
        FakeReply::error(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("down")));
    rig.signIn();
    QTRY_COMPARE(rig.state().catalogStatus, CatalogStatus::error);
    QCOMPARE(rig.state().catalogError, rig.text("cashier.menu_load_failed"));
    // The failed snapshot brought no hint, so the timer is armed with the default delay; the till
    // recovers without anyone asking.
    QCOMPARE(rig.refresh().revalidationInterval(),
        std::optional<std::chrono::milliseconds>(std::chrono::seconds(900)));

    // Registers the routes again, so the good snapshot answer takes the place of the 503.
    rig.serveCatalog();
    await(rig.refresh().loadCatalog());
    QCOMPARE(rig.state().catalogStatus, CatalogStatus::ready);
    QCOMPARE(rig.state().catalogError, QString());

    // With dishes shown, a failure keeps them and says so; a bad answer counts as a failure.
    rig.cloud.on("GET", menusRoute, FakeReply::json({ { "items", QJsonObject() } }));
    // Forced, because the load before it cached a catalog that matches the snapshot; an unforced
    // load would skip the menus and never meet the bad answer.
    await(rig.refresh().loadCatalog(true));
    QCOMPARE(rig.state().catalogStatus, CatalogStatus::ready);
    QCOMPARE(rig.state().catalogError, rig.text("cashier.catalog_refresh_failed"));
    QCOMPARE(rig.state().items.size(), 1);

    rig.cloud.on("GET", tablesRoute,
        FakeReply::error(500, QStringLiteral("FAILED"), QStringLiteral("boom")));
    await(rig.refresh().refreshTables());
    // A failed table refresh is reported in a field of its own, apart from the catalog error, and
    // the tables already shown stay.
    QCOMPARE(rig.state().tableRefreshError, rig.text("cashier.catalog_refresh_failed"));
    QCOMPARE(rig.state().tables.size(), 1);
}

void TestCashierController::unmappableCacheEntryGoesOnline()
{
    Rig rig;
    rig.serveCatalog();
    // The entry has a version and a key, so the cache stores and returns it. The fault lies
    // deeper: a dish without an id, whose name is a number, cannot be turned into a menu item.
    QJsonObject broken = menusAnswer("zh-CN", 6);
    broken.insert("items",
        QJsonArray { QJsonObject { { "categories",
            QJsonArray {
                QJsonObject { { "items", QJsonArray { QJsonObject { { "name", 5 } } } } } } } } });
    rig.saveCache(QStringLiteral("zh-CN"), broken, tablesAnswer("A1"));
    rig.signIn();
    QVERIFY(rig.waitReady());
    QCOMPARE(rig.state().items.first().name, QStringLiteral("Noodles"));
    // The menu was downloaded, yet the notice about the cache stays beside it until the next
    // refresh succeeds.
    QCOMPARE(rig.state().catalogError, rig.text("cashier.catalog_cache_unavailable"));
    QCOMPARE(rig.requests(menusRoute), 1);
    // The next refresh finds a good entry again.
    await(rig.refresh().loadCatalog());
    QCOMPARE(rig.state().catalogError, QString());
}

void TestCashierController::languageChangeRenamesTicketLines()
{
    Rig rig;
    rig.serveCatalog();
    rig.signIn();
    QVERIFY(rig.waitReady());
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {});
    QCOMPARE(rig.state().lines.first().name, QStringLiteral("Noodles"));
    // Awaiting the switch includes the reload, so the checks need no further waiting. Both
    // languages serve the dish under the same ids, which lets the ticket line be matched and
    // renamed.
    await(rig.controller->setLanguage("es"));
    QCOMPARE(rig.state().catalogStatus, CatalogStatus::ready);
    QCOMPARE(rig.state().lines.first().name, QStringLiteral("Fideos"));
    QCOMPARE(rig.cloud.requests("GET", menusRoute).last().query.queryItemValue("lang_code"),
        QStringLiteral("es"));
}

void TestCashierController::demoRestaurantMenuIsCachedAcrossARestart()
{
    SessionDevice device;
    DemoRestaurant demo(device.cloud, 9);
    QTemporaryDir cacheDir;
    const QString cacheFolder = cacheDir.path();
    // The folder has to be set before signing in, since the controller starts loading and caching
    // from then on.
    keepCatalogCacheIn(device, cacheFolder);
    // A pointer and not a reference, because the restart below brings another controller and this
    // one is set to it.
    CashierController *cashier = &signInAtDemo(device);
    QCOMPARE(device.state().phase, PosSessionPhase::authenticated);
    QVERIFY(
        QTest::qWaitFor([&] { return cashier->state().catalogStatus == CatalogStatus::ready; }));
    const CashierState signedIn = cashier->state();
    QCOMPARE(signedIn.categories.first().id, QStringLiteral("__all__"));
    QVERIFY(signedIn.items.size() >= 10);
    QCOMPARE(signedIn.tables.size(), 13);
    const auto soldOut = std::find_if(signedIn.items.cbegin(), signedIn.items.cend(),
        [](const MenuItem &item) { return item.soldOut; });
    // This dish and the set below prove that sold-out marks and option groups nested inside sets
    // come through the mapping; the comparison after the restart then covers them in the cache as
    // well.
    QVERIFY(soldOut != signedIn.items.cend());
    const auto set = std::find_if(signedIn.items.cbegin(), signedIn.items.cend(),
        [](const MenuItem &item) { return !item.comboGroups.isEmpty(); });
    QVERIFY(set != signedIn.items.cend());
    QVERIFY(!set->comboGroups.first().options.first().specGroups.isEmpty());
    QVERIFY(signedIn.items.first().imageUrl.startsWith(device.cloud.baseUrl()));
    // The file appears only after the screen is ready. Restarting before that would find no cached
    // menu.
    QVERIFY(QTest::qWaitFor([&] { return QDir(cacheFolder).entryList(QDir::Files).size() == 1; }));

    // The next start over the same data shows the cached menu while the service is silent.
    device.cloud.hold("GET", snapshotRoute);
    device.cloud.hold("GET", tablesRoute);
    device.start();
    cashier = &device.scope->read(cashierControllerProvider);
    QVERIFY(
        QTest::qWaitFor([&] { return device.state().phase == PosSessionPhase::authenticated; }));
    QVERIFY(
        QTest::qWaitFor([&] { return cashier->state().catalogStatus == CatalogStatus::ready; }));
    // Waits until the refresh has really reached the service. Only then does an unchanged state
    // show that the cached menu stands while the answer is pending.
    QTRY_COMPARE(device.cloud.heldCount("GET", snapshotRoute), 1);
    QCOMPARE(cashier->state().catalogStatus, CatalogStatus::ready);
    // The complete lists are compared, so a field lost on the way through the cache would fail
    // here.
    QCOMPARE(cashier->state().items, signedIn.items);
    QCOMPARE(cashier->state().tables, signedIn.tables);
    device.cloud.releaseAll("GET", snapshotRoute);
    device.cloud.releaseAll("GET", tablesRoute);
    // The timer is armed when a refresh ends, so waiting for it lets the released requests finish
    // before the device and the cloud are torn down.
    QVERIFY(QTest::qWaitFor(
        [&] { return cashier->catalogRefresh().revalidationInterval().has_value(); }));
}

// Runs on a core application: timers and sockets get their event loop, and no display is needed.
QTEST_GUILESS_MAIN(TestCashierController)
#include "tst_cashier_controller.moc"
