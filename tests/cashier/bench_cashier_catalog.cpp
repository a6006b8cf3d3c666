// A large restaurant's catalog: a menus answer of 2,000 dishes (every dish with a spec group,
// every fourth a combo whose components have options, tags and allergens on all) and a tables
// answer of 200 tables with sessions and open orders. Parsing the answers' JSON text runs
// first as the baseline the mapping is measured against; then the cached catalog is read into
// a cashier's state, and a refreshed one is saved.
// Not run by CTest: build the target bench_cashier_catalog and run it
// (`build/tests/bench_cashier_catalog -iterations 20`).

#include "cashier/large_catalog_fixture.h"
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
using namespace quorvale::test;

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
