#pragma once

// The seam between the client's method channels and whatever answers them: the native host on
// Windows, the in-process stand-ins elsewhere. Header-only on purpose, so that an endpoint library
// can implement it without linking the client.

#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <string>
#include <utility>

// A failure reported by the platform side of a channel, or raised while placing a call with it.
class PlatformException : public std::exception {
  public:
    PlatformException() = default;
    PlatformException(QString code, QString message = {}, QVariant details = {})
        : code_(std::move(code)),
          message_(std::move(message)),
          details_(std::move(details)),
          what_(QStringLiteral("PlatformException(%1, %2)").arg(code_, message_).toStdString()) {}

    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const QVariant& details() const { return details_; }
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const PlatformException& other) const {
        return code_ == other.code_ && message_ == other.message_ && details_ == other.details_;
    }

  private:
    QString code_;
    QString message_;
    QVariant details_;
    std::string what_;
};
Q_DECLARE_METATYPE(PlatformException)

// The answer to one call, in either direction.
struct ChannelReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::success;
    QVariant value;  // success
    QString code;    // error
    QString message;
    QVariant details;

    static ChannelReply success(QVariant value = {}) { return {Kind::success, std::move(value), {}, {}, {}}; }
    static ChannelReply error(QString code, QString message = {}, QVariant details = {}) {
        return {Kind::error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static ChannelReply notImplemented() { return {Kind::notImplemented, {}, {}, {}, {}}; }
};

using ReplyCallback = std::function<void(ChannelReply)>;
using IncomingCall =
    std::function<void(const QString& method, const QVariant& arguments, ReplyCallback reply)>;

class ChannelEndpoint;
class FrameSink;

namespace native_endpoints {
namespace detail {
struct Slot {
    ChannelEndpoint* endpoint = nullptr;
    IncomingCall handler;
};
inline QHash<QString, Slot>& channelTable() {
    static QHash<QString, Slot> table;
    return table;
}
inline FrameSink*& frameSinkSlot() {
    static FrameSink* sink = nullptr;
    return sink;
}
}  // namespace detail

// Makes `endpoint` answer the channel `channelName`. Not owning: an endpoint leaves every channel
// when it is destroyed.
inline void install(const QString& channelName, ChannelEndpoint* endpoint);
inline ChannelEndpoint* find(const QString& channelName) {
    const auto it = detail::channelTable().constFind(channelName);
    return it == detail::channelTable().constEnd() ? nullptr : it->endpoint;
}
// The client's side of a channel: what the platform's calls are handed to.
inline void setHandler(const QString& channelName, IncomingCall handler) {
    detail::channelTable()[channelName].handler = std::move(handler);
}
inline void deliver(const QString& channelName, const QString& method, const QVariant& arguments,
                    const ReplyCallback& reply) {
    const auto it = detail::channelTable().constFind(channelName);
    if (it == detail::channelTable().constEnd() || !it->handler) {
        if (reply) reply(ChannelReply::notImplemented());
        return;
    }
    const IncomingCall handler = it->handler;  // the handler may replace itself while running
    handler(method, arguments, reply);
}

// Where endpoints put the frames they render for texture ids; null until the client made one.
inline FrameSink* frameSink() {
    return detail::frameSinkSlot();
}
}  // namespace native_endpoints

// One platform side of a method channel. Calls and replies happen on the client's UI thread.
class ChannelEndpoint {
  public:
    virtual ~ChannelEndpoint() {
        auto& table = native_endpoints::detail::channelTable();
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (it->endpoint == this) it->endpoint = nullptr;
        }
    }

    // Places one call. `reply` is called exactly once, normally later from the event loop. Throws
    // PlatformException when the call cannot be placed at all.
    virtual void invoke(const QString& method, const QVariant& arguments, ReplyCallback reply) = 0;

    const QString& channelName() const { return channelName_; }

  protected:
    // Calls the client's handler of this endpoint's channel.
    void callClient(const QString& method, const QVariant& arguments, ReplyCallback reply = {}) {
        native_endpoints::deliver(channelName_, method, arguments, reply);
    }

  private:
    friend void native_endpoints::install(const QString&, ChannelEndpoint*);
    QString channelName_;
};

// Receives the frames that an endpoint renders for its texture ids (UI thread only).
class FrameSink {
  public:
    virtual ~FrameSink() {
        if (native_endpoints::detail::frameSinkSlot() == this)
            native_endpoints::detail::frameSinkSlot() = nullptr;
    }
    virtual void publishFrame(qint64 textureId, const QImage& frame) = 0;
    // The texture stays the phone's but gets no frames until it is played again.
    virtual void textureStopped(qint64 textureId) = 0;
    virtual void releaseTexture(qint64 textureId) = 0;

  protected:
    void becomeFrameSink() { native_endpoints::detail::frameSinkSlot() = this; }
};

inline void native_endpoints::install(const QString& channelName, ChannelEndpoint* endpoint) {
    auto& slot = detail::channelTable()[channelName];
    slot.endpoint = endpoint;
    if (endpoint) endpoint->channelName_ = channelName;
}
