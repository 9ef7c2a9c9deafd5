#include "commons/async/hi_defend.h"

#include "commons/log/tlr_logs.h"

#include <QDebug>

#include <cstdlib>

namespace {

QCoro::Task<> guarded(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        HiDefend::reportError(std::current_exception());
    }
}

}  // namespace

void HiDefend::spawn(QCoro::Task<> task) {
    // The guard coroutine keeps itself alive until it finishes even though its Task is dropped here.
    guarded(std::move(task));
}

void spawn(const QObject* context, QCoro::Task<> task) {
    const QString owner =
        context ? QString::fromLatin1(context->metaObject()->className()) : QStringLiteral("?");
    [](QCoro::Task<> inner, QString owner) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            HiDefend::reportError(describeException(std::current_exception()),
                                  QStringLiteral("started by ") + owner);
        }
    }(std::move(task), owner);
}

void HiDefend::reportError(std::exception_ptr error, const QString& stackTrace) {
    reportError(describeException(error), stackTrace);
}

void HiDefend::reportError(const QString& errorText, const QString& stackTrace) {
    TlrLogs::error(QStringLiteral("HiDefend report error."), errorText, stackTrace);
}

void HiDefend::installTerminateHandler() {
    std::set_terminate([] {
        const auto error = std::current_exception();
        HiDefend::reportError(error ? describeException(error) : QStringLiteral("terminate called"));
        std::abort();
    });
}

QString describeException(std::exception_ptr error) {
    if (!error) return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& text) {
        return text;
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}
