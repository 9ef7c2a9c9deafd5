/*
 * Carries calls between the client and the platform side over named channels, in the standard
 * method codec's value forms. channel_values::encode brings every outgoing argument and every
 * handler result into those forms. A placed call shares one PendingCall between the PendingReply
 * the caller awaits and the reply callback handed to the endpoint. Whichever answer reaches
 * complete() first is kept and resumes the waiting coroutine. UnansweredGuard, held by place() and
 * by copies of that callback, supplies an error answer when the callback is dropped unanswered.
 * Incoming calls run through answerCall, which turns the handler's outcome, exceptions included,
 * into exactly one reply.
 */
#include "commons/native/method_channel.h"

#include <QMetaType>
#include <QTimer>

#include <limits>

using namespace Qt::StringLiterals;

namespace channel_values {

QVariant encode(const QVariant& value) {
    // An invalid QVariant and a nullptr value both leave as an invalid QVariant, the codec's null.
    if (isNull(value)) return {};
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
            return value.toLongLong();
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: {
            const qulonglong unsignedValue = value.toULongLong();
            // Unsigned values are checked against qint64's range: 9223372036854775807 passes, one
            // more throws, so no large value wraps to a negative number.
            if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
                throw ChannelValueError("integer beyond 64 bits cannot cross the channel");
            }
            return static_cast<qint64>(unsignedValue);
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QString:
            return value.toString();
        case QMetaType::QStringList:
            // For example {"a","b"} leaves as a QVariantList holding two QStrings.
            return textList(value.toStringList());
        case QMetaType::QVariantList: {
            QVariantList encoded;
            const QVariantList list = value.toList();
            encoded.reserve(list.size());
            // Items are encoded recursively, so one unsupported value anywhere inside refuses the
            // whole argument.
            for (const QVariant& item : list) encoded.append(encode(item));
            return encoded;
        }
        case QMetaType::QVariantMap: {
            QVariantMap encoded;
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) encoded.insert(it.key(), encode(it.value()));
            return encoded;
        }
        case QMetaType::QVariantHash: {
            // A hash becomes a QVariantMap, so the result is ordered by key whatever order the
            // hash iterated in.
            QVariantMap encoded;
            const QVariantHash hash = value.toHash();
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                encoded.insert(it.key(), encode(it.value()));
            return encoded;
        }
        default:
            // Any type not listed above is refused, with its type name in the message.
            throw ChannelValueError(std::string("a value of type ") + value.typeName() +
                                    " cannot cross the channel");
    }
}

bool isNull(const QVariant& value) {
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}
bool isBool(const QVariant& value) {
    return value.typeId() == QMetaType::Bool;
}

bool isInteger(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

bool isNumber(const QVariant& value) {
    return isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}
bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}
bool isList(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}
bool isMap(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

QVariantList textList(const QStringList& texts) {
    QVariantList list;
    list.reserve(texts.size());
    for (const QString& text : texts) list.append(text);
    return list;
}

}  // namespace channel_values

namespace method_channel_detail {

// channel and method are kept only for the not-implemented message in await_resume.
struct PendingCall {
    QString channel;
    QString method;
    std::optional<ChannelReply> reply;
    std::coroutine_handle<> waiter;

    void complete(ChannelReply answer) {
        // Only the first answer counts: a real reply after the guard's error, or the guard's error
        // after a real reply, is dropped.
        if (reply) return;
        reply = std::move(answer);
        // waiter is still empty when the endpoint answers inside invoke(); await_ready then sees
        // the reply and nothing suspends.
        if (waiter) std::exchange(waiter, {}).resume();
    }
};

// Lives as long as any copy of the reply callback; an endpoint that drops the callback without
// answering (a host that went away) must not leave the caller waiting forever.
struct UnansweredGuard {
    explicit UnansweredGuard(std::shared_ptr<PendingCall> pending) : call(std::move(pending)) {}
    UnansweredGuard(const UnansweredGuard&) = delete;
    UnansweredGuard& operator=(const UnansweredGuard&) = delete;
    std::shared_ptr<PendingCall> call;
    ~UnansweredGuard() {
        // The error is posted through a zero timer, so the waiter resumes from the event loop
        // rather than inside the code destroying the callback.
        if (call->reply) return;
        QTimer::singleShot(0, [call = call] {
            call->complete(
                ChannelReply::error(u"channel-error"_s, u"The host went away before answering."_s));
        });
    }
};

}  // namespace method_channel_detail

using method_channel_detail::PendingCall;

bool PendingReply::await_ready() const noexcept {
    // True when the endpoint already answered synchronously inside invoke(), so co_await continues
    // without suspending.
    return call_->reply.has_value();
}

void PendingReply::await_suspend(std::coroutine_handle<> waiter) noexcept {
    call_->waiter = waiter;
}

QVariant PendingReply::await_resume() {
    const ChannelReply& reply = *call_->reply;
    switch (reply.kind) {
        case ChannelReply::Kind::success:
            return reply.value;
        case ChannelReply::Kind::error:
            throw PlatformException(reply.code, reply.message, reply.details);
        case ChannelReply::Kind::notImplemented:
            break;
    }
    // For example method "open" on channel "files" gives "No implementation found for method open
    // on channel files".
    throw PlatformException(u"notImplemented"_s, u"No implementation found for method %1 on channel %2"_s.arg(
                                                     call_->method, call_->channel));
}

MethodChannel::MethodChannel(QString name) : name_(std::move(name)) {}

MethodChannel::~MethodChannel() {
    // Only a channel that installed a handler clears it, so a channel used just for placing calls
    // leaves a handler installed under the same name in place.
    if (handlesCalls_) native_endpoints::setHandler(name_, {});
}

PendingReply MethodChannel::place(const QString& method, const QVariant& arguments) const {
    // Arguments are encoded before the endpoint lookup, so a ChannelValueError is thrown even when
    // no endpoint is installed.
    const QVariant encoded = channel_values::encode(arguments);
    ChannelEndpoint* endpoint = native_endpoints::find(name_);
    if (!endpoint) {
        throw PlatformException(u"channel-error"_s,
                                u"Unable to establish connection on channel %1."_s.arg(name_));
    }
    auto call = std::make_shared<PendingCall>();
    call->channel = name_;
    call->method = method;
    // After place() returns, only the callback's copies keep the guard, so dropping the last of
    // them unanswered produces the error reply.
    auto guard = std::shared_ptr<method_channel_detail::UnansweredGuard>(
        new method_channel_detail::UnansweredGuard(call));
    try {
        endpoint->invoke(method, encoded,
                         [call, guard](ChannelReply reply) { call->complete(std::move(reply)); });
    } catch (...) {
        // Marking the call answered keeps the guard, released while unwinding, from posting an
        // error for it.
        call->reply = ChannelReply::error(u"channel-error"_s);  // nobody waits for this call
        throw;
    }
    return PendingReply(call);
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    co_return co_await place(method, arguments);
}

namespace {

QCoro::Task<> answerCall(MethodChannel::Handler handler, MethodCall call, ReplyCallback reply) {
    ChannelReply answer;
    try {
        const QVariant value = co_await handler(std::move(call));
        // Encoding sits inside the try, so a result outside the codec becomes an error answer with
        // code "error" and the ChannelValueError's text.
        answer = ChannelReply::success(channel_values::encode(value));
    } catch (const PlatformException& e) {
        answer = ChannelReply::error(e.code(), e.message(), e.details());
    } catch (const std::exception& e) {
        answer = ChannelReply::error(u"error"_s, QString::fromUtf8(e.what()));
    } catch (...) {
        answer = ChannelReply::error(u"error"_s, u"unknown failure"_s);
    }
    // An empty callback gets no answer, though the handler still ran to its end.
    if (reply) reply(std::move(answer));
}

}  // namespace

void MethodChannel::setMethodCallHandler(Handler handler) {
    handlesCalls_ = static_cast<bool>(handler);
    if (!handler) {
        native_endpoints::setHandler(name_, {});
        return;
    }
    native_endpoints::setHandler(
        name_, [handler = std::move(handler)](const QString& method, const QVariant& arguments,
                                              ReplyCallback reply) {
            // Runs to its end on its own; every failure is turned into the answer.
            answerCall(handler, MethodCall{method, arguments}, std::move(reply));
        });
}
