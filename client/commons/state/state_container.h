#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

// Owns the client's state holders. A holder is created on first use (`get<T>()`, which constructs
// `T(StateContainer&)`, or calls the factory added for T) and lives until the container dies. A child
// container (a dialog's scope) creates fresh holders for the types it overrides and hands out its parent's
// for the rest.
class StateContainer {
  public:
    explicit StateContainer(StateContainer* parent = nullptr) : parent_(parent) {}
    ~StateContainer();
    StateContainer(const StateContainer&) = delete;
    StateContainer& operator=(const StateContainer&) = delete;

    template <class T>
    T& get() {
        const std::type_index type(typeid(T));
        if (auto it = holders_.find(type); it != holders_.end()) return *static_cast<T*>(it->second.get());
        if (parent_ && !overrides_.count(type)) return parent_->get<T>();
        T* holder = nullptr;
        if (auto factory = overrides_.find(type); factory != overrides_.end() && factory->second) {
            holder = static_cast<T*>(factory->second(*this));
        } else if constexpr (std::is_constructible_v<T, StateContainer&>) {
            holder = new T(*this);
        } else {
            // A holder that takes its links from outside is only made by the factory its installer adds.
            throw std::logic_error(std::string("No factory is installed for ") + typeid(T).name());
        }
        holders_.emplace(type, Owned(holder, [](void* p) { delete static_cast<T*>(p); }));
        order_.push_back(type);
        return *holder;
    }

    // Only holders that exist already; nothing is created.
    template <class T>
    T* find() {
        const std::type_index type(typeid(T));
        if (auto it = holders_.find(type); it != holders_.end()) return static_cast<T*>(it->second.get());
        if (parent_ && !overrides_.count(type)) return parent_->find<T>();
        return nullptr;
    }

    // In a child container: T gets a fresh holder here, built by `factory` when one is given.
    template <class T>
    void addOverride(std::function<T*(StateContainer&)> factory = {}) {
        overrides_[std::type_index(typeid(T))] =
            factory ? std::function<void*(StateContainer&)>(
                          [factory](StateContainer& c) -> void* { return factory(c); })
                    : std::function<void*(StateContainer&)>();
    }

    StateContainer* parent() const { return parent_; }

  private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    StateContainer* parent_;
    std::unordered_map<std::type_index, Owned> holders_;
    std::vector<std::type_index> order_;
    std::unordered_map<std::type_index, std::function<void*(StateContainer&)>> overrides_;
};
