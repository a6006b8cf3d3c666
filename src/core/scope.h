#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace quorvale {

class Scope;

namespace detail {
struct ProviderBase {
    const char *name;
};
} // namespace detail

// A lazily created singleton of a Scope. Providers are global constants; their address is their
// identity. `reset`, when given, makes invalidation return the instance to its first state in
// place instead of destroying it (QML keeps the singleton object it was first given, so objects
// that QML sees are never replaced).
template <class T>
struct Provider : detail::ProviderBase {
    using Factory = std::function<std::unique_ptr<T>(Scope &)>;
    Factory create;
    std::function<void(T &, Scope &)> reset = {};
};

// An instance that lives while a holder keeps it; a read without a holder yields a fresh first
// state that nobody else sees.
template <class T>
struct AutoDisposeProvider : detail::ProviderBase {
    using Factory = std::function<std::shared_ptr<T>(Scope &)>;
    Factory create;
};

// The dependency scope: one instance per provider, created on first read. A provider created
// while another one is being read is recorded as its dependency, so invalidating the dependency
// disposes (or resets) the dependents; they are created again on their next read.
class Scope : public QObject
{
    Q_OBJECT
public:
    explicit Scope(QObject *parent = nullptr);
    ~Scope() override;

    template <class T>
    T &read(const Provider<T> &provider)
    {
        Entry &entry = resolve(&provider, [&](Scope &scope) -> Instance {
            auto factory = overrideFor<T>(&provider);
            std::unique_ptr<T> made = factory ? (*factory)(scope) : provider.create(scope);
            Q_ASSERT_X(made, provider.name, "provider created nothing");
            Instance instance;
            instance.object = std::shared_ptr<void>(made.release(),
                                                    [](void *p) { delete static_cast<T *>(p); });
            if (provider.reset) {
                instance.reset = [&provider](void *p, Scope &s) {
                    provider.reset(*static_cast<T *>(p), s);
                };
            }
            return instance;
        });
        return *static_cast<T *>(entry.instance.object.get());
    }

    // The held instance when a holder exists, otherwise a fresh one that is not kept.
    template <class T>
    std::shared_ptr<T> read(const AutoDisposeProvider<T> &provider)
    {
        noteDependency(&provider);
        auto it = m_held.find(&provider);
        if (it != m_held.end()) {
            if (auto alive = std::static_pointer_cast<T>(it->second.lock()))
                return alive;
        }
        return makeAutoDispose(provider);
    }

    // Keeps the auto-disposing instance alive while the returned pointer lives.
    template <class T>
    std::shared_ptr<T> hold(const AutoDisposeProvider<T> &provider)
    {
        auto it = m_held.find(&provider);
        if (it != m_held.end()) {
            if (auto alive = std::static_pointer_cast<T>(it->second.lock()))
                return alive;
        }
        auto made = makeAutoDispose(provider);
        m_held[&provider] = made;
        return made;
    }

    // Replaces what a provider creates; an existing instance (and its dependents) goes away.
    template <class T>
    void override(const Provider<T> &provider, typename Provider<T>::Factory factory)
    {
        m_overrides[&provider] = std::make_shared<typename Provider<T>::Factory>(std::move(factory));
        invalidate(&provider);
    }
    template <class T>
    void override(const AutoDisposeProvider<T> &provider,
                  typename AutoDisposeProvider<T>::Factory factory)
    {
        m_overrides[&provider] =
            std::make_shared<typename AutoDisposeProvider<T>::Factory>(std::move(factory));
    }

    template <class T>
    bool exists(const Provider<T> &provider) const { return m_entries.contains(&provider); }

    // Disposes the provider's instance and, first, everything that was created from it.
    void invalidate(const detail::ProviderBase *provider);
    template <class T>
    void invalidate(const Provider<T> &provider) { invalidate(static_cast<const detail::ProviderBase *>(&provider)); }

    // QML singletons find the scope of their engine through this.
    void attach(QJSEngine *engine);
    static Scope *of(QJSEngine *engine);

private:
    struct Instance {
        std::shared_ptr<void> object;
        std::function<void(void *, Scope &)> reset;
    };
    struct Entry {
        Instance instance;
        std::unordered_set<const detail::ProviderBase *> dependents;
    };

    Entry &resolve(const detail::ProviderBase *provider,
                   const std::function<Instance(Scope &)> &make);
    void noteDependency(const detail::ProviderBase *dependency);
    void collectDependents(const detail::ProviderBase *provider,
                           std::vector<const detail::ProviderBase *> &order);

    template <class T>
    std::shared_ptr<typename Provider<T>::Factory> overrideFor(const Provider<T> *provider) const
    {
        auto it = m_overrides.find(provider);
        if (it == m_overrides.end())
            return {};
        return std::static_pointer_cast<typename Provider<T>::Factory>(it->second);
    }
    template <class T>
    std::shared_ptr<T> makeAutoDispose(const AutoDisposeProvider<T> &provider)
    {
        auto it = m_overrides.find(&provider);
        if (it != m_overrides.end())
            return (*std::static_pointer_cast<typename AutoDisposeProvider<T>::Factory>(it->second))(*this);
        return provider.create(*this);
    }

    std::unordered_map<const detail::ProviderBase *, Entry> m_entries;
    std::unordered_map<const detail::ProviderBase *, std::shared_ptr<void>> m_overrides;
    std::unordered_map<const detail::ProviderBase *, std::weak_ptr<void>> m_held;
    std::vector<const detail::ProviderBase *> m_creating;
    std::vector<const detail::ProviderBase *> m_creationOrder;
};

} // namespace quorvale
