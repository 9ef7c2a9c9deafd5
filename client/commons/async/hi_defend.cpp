/*
 * Keeps failures of unawaited coroutines and of std::terminate from vanishing: each is turned into
 * text and written to the error log through reportError. exceptionDetail, isUnreadableAnswer and
 * describeException classify an exception_ptr by rethrowing it inside a try block and catching by
 * type. JSON reading errors get a fixed failure text, and their detail goes to the log.
 */
#include "commons/async/hi_defend.h"

#include "commons/json/json_kind.h"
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
    // The class name is read now, while context is still alive; after this point only the copied
    // string is used.
    const QString owner =
        context ? QString::fromLatin1(context->metaObject()->className()) : QStringLiteral("?");
    // The lambda captures nothing: the task and owner are coroutine parameters, moved into the
    // frame, so they outlive the temporary lambda.
    [](QCoro::Task<> inner, QString owner) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            HiDefend::reportError(exceptionDetail(std::current_exception()),
                                  QStringLiteral("started by ") + owner);
        }
    }(std::move(task), owner);
}

void HiDefend::reportError(std::exception_ptr error, const QString& stackTrace) {
    reportError(exceptionDetail(error), stackTrace);
}

void HiDefend::reportError(const QString& errorText, const QString& stackTrace) {
    TlrLogs::error(QStringLiteral("HiDefend report error."), errorText, stackTrace);
}

void HiDefend::installTerminateHandler() {
    std::set_terminate([] {
        const auto error = std::current_exception();
        // terminate can run with no exception in flight, so a null pointer gets its own text.
        HiDefend::reportError(error ? exceptionDetail(error) : QStringLiteral("terminate called"));
        std::abort();
    });
}

QString exceptionDetail(std::exception_ptr error) {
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

bool isUnreadableAnswer(std::exception_ptr error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const JsonKindError&) {
        return true;
    } catch (const nlohmann::json::exception&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString describeException(std::exception_ptr error) {
    if (!isUnreadableAnswer(error)) return exceptionDetail(error);
    QString detail;
    try {
        std::rethrow_exception(error);
    } catch (const nlohmann::json::parse_error& e) {
        // Its text quotes the bytes last read, which may belong to a token.
        detail = QStringLiteral("JSON parse error at byte %1").arg(e.byte);
    } catch (...) {
        detail = exceptionDetail(error);
    }
    TlrLogs::warn(QStringLiteral("An answer could not be read: ") + detail);
    // Every JSON or kind error yields the same fixed text, while other errors return their full
    // detail without being logged here.
    return QStringLiteral("响应数据格式错误");
}
