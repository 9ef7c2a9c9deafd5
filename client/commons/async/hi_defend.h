#pragma once

// The coroutine rule. g++ 12 destroys twice the temporaries that a full-expression holding a co_await
// builds by aggregate initialisation: a lambda that captures by copy (also when it becomes a
// std::function argument) and an aggregate temporary (`Options{...}`, `{...}` for a parameter, or
// `Options(a, b)`). It also evaluates both arms of `co_await (flag ? first() : second())`. So a task
// built from such a temporary is built in a statement of its own and awaited from a named local:
//     auto shown = LumoDialog::show([message] { return new TipsBox(message); }, tag);
//     co_await std::move(shown);
// scripts/check-coroutines (run by scripts/test) fails on the shapes it can see: copying lambdas, braces
// and an awaited conditional; an aggregate built with parentheses it cannot tell from a call.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <exception>

// The client's error guard: every failure that no caller can handle ends up here as one log entry,
// and the client keeps running.
class HiDefend {
  public:
    // Starts a task that nobody awaits. QCoro drops an exception escaping such a task without a
    // trace, so every fire-and-forget start goes through here.
    static void spawn(QCoro::Task<> task);
    template <class T>
    static void spawn(QCoro::Task<T> task) {
        spawn(discardResult(std::move(task)));
    }

    static void reportError(std::exception_ptr error, const QString& stackTrace = {});
    static void reportError(const QString& errorText, const QString& stackTrace = {});

    // Routes std::terminate (an exception escaping a noexcept frame or a thread) to the log before
    // the process ends.
    static void installTerminateHandler();

  private:
    template <class T>
    static QCoro::Task<> discardResult(QCoro::Task<T> task) {
        co_await std::move(task);
    }
};

// Work that nobody awaits, started by `context` (the widget or holder that owns it). A task is already
// running when it gets here, so the task itself checks its context after every co_await before touching
// it; a failure is reported through the error guard with the owner's class, whether or not it is alive.
void spawn(const QObject* context, QCoro::Task<> task);
template <class T>
void spawn(const QObject* context, QCoro::Task<T> task) {
    spawn(context, [](QCoro::Task<T> inner) -> QCoro::Task<> { co_await std::move(inner); }(std::move(task)));
}

// The text form of an exception for log entries: all that it says.
QString exceptionDetail(std::exception_ptr error);
// The text form of an exception for failure texts. A reader's complaint about an answer of the wrong
// shape names keys and kinds in English: it reads "响应数据格式错误" instead, and its detail goes to the
// log.
QString describeException(std::exception_ptr error);
// Whether the error is a reader's complaint about an answer of the wrong shape.
bool isUnreadableAnswer(std::exception_ptr error);
