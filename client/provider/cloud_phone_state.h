#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

// The state of a phone's preview connection as a stream entry's `state` code holds it, with the label
// and the colour its tile shows.
class CloudPhoneState {
  public:
    enum Value : int {
        expired = -5,
        failed = -4,
        busying = -3,
        closed = -2,
        paused = -1,
        idle = 0,
        starting = 1,
        success = 2,
        streaming = 3,
    };

    constexpr CloudPhoneState(Value value = idle) : value_(value) {}

    // The state with this code; idle for an absent state and for a code no state has.
    static CloudPhoneState fromCode(const QVariant& code);
    // Every state, from expired to streaming.
    static const QList<CloudPhoneState>& values();

    constexpr int code() const { return value_; }
    QString label() const;
    QColor color() const;
    // Negative, zero or positive as this state's code is below, equal to or above the other's.
    int compareTo(CloudPhoneState other) const;
    // CloudPhoneState(2, "正常")
    QString toString() const;

    constexpr bool operator==(const CloudPhoneState&) const = default;

  private:
    Value value_;
};
