// A large restaurant's catalog: a menus answer of 2,000 dishes (every dish with a spec group,
// every fourth a combo whose components have options, tags and allergens on all) and a tables
// answer of 200 tables with sessions and open orders. Parsing the answers' JSON text runs
// first as the baseline the mapping is measured against; then the cached catalog is read into
// a cashier's state, and a refreshed one is saved.
// Not run by CTest: build the target bench_cashier_catalog and run it
// (`build/tests/bench_cashier_catalog -iterations 20`).

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/data/catalog_mapping.h"
#include "features/cashier/data/pos_catalog_cache_repository.h"
#include "features/cashier/data/table_mapping.h"
#include "support/in_memory_preferences_store.h"
#include "support/qcoro_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace quorvale;

namespace {

// Milliseconds of processor time the calling thread has used so far: what the cache costs the
// screen's thread when its work runs elsewhere.
double callerThreadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Runs `work` `rounds` times and prints the calling thread's processor time per round.
template <class Work> void printCallerCost(const char *what, int rounds, Work work)
{
    const double start = callerThreadMs();
    for (int round = 0; round < rounds; ++round)
        work();
    std::printf("%s: %.1f ms of the calling thread per round\n", what,
        (callerThreadMs() - start) / rounds);
    std::fflush(stdout);
}

QJsonObject specGroup(int id)
{
    QJsonArray options;
    for (int o = 0; o < 3; ++o) {
        options.append(QJsonObject { { "spec_option_id", id * 10 + o },
            { "name", QStringLiteral("Option %1").arg(o) }, { "price_delta_minor", o * 50 },
            { "is_default", o == 0 } });
    }
    return { { "spec_group_id", id }, { "name", "Size" }, { "selection_type", "single" },
        { "is_required", true }, { "min_select", 1 }, { "max_select", 1 }, { "options", options } };
}

QJsonObject dish(int id)
{
    QJsonObject out {
        { "menu_item_id", id },
        { "name", QStringLiteral("Dish %1").arg(id) },
        { "unit_price_minor", 800 + id % 700 },
        { "search_code", QStringLiteral("D%1").arg(id) },
        { "production_name", QStringLiteral("Kitchen %1").arg(id) },
        { "sales_social_proof",
            QJsonObject { { "mode", "approximate" }, { "quantity_threshold", 50 } } },
        { "images",
            QJsonArray { QJsonObject { { "urls",
                QJsonObject { { "thumb_320_square",
                    QStringLiteral("https://cdn.example/%1.png").arg(id) } } } } } },
        { "tags",
            QJsonArray {
                QJsonObject { { "name", "Spicy" }, { "color", "#d33" }, { "icon_key", "chili" } },
                QJsonObject { { "name", "New" }, { "color", "#3a3" } } } },
        { "allergens",
            QJsonArray { QJsonObject { { "name", "Gluten" }, { "allergen_code", "GL" } },
                QJsonObject { { "name", "Egg" }, { "presence_type", "may_contain" } } } },
        { "spec_groups", QJsonArray { specGroup(id) } },
    };
    if (id % 4 == 0) {
        QJsonArray options;
        for (int o = 1; o <= 4; ++o) {
            options.append(QJsonObject { { "combo_option_id", id * 10 + o },
                { "component_menu_item_id", 90000 + o },
                { "name", QStringLiteral("Side %1").arg(o) }, { "quantity", 1 },
                { "spec_groups", QJsonArray { specGroup(id * 10 + o) } } });
        }
        out.insert("combo_groups",
            QJsonArray { QJsonObject {
                { "combo_group_id", id }, { "name", "Side" }, { "options", options } } });
    }
    return out;
}

QJsonObject sampleMenusAnswer(int dishCount)
{
    QJsonArray categories;
    for (int c = 0; c < 40; ++c) {
        QJsonArray items;
        for (int d = c; d < dishCount; d += 40)
            items.append(dish(d + 1));
        categories.append(QJsonObject { { "category_id", c + 1 },
            { "name", QStringLiteral("Category %1").arg(c + 1) }, { "items", items } });
    }
    return { { "lang_code", "en" }, { "catalog_version", 7 }, { "context_key", "ctx" },
        { "items",
            QJsonArray { QJsonObject {
                { "menu_id", 1 }, { "menu_kind", "primary" }, { "categories", categories } } } } };
}

QJsonObject sampleTablesAnswer(int tableCount)
{
    QJsonArray tables;
    for (int t = 1; t <= tableCount; ++t) {
        QJsonObject table { { "id", t }, { "name", QStringLiteral("T%1").arg(t) },
            { "area_id", t % 4 }, { "area_name", QStringLiteral("Area %1").arg(t % 4) },
            { "capacity", 4 } };
        if (t % 2 == 0) {
            table.insert("occupancy", "occupied");
            table.insert("operational_state", "in_service");
            table.insert("current_session",
                QJsonObject { { "id", t * 100 }, { "guest_count", 3 },
                    { "opened_at", "2026-03-01T11:00:00Z" },
                    { "parties", QJsonArray { QJsonObject { { "open_order_count", 2 } } } } });
            table.insert("active_order_summaries",
                QJsonArray {
                    QJsonObject { { "id", t * 10 + 1 }, { "order_no", "A1" },
                        { "submitted_at", "2026-03-01T11:05:00Z" }, { "total_minor", 3200 } },
                    QJsonObject { { "id", t * 10 + 2 }, { "display_number", "B2" },
                        { "payment_status", "paid" }, { "effective_kds_required", true },
                        { "submitted_at", "2026-03-01T11:10:00Z" } } });
            table.insert("billing_summary",
                QJsonObject {
                    { "total_minor", 6400 }, { "paid_minor", 3200 }, { "due_minor", 3200 } });
        }
        tables.append(table);
    }
    return { { "items", tables } };
}

} // namespace

class BenchCashierCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_cacheDir.isValid());
        m_menus = sampleMenusAnswer(2000);
        m_tables = sampleTablesAnswer(200);
        m_menusText = QJsonDocument(m_menus).toJson(QJsonDocument::Compact);
        m_tablesText = QJsonDocument(m_tables).toJson(QJsonDocument::Compact);
        qInfo("menus answer %lld bytes, tables answer %lld bytes", qlonglong(m_menusText.size()),
            qlonglong(m_tablesText.size()));
    }

    void parseAnswersBaseline()
    {
        QBENCHMARK
        {
            QJsonDocument::fromJson(m_menusText);
            QJsonDocument::fromJson(m_tablesText);
        }
    }

    void mapCatalog()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        CashierCatalog catalog;
        QBENCHMARK
        {
            catalog = buildCatalogFromApi(QStringLiteral("EUR"), m_menus, m_tables, now);
        }
        QCOMPARE(catalog.items.size(), 2000);
        QCOMPARE(catalog.tables.size(), 200);
    }

    void mapTables()
    {
        QList<DiningTable> tables;
        QBENCHMARK
        {
            tables = buildTablesFromApi(m_tables, QStringLiteral("EUR"));
        }
        QCOMPARE(tables.size(), 200);
    }

    // What a start shows before the service answers: the entry read and decoded, the catalog
    // mapped and merged into the cashier's state.
    void cachedCatalogIntoState()
    {
        test::InMemoryPreferencesStore preferences;
        POSCatalogCacheRepository cache(
            std::make_shared<FilePOSCatalogCacheStore>(m_cacheDir.path()));
        test::await(cache.save(0, "en", m_menus, "dine_in", 101, m_tables));
        CashierController controller(preferences);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QBENCHMARK
        {
            const auto entry = test::await(cache.load(0, "en", "dine_in", 101));
            const CashierCatalog catalog
                = buildCatalogFromApi(QStringLiteral("EUR"), entry->menus, entry->tables, now);
            controller.replaceState(controller.catalogState(catalog, controller.state()));
        }
        QCOMPARE(controller.state().items.size(), 2000);
    }

    // The JSON parse against what saving and loading the cache cost the calling thread.
    void callerThreadCosts()
    {
        POSCatalogCacheRepository cache(
            std::make_shared<FilePOSCatalogCacheStore>(m_cacheDir.path()));
        printCallerCost("parsing the answers", 10, [this] {
            QJsonDocument::fromJson(m_menusText);
            QJsonDocument::fromJson(m_tablesText);
        });
        printCallerCost("saving the catalog", 10,
            [&] { test::await(cache.save(0, "en", m_menus, "dine_in", 101, m_tables)); });
        printCallerCost("loading the catalog", 10,
            [&] { QVERIFY(test::await(cache.load(0, "en", "dine_in", 101))); });
    }

    void saveCatalog()
    {
        POSCatalogCacheRepository cache(
            std::make_shared<FilePOSCatalogCacheStore>(m_cacheDir.path()));
        QBENCHMARK
        {
            test::await(cache.save(0, "en", m_menus, "dine_in", 101, m_tables));
        }
    }

private:
    QTemporaryDir m_cacheDir;
    QJsonObject m_menus;
    QJsonObject m_tables;
    QByteArray m_menusText;
    QByteArray m_tablesText;
};

QTEST_GUILESS_MAIN(BenchCashierCatalog)
#include "bench_cashier_catalog.moc"
