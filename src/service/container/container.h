#pragma once

// The state container: every state holder is created lazily on first read and lives until the
// container goes. A subsystem makes a type creatable by specialising Provider<T>; a test builds
// its own container and may put fakes in first.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tindral {

class Container;

template<class T>
struct Provider; // static std::unique_ptr<T> create(Container &);

// The opt-in of a type built from nothing, as Impl when T is an interface:
// `template<> struct Provider<X> : DefaultProvider<X> {};`. The primary template stays without a
// body so that a type nobody made creatable fails to build instead of appearing empty.
template<class T, class Impl = T>
struct DefaultProvider
{
    static std::unique_ptr<T> create(Container &) { return std::make_unique<Impl>(); }
};

class Container final
{
public:
    Container() = default;
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;
    ~Container()
    {
        // Later holders may use earlier ones while they go: destroy in reverse creation order.
        while (!m_order.empty()) {
            const std::type_index key = m_order.back();
            m_order.pop_back();
            m_items.erase(key);
        }
    }

    template<class T>
    T &read()
    {
        if (T *existing = find<T>())
            return *existing;
        std::unique_ptr<T> created = Provider<T>::create(*this);
        T *raw = created.get();
        store<T>(std::move(created));
        return *raw;
    }

    // Registers an instance (a fake in tests, an implementation from a higher subsystem).
    template<class T>
    T &put(std::unique_ptr<T> instance)
    {
        Q_ASSERT(!find<T>());
        T *raw = instance.get();
        store<T>(std::move(instance));
        return *raw;
    }

    // For interfaces: a pointer registered by a higher subsystem, or null when none is.
    template<class T>
    [[nodiscard]] T *find()
    {
        const auto it = m_items.find(std::type_index(typeid(T)));
        return it == m_items.end() ? nullptr : static_cast<T *>(it->second.get());
    }

    // Registers an object owned elsewhere under an interface type.
    template<class T>
    void registerRef(T &instance)
    {
        Q_ASSERT(!find<T>());
        m_items.emplace(std::type_index(typeid(T)), Holder(&instance, [](void *) {}));
        m_order.push_back(std::type_index(typeid(T)));
    }

private:
    using Holder = std::unique_ptr<void, std::function<void(void *)>>;

    template<class T>
    void store(std::unique_ptr<T> instance)
    {
        m_items.emplace(std::type_index(typeid(T)),
                        Holder(instance.release(), [](void *p) { delete static_cast<T *>(p); }));
        m_order.push_back(std::type_index(typeid(T)));
    }

    std::unordered_map<std::type_index, Holder> m_items;
    std::vector<std::type_index> m_order;
};

} // namespace tindral
