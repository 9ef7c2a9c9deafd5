#pragma once

#include "commons/widgets/lumo_text_field.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

struct LumoFieldTimings {
    int codeCountdownSeconds = 60;
    int codeCountdownTickMs = 1000;
};

// The seconds before another code may be asked for. A form that builds its code field anew keeps
// one and shares it with every new field, so that a running countdown goes on.
class LumoCodeCountdown : public QObject {
    Q_OBJECT
  public:
    explicit LumoCodeCountdown(QObject* parent = nullptr);

    bool isRunning() const { return timer_.isActive(); }
    int secondsLeft() const { return secondsLeft_; }
    // Starts over from the full count.
    void start();
    void stop();

  Q_SIGNALS:
    void started();
    void ticked();
    // The count has run out (not sent on stop).
    void finished();

  private:
    void _tick();

    int secondsLeft_ = 0;
    QTimer timer_{this};
};

// The "获取验证码" control of a code field: Idle → Requesting (pressed) → Idle when no code was sent,
// otherwise Counting down to a new request.
class LumoCodeRequestButton : public QWidget {
    Q_OBJECT
  public:
    enum class State { idle, requesting, counting };
    // Answers false when no code was sent; true or nothing when one was.
    using GetCode = std::function<QCoro::Task<std::optional<bool>>()>;

    static inline const QString idleText = QStringLiteral("获取验证码");

    explicit LumoCodeRequestButton(GetCode getCode, QWidget* parent = nullptr);

    State state() const { return state_; }
    int secondsLeft() const { return countdown_->secondsLeft(); }
    const LumoCodeCountdown& countdown() const { return *countdown_; }
    // Counts on a countdown shared with its form instead of one of its own; shows it at once when it
    // is running.
    void useCountdown(std::shared_ptr<LumoCodeCountdown> countdown);
    // What the control shows: the request text, nothing while requesting, or the countdown.
    QString displayText() const;

    QSize sizeHint() const override;

  Q_SIGNALS:
    void stateChanged(LumoCodeRequestButton::State state);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QCoro::Task<> _request();
    void _follow(std::shared_ptr<LumoCodeCountdown> countdown);
    void _tick();
    void _setState(State state);

    GetCode getCode_;
    State state_ = State::idle;
    std::shared_ptr<LumoCodeCountdown> countdown_;
    QTimer spinner_{this};
    int spinnerAngle_ = 0;
};

class CodeLumoTextField : public LumoTextField {
    Q_OBJECT
  public:
    static inline const QString message = QStringLiteral("验证码必须为6位数字");

    CodeLumoTextField(LumoTextFieldParams params, LumoCodeRequestButton::GetCode onGetCode,
                      QWidget* parent = nullptr);

    LumoCodeRequestButton* requestButton() const { return request_; }

  private:
    LumoCodeRequestButton* request_ = nullptr;
};
