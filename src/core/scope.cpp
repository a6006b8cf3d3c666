/*
 * Builds one instance per provider on first use, keeps it, and records which providers were built
 * from it. While a provider is being made it sits on the m_creating stack, so a nested resolve
 * knows whom to note as its dependent. Those edges drive invalidate, and the creation order drives
 * the destructor. QML code finds the Scope through a property on the engine, which attach must set
 * before of can return it.
 */
#include "core/scope.h"

#include <QJSEngine>
#include <QVariant>

#include <algorithm>

namespace quorvale {

namespace {
constexpr const char *kScopeProperty = "_quorvale_scope";
}

Scope::Scope(QObject *parent) : QObject(parent) {}

Scope::~Scope()
{
    // Dependents go before what they were built from.
    while (!m_creationOrder.empty()) {
        const auto *provider = m_creationOrder.back();
        m_creationOrder.pop_back();
        // The entry leaves the map before its object is released, so a destructor that looks into
        // the Scope no longer finds it.
        auto it = m_entries.find(provider);
        if (it != m_entries.end()) {
            auto instance = std::move(it->second.instance.object);
            m_entries.erase(it);
            instance.reset();
        }
    }
}

void Scope::noteDependency(const detail::ProviderBase *dependency)
{
    // With nothing under construction, the read comes from ordinary code and leaves no edge.
    if (m_creating.empty())
        return;
    const auto *dependent = m_creating.back();
    // A reset that reads its own provider gets here. An edge to itself would make
    // collectDependents recurse without end.
    if (dependent == dependency)
        return;
    auto it = m_entries.find(dependency);
    if (it != m_entries.end())
        it->second.dependents.insert(dependent);
}

Scope::Entry &Scope::resolve(const detail::ProviderBase *provider,
                             const std::function<Instance(Scope &)> &make)
{
    auto it = m_entries.find(provider);
    if (it == m_entries.end()) {
        // A provider with no entry that is already on the stack is still being made further up,
        // which means a cycle. The check disappears when Qt asserts are compiled out.
        Q_ASSERT_X(std::find(m_creating.begin(), m_creating.end(), provider) == m_creating.end(),
                   provider->name, "provider depends on itself");
        m_creating.push_back(provider);
        Instance instance;
        try {
            instance = make(*this);
        } catch (...) {
            m_creating.pop_back();
            throw;
        }
        m_creating.pop_back();
        it = m_entries.emplace(provider, Entry{std::move(instance), {}}).first;
        // Recorded only after make has returned, so whatever it resolved stands earlier. If A
        // reads B while being made, the order is B, A, and the destructor disposes of A first.
        m_creationOrder.push_back(provider);
    }
    noteDependency(provider);
    return it->second;
}

void Scope::collectDependents(const detail::ProviderBase *provider,
                              std::vector<const detail::ProviderBase *> &order)
{
    auto it = m_entries.find(provider);
    // A provider can be listed as a dependent without having an entry, for example when its make
    // threw after reading this one.
    if (it == m_entries.end())
        return;
    for (const auto *dependent : it->second.dependents)
        collectDependents(dependent, order);
    if (std::find(order.begin(), order.end(), provider) == order.end())
        order.push_back(provider);
}

void Scope::invalidate(const detail::ProviderBase *provider)
{
    // Dependents come before what they were built from in `order`.
    std::vector<const detail::ProviderBase *> order;
    collectDependents(provider, order);
    std::vector<const detail::ProviderBase *> toReset;
    for (const auto *p : order) {
        auto it = m_entries.find(p);
        if (it == m_entries.end())
            continue;
        // The old edges are dropped because rebuilding or resetting the dependents records them
        // afresh.
        it->second.dependents.clear();
        if (it->second.instance.reset) {
            toReset.push_back(p);
            continue;
        }
        auto instance = std::move(it->second.instance.object);
        m_entries.erase(it);
        m_creationOrder.erase(std::remove(m_creationOrder.begin(), m_creationOrder.end(), p),
                              m_creationOrder.end());
        instance.reset();
    }
    // Objects that QML holds stay and return to their first state, after what they depend on
    // has been disposed, so that they read fresh collaborators.
    for (auto it = toReset.rbegin(); it != toReset.rend(); ++it) {
        // Looked up again because an earlier reset may have added or removed entries.
        auto entry = m_entries.find(*it);
        if (entry == m_entries.end())
            continue;
        // Placed on the stack as if being made, so that what the reset reads notes this provider
        // as its dependent.
        m_creating.push_back(*it);
        entry->second.instance.reset(entry->second.instance.object.get(), *this);
        m_creating.pop_back();
    }
}

void Scope::attach(QJSEngine *engine)
{
    engine->setProperty(kScopeProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

Scope *Scope::of(QJSEngine *engine)
{
    if (!engine)
        return nullptr;
    // A property that was never set, or that holds something other than a Scope, gives null.
    return qobject_cast<Scope *>(engine->property(kScopeProperty).value<QObject *>());
}

} // namespace quorvale
