// A large restaurant's catalog: a menus answer of 2,000 dishes (every dish with a spec group,
// every fourth a combo whose components have options, tags and allergens on all) and a tables
// answer of 200 tables with sessions and open orders. Parsing the answers' JSON text runs
// first as the baseline the mapping is measured against; then the cached catalog is read into
// a cashier's state, and a refreshed one is saved; last, what the UI thread spends on a save and
// a load when the local database's worker carries them.
// Not run by CTest: build the target bench_cashier_catalog and run it
// (`build/tests/bench_cashier_catalog -iterations 20`).

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/data/catalog_mapping.h"
#include "features/cashier/data/pos_catalog_cache_repository.h"
#include "features/cashier/data/table_mapping.h"
#include "cashier/large_catalog_fixture.h"
#include "support/in_memory_preferences_store.h"
#include "shared/local_queue/pos_local_database.h"
#include "support/qcoro_test.h"

#include <QJsonArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace quorvale;
using namespace quorvale::test;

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

    void saveCatalog()
    {
        POSCatalogCacheRepository cache(
            std::make_shared<FilePOSCatalogCacheStore>(m_cacheDir.path()));
        QBENCHMARK
        {
            test::await(cache.save(0, "en", m_menus, "dine_in", 101, m_tables));
        }
    }

    void loadCatalog()
    {
        POSCatalogCacheRepository cache(
            std::make_shared<FilePOSCatalogCacheStore>(m_cacheDir.path()));
        test::await(cache.save(0, "en", m_menus, "dine_in", 101, m_tables));
        std::optional<POSCatalogCacheEntry> entry;
        QBENCHMARK
        {
            entry = test::await(cache.load(0, "en", "dine_in", 101));
        }
        QVERIFY(entry);
    }

    // The cache as a terminal has it, on the local database's worker: the time a save and a
    // load take and the processor time the UI thread spends on them meanwhile, against the
    // JSON parse of the same answers on the UI thread.
    void uiThreadShare()
    {
        QTemporaryDir dataFolder;
        POSLocalDatabase database(openPOSLocalDatabase(dataFolder.path()));
        POSCatalogCacheRepository cache(
            std::make_shared<FilePOSCatalogCacheStore>(m_cacheDir.path()),
            posCatalogCacheWorkerOf(database));
        struct Cost {
            double wallMs = 0;
            double uiCpuMs = 0;
        };
        const auto measure = [](const std::function<void()> &step) {
            QList<double> wall;
            QList<double> cpu;
            for (int round = 0; round < 15; ++round) {
                const double cpuStart = uiThreadCpuMs();
                QElapsedTimer timer;
                timer.start();
                step();
                wall.append(timer.nsecsElapsed() / 1e6);
                cpu.append(uiThreadCpuMs() - cpuStart);
            }
            std::sort(wall.begin(), wall.end());
            std::sort(cpu.begin(), cpu.end());
            return Cost { wall.at(wall.size() / 2), cpu.at(cpu.size() / 2) };
        };
        const Cost parse = measure([this] {
            QJsonDocument::fromJson(m_menusText);
            QJsonDocument::fromJson(m_tablesText);
        });
        const Cost save = measure(
            [&] { test::await(cache.save(0, "en", m_menus, "dine_in", 101, m_tables)); });
        std::optional<POSCatalogCacheEntry> entry;
        const Cost load = measure([&] { entry = test::await(cache.load(0, "en", "dine_in", 101)); });
        QVERIFY(entry);
        std::printf("medians of 15: JSON parse of the answers %.1f ms on the UI thread\n"
                    "  save: %.1f ms, the UI thread busy %.2f ms (%.3f of the parse)\n"
                    "  load: %.1f ms, the UI thread busy %.2f ms (%.3f of the parse)\n",
            parse.wallMs, save.wallMs, save.uiCpuMs, save.uiCpuMs / parse.uiCpuMs, load.wallMs,
            load.uiCpuMs, load.uiCpuMs / parse.uiCpuMs);
    }

private:
    static double uiThreadCpuMs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    QTemporaryDir m_cacheDir;
    QJsonObject m_menus;
    QJsonObject m_tables;
    QByteArray m_menusText;
    QByteArray m_tablesText;
};

QTEST_GUILESS_MAIN(BenchCashierCatalog)
#include "bench_cashier_catalog.moc"
