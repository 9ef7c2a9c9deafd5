#pragma once

#include "commons/log/tlr_logs.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// When to use a plug point: only where the caller cannot include the callee, that is for an area not
// built yet (the point stands in until it is, with a warning when called) or for a lower layer that has
// to call up into the screens (a holder or the transport asking for a dialog). Between areas that are
// both built and where the caller may include the callee, call it directly.

// The handle of one plugged-in piece of behaviour. The behaviour stays plugged in until the handle
// is destroyed or reset, so it can never outlive whoever provided it.
class Registration {
  public:
    Registration() = default;
    explicit Registration(std::function<void()> unregister) : unregister_(std::move(unregister)) {}
    Registration(Registration&& other) noexcept : unregister_(std::exchange(other.unregister_, {})) {}
    Registration& operator=(Registration&& other) noexcept {
        if (this != &other) {
            reset();
            unregister_ = std::exchange(other.unregister_, {});
        }
        return *this;
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { reset(); }

    void reset() {
        if (auto unregister = std::exchange(unregister_, {})) unregister();
    }
    bool active() const { return static_cast<bool>(unregister_); }

  private:
    std::function<void()> unregister_;
};

namespace plug_detail {

template <class R>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<QCoro::Task<T>> : std::true_type {
    using Value = T;
};

// What an empty plug point gives back: nothing, a finished task, or a default value.
template <class R>
R emptyResult() {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (IsTask<R>::value) {
        using T = typename IsTask<R>::Value;
        return []() -> R {
            if constexpr (std::is_void_v<T>) {
                co_return;
            } else {
                co_return T{};
            }
        }();
    } else {
        return R{};
    }
}

}  // namespace plug_detail

template <class Signature>
class PlugPoint;

// One piece of behaviour that a later area provides to the area that owns this point. Calling an empty
// point logs a warning under its name and does nothing: it never pretends that the work was done.
template <class R, class... Args>
class PlugPoint<R(Args...)> {
  public:
    using Function = std::function<R(Args...)>;

    explicit PlugPoint(QString name) : name_(std::move(name)), slot_(std::make_shared<Slot>()) {}
    PlugPoint(const PlugPoint&) = delete;
    PlugPoint& operator=(const PlugPoint&) = delete;

    // Replaces what was plugged in before; the earlier handle then no longer unplugs anything.
    [[nodiscard]] Registration plug(Function function) {
        const quint64 id = ++slot_->lastId;
        slot_->id = id;
        slot_->function = std::move(function);
        return Registration([weak = std::weak_ptr<Slot>(slot_), id] {
            if (auto slot = weak.lock(); slot && slot->id == id) {
                slot->id = 0;
                slot->function = nullptr;
            }
        });
    }

    bool isPlugged() const { return static_cast<bool>(slot_->function); }
    const QString& name() const { return name_; }

    R operator()(Args... args) const {
        if (slot_->function) {
            // A copy, so that the behaviour may unplug itself while it runs.
            Function function = slot_->function;
            if constexpr (plug_detail::IsTask<R>::value) {
                // A coroutine lambda's captures live in the function object: it stays with the task
                // until the task is done.
                return [](Function kept, Args... inner) -> R {
                    co_return co_await kept(std::forward<Args>(inner)...);
                }(std::move(function), std::forward<Args>(args)...);
            } else {
                return function(std::forward<Args>(args)...);
            }
        }
        TlrLogs::warn(name_ + QStringLiteral(" is not available; nothing was done."), QStringLiteral("plug"));
        return plug_detail::emptyResult<R>();
    }

  private:
    struct Slot {
        quint64 id = 0;
        quint64 lastId = 0;
        Function function;
    };
    QString name_;
    std::shared_ptr<Slot> slot_;
};

// Any number of pieces of behaviour, kept in the order they were added; each leaves with its handle.
template <class Signature>
class PlugList {
  public:
    using Function = std::function<Signature>;

    PlugList() : entries_(std::make_shared<Entries>()) {}
    PlugList(const PlugList&) = delete;
    PlugList& operator=(const PlugList&) = delete;

    [[nodiscard]] Registration add(Function function) {
        const quint64 id = ++entries_->lastId;
        entries_->list.push_back({id, std::move(function)});
        return Registration([weak = std::weak_ptr<Entries>(entries_), id] {
            if (auto entries = weak.lock()) {
                std::erase_if(entries->list, [id](const Entry& entry) { return entry.id == id; });
            }
        });
    }

    // A copy, so that running one may add or remove others.
    std::vector<Function> functions() const {
        std::vector<Function> out;
        out.reserve(entries_->list.size());
        for (const Entry& entry : entries_->list) out.push_back(entry.function);
        return out;
    }
    std::size_t size() const { return entries_->list.size(); }

  private:
    struct Entry {
        quint64 id;
        Function function;
    };
    struct Entries {
        quint64 lastId = 0;
        std::vector<Entry> list;
    };
    std::shared_ptr<Entries> entries_;
};
