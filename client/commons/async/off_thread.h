#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The threads that read answers: a pool of their own, so that file work on the global pool (hashing
// or packing a large upload, which takes minutes) never keeps an answer waiting.
QThreadPool& answerPool();

// Runs `work` on a thread of the answer pool; the awaiting coroutine resumes on its own thread with the
// result, moved rather than copied, or with the exception `work` threw, as it was thrown. For work that would
// hold the window still (reading a large answer); `work` must touch nothing another thread owns.
// Build the task into a named local before awaiting it.
template <class F, class T = std::invoke_result_t<F&>>
QCoro::Task<T> offThread(F work) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<QPromise<void>>();
    auto job = std::make_shared<F>(std::move(work));
    QFuture<void> finished = done->future();
    done->start();
    // QThreadPool takes only what it can copy, hence the shared work; the worker holds the only
    // reference to it, so that whatever the work holds is freed there and not in the window's turn.
    answerPool().start([outcome, done, job = std::move(job)]() mutable {
        try {
            outcome->value.emplace((*job)());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        job.reset();
        done->finish();
    });
    co_await finished;
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}
