#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QFloat16>  // QCOMPARE on two Json values weighs qfloat16's overload too, which needs the whole type
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <type_traits>

class RecordTableView;

namespace test_support {

// Leaves the dialog service without a window when the host goes.
struct DialogHostRelease {
    void operator()(QWidget* host) const;
};
// A shown window that the dialog service puts its dialogs, toasts and overlays on while it lives.
using DialogHost = std::unique_ptr<QWidget, DialogHostRelease>;
DialogHost dialogHost(QSize size);

// Runs a coroutine to completion on the current thread's event loop. Throws what the coroutine threw,
// or std::runtime_error when it has not finished within the watchdog's time.
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds watchdog = std::chrono::seconds(20)) {
    struct Shared {
        QEventLoop loop;
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    };
    auto shared = std::make_shared<Shared>();
    auto wrapper = [](QCoro::Task<T> inner, std::shared_ptr<Shared> s) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
            } else {
                s->value = co_await std::move(inner);
            }
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        s->loop.quit();
    };
    auto running = wrapper(std::move(task), shared);
    if (!shared->done) {
        QTimer::singleShot(watchdog, &shared->loop, [s = shared.get()] { s->loop.quit(); });
        shared->loop.exec();
    }
    if (!shared->done) throw std::runtime_error("coroutine did not finish before the watchdog");
    if (shared->error) std::rethrow_exception(shared->error);
    if constexpr (!std::is_void_v<T>) return std::move(*shared->value);
}

// The text of what a coroutine threw, or nothing when it completed.
template <class T>
std::optional<std::string> failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// A temporary directory that stands for the executable's directory for the test's lifetime, with the
// log reset so it writes there.
class ScopedExecutableDirectory {
  public:
    ScopedExecutableDirectory();
    ~ScopedExecutableDirectory();
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
};

// Clicks a point of a top-level window as a user does: the click reaches whatever lies on top there
// (QTest itself delivers to the widget it is given, covered or not). Returns the widget reached.
QWidget* clickAt(QWidget& window, QPoint pos);
// Clicks `target` where it shows in its window (its middle unless `local` says otherwise). Returns
// whether the click reached `target` or one of its children rather than something over it.
bool clickWhereShown(QWidget* target, std::optional<QPoint> local = std::nullopt);
// Clicks button `button` of a table cell where it shows, once the table's columns have settled (a
// stretched header lays its sections out after the rows arrive). False when the cell has no such button.
bool clickCellButton(RecordTableView& view, const QModelIndex& index, int button);

// An envelope of success whose data nests `depth` lists inside one another, as a broken or hostile
// service may send it.
inline std::string deeplyNestedAnswer(int depth = 100000) {
    return "{\"code\":200,\"msg\":\"ok\",\"data\":" + std::string(std::size_t(depth), '[') +
           std::string(std::size_t(depth), ']') + "}";
}

// Records a failure of the running test naming what was missing, and stops the test there.
[[noreturn]] void missingChild(const QObject* parent, const char* type, const QString& name, const char* file,
                               int line);

// The child of `parent` of type T with object name `name`, as a test finds a control on screen. A missing
// child fails the test there, saying which one.
template <class T>
T* child(const QObject* parent, const QString& name,
         std::source_location where = std::source_location::current()) {
    T* found = parent ? parent->findChild<T*>(name) : nullptr;
    if (!found)
        missingChild(parent, T::staticMetaObject.className(), name, where.file_name(), int(where.line()));
    return found;
}

// The widgets of one kind under `host` that are shown.
template <class W>
QList<W*> visible(QWidget& host) {
    QList<W*> shown;
    for (W* w : host.findChildren<W*>()) {
        if (w->isVisible()) shown << w;
    }
    return shown;
}

}  // namespace test_support
