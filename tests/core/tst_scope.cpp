/*
 * Exercises Scope, which builds objects from providers on first read, keeps them and notes which
 * provider was read while another was being built; the last test covers an async mutex. The shared
 * providers form a small graph: dependentProvider and inPlaceProvider both read counterProvider,
 * so a change to the counter reaches them. Counter and Dependent report their construction and
 * destruction through two file-level counters. QTest runs init() before each test function, so
 * those counts start at zero every time.
 */
#include "core/pos_async.h"
#include "core/scope.h"

#include <QTest>

#include <QCoro/QCoroTimer>

using namespace quorvale;

namespace {

int g_created = 0;
int g_destroyed = 0;

struct Counter {
    explicit Counter(int v) : value(v) { ++g_created; }
    ~Counter() { ++g_destroyed; }
    int value;
};

struct Dependent {
    explicit Dependent(Counter &c) : base(c.value) { ++g_created; }
    ~Dependent() { ++g_destroyed; }
    int base;
};

// Not counted in g_created or g_destroyed; resets tells how often the same object was refreshed.
struct InPlace {
    int base = 0;
    int resets = 0;
};

const Provider<Counter> counterProvider{{"counterProvider"},
                                        [](Scope &) { return std::make_unique<Counter>(1); }};
const Provider<Dependent> dependentProvider{
    {"dependentProvider"},
    [](Scope &s) { return std::make_unique<Dependent>(s.read(counterProvider)); }};
// The second callback refreshes an existing object, so pointers to it stay valid when
// counterProvider changes.
const Provider<InPlace> inPlaceProvider{
    {"inPlaceProvider"},
    [](Scope &s) {
        auto made = std::make_unique<InPlace>();
        made->base = s.read(counterProvider).value;
        return made;
    },
    [](InPlace &p, Scope &s) {
        ++p.resets;
        p.base = s.read(counterProvider).value;
    }};

struct Holdable {
    int phase = 0;
};
// The factory makes a shared_ptr because the holders share ownership and decide how long the
// object lives.
const AutoDisposeProvider<Holdable> holdableProvider{
    {"holdableProvider"}, [](Scope &) { return std::make_shared<Holdable>(); }};

} // namespace

class TestScope : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_created = 0;
        g_destroyed = 0;
    }

    void createsLazilyOncePerScope()
    {
        Scope scope;
        QVERIFY(!scope.exists(counterProvider));
        Counter &first = scope.read(counterProvider);
        Counter &second = scope.read(counterProvider);
        QCOMPARE(&first, &second);
        QCOMPARE(g_created, 1);

        Scope other;
        // Both scopes are alive here, so different addresses prove different instances.
        QVERIFY(&other.read(counterProvider) != &first);
    }

    void overrideReplacesFactoryAndExistingInstance()
    {
        Scope scope;
        QCOMPARE(scope.read(counterProvider).value, 1);
        scope.override(counterProvider, [](Scope &) { return std::make_unique<Counter>(7); });
        // The old instance goes during override() itself, before the next read.
        QCOMPARE(g_destroyed, 1);
        QCOMPARE(scope.read(counterProvider).value, 7);
    }

    void invalidatingDisposesDependentsWhichRebuild()
    {
        Scope scope;
        Dependent *before = &scope.read(dependentProvider);
        QCOMPARE(before->base, 1);
        // One read builds two objects: the Dependent and the Counter its factory asks for.
        QCOMPARE(g_created, 2);

        scope.override(counterProvider, [](Scope &) { return std::make_unique<Counter>(5); });
        QVERIFY(!scope.exists(dependentProvider));
        // Counter(1) and the Dependent built from it are both gone, so before must not be used any
        // more.
        QCOMPARE(g_destroyed, 2);
        QCOMPARE(scope.read(dependentProvider).base, 5);
    }

    void invalidatingADependentLeavesItsDependency()
    {
        Scope scope;
        scope.read(dependentProvider);
        scope.invalidate(dependentProvider);
        QVERIFY(scope.exists(counterProvider));
        QVERIFY(!scope.exists(dependentProvider));
    }

    void resettableInstanceStaysAndRereadsFreshDependencies()
    {
        Scope scope;
        InPlace *held = &scope.read(inPlaceProvider);
        QCOMPARE(held->base, 1);
        scope.override(counterProvider, [](Scope &) { return std::make_unique<Counter>(9); });
        QCOMPARE(&scope.read(inPlaceProvider), held);
        QCOMPARE(held->resets, 1);
        QCOMPARE(held->base, 9);
        // The reset read the dependency again, so the edge is still there.
        scope.invalidate(counterProvider);
        // Nothing reads between invalidate() and this check, so the reset has to run inside
        // invalidate(): one from the override, one from here.
        QCOMPARE(held->resets, 2);
    }

    void autoDisposeLivesWhileHeld()
    {
        Scope scope;
        // Without a holder every read is a fresh first state.
        scope.read(holdableProvider)->phase = 3;
        QCOMPARE(scope.read(holdableProvider)->phase, 0);

        auto holder = scope.hold(holdableProvider);
        holder->phase = 4;
        QCOMPARE(scope.read(holdableProvider)->phase, 4);
        QCOMPARE(scope.hold(holdableProvider).get(), holder.get());

        holder.reset();
        // The phase of 4 went away with the last holder.
        QCOMPARE(scope.read(holdableProvider)->phase, 0);
    }

    void destroysDependentsBeforeDependencies()
    {
        std::vector<QString> order;
        struct Tracked {
            Tracked(std::vector<QString> *l, QString n) : log(l), name(std::move(n)) {}
            ~Tracked() { log->push_back(name); }
            std::vector<QString> *log;
            QString name;
        };
        // The static providers outlive this function and their lambdas capture nothing, so they
        // reach the local list through this pointer.
        static std::vector<QString> *log = nullptr;
        log = &order;
        static const Provider<Tracked> base{{"base"}, [](Scope &) {
                                                return std::make_unique<Tracked>(log, "base");
                                            }};
        static const Provider<Tracked> top{{"top"}, [](Scope &s) {
                                               s.read(base);
                                               return std::make_unique<Tracked>(log, "top");
                                           }};
        {
            // The inner block ends the scope before the comparison, while order is still alive for
            // the destructors to write to.
            Scope scope;
            scope.read(top);
        }
        QCOMPARE(order, (std::vector<QString>{"top", "base"}));
    }

    void asyncMutexHandsTurnsOverInOrder()
    {
        PosAsyncMutex mutex;
        QStringList log;
        auto worker = [&](QString name) -> QCoro::Task<> {
            // The lock lives in the coroutine frame across the sleep, so the others wait until
            // this worker has ended.
            const PosAsyncMutex::Lock turn = co_await mutex.lock();
            log << name + QStringLiteral(" in");
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            log << name + QStringLiteral(" out");
        };
        auto first = worker(QStringLiteral("a"));
        auto second = worker(QStringLiteral("b"));
        auto third = worker(QStringLiteral("c"));
        // Three workers log two entries each; waiting here runs the event loop that the timers
        // need.
        QTRY_COMPARE(log.size(), 6);
        QCOMPARE(log, (QStringList{"a in", "a out", "b in", "b out", "c in", "c out"}));
        // Free again: the next one goes in at once.
        auto fourth = worker(QStringLiteral("d"));
        QCOMPARE(log.last(), QStringLiteral("d in"));
        QTRY_COMPARE(log.last(), QStringLiteral("d out"));
    }
};

QTEST_GUILESS_MAIN(TestScope)
#include "tst_scope.moc"
