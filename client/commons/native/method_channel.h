#pragma once

#include "commons/native/channel_endpoint.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct MethodCall {
    QString method;
    QVariant arguments;
};

// A value that the standard method codec cannot carry; a mistake in the caller, not a platform failure.
class ChannelValueError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// The standard method codec's values: null, bool, 64-bit integer, double, text, list, and map with
// text keys. Everything crossing a channel is brought into exactly these forms.
namespace channel_values {
// Converts to the codec's forms (any integer type to qint64, QStringList to a list, hash to map);
// throws ChannelValueError for anything else.
QVariant encode(const QVariant& value);

bool isNull(const QVariant& value);
bool isBool(const QVariant& value);
bool isInteger(const QVariant& value);
// Integer or double.
bool isNumber(const QVariant& value);
bool isText(const QVariant& value);
bool isList(const QVariant& value);
bool isMap(const QVariant& value);
QVariantList textList(const QStringList& texts);
}  // namespace channel_values

namespace method_channel_detail {
struct PendingCall;
}

// The host's answer to a placed call; co_await gives the answer's value or throws PlatformException.
class PendingReply {
  public:
    explicit PendingReply(std::shared_ptr<method_channel_detail::PendingCall> call)
        : call_(std::move(call)) {}
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiter) noexcept;
    QVariant await_resume();

  private:
    std::shared_ptr<method_channel_detail::PendingCall> call_;
};

// A named channel to the platform side. Which endpoint answers it is decided by what is installed
// under its name (native_endpoints::install), so its users never know who is on the other side.
class MethodChannel {
  public:
    // Answers one incoming call; a thrown PlatformException becomes an error answer with its code,
    // any other exception an error answer with code "error".
    using Handler = std::function<QCoro::Task<QVariant>(MethodCall)>;

    explicit MethodChannel(QString name);
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const QString& name() const { return name_; }

    // Places the call now. Throws PlatformException when it cannot be placed (no endpoint, or the
    // endpoint refuses it) and ChannelValueError for arguments outside the codec.
    PendingReply place(const QString& method, const QVariant& arguments = {}) const;

    // place() and wait for the answer: every failure fails the task.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    void setMethodCallHandler(Handler handler);

  private:
    QString name_;
    bool handlesCalls_ = false;
};
