/*
 * Builds a six-digit code field whose suffix is a request control that moves from idle to
 * requesting to counting and back to idle. A release on the idle control spawns _request, which
 * awaits the caller's GetCode and then either starts the countdown or returns to idle. The
 * countdown is a separate QObject held by shared_ptr, so successive controls of one form can
 * follow the same count. Each control changes state only from the countdown's started, ticked and
 * finished signals, which drive _setState and repaints. While requesting, a 40 ms timer turns a
 * 270° arc.
 */
#include "commons/widgets/lumo_code_text_field.h"

#include "commons/async/hi_defend.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_field_style.h"
#include "commons/widgets/lumo_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace style = lumo_field_style;

namespace {

// Each frame adds 30°, so a full turn takes 12 frames, or 480 ms.
constexpr int kSpinnerFrameMs = 40;

// The idle state gets a different font from the other states, which is why sizeHint and paintEvent
// both use the font of the current state.
QFont buttonFont(LumoCodeRequestButton::State state) {
    return lumo_theme::font(style::textPx, state == LumoCodeRequestButton::State::idle);
}

}  // namespace

LumoCodeCountdown::LumoCodeCountdown(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &LumoCodeCountdown::_tick);
}

// Every call resets the count and restarts the timer, so a second request starts again from the
// full count. started is emitted afterwards, so listeners already see the full number.
void LumoCodeCountdown::start() {
    secondsLeft_ = timings<LumoFieldTimings>().codeCountdownSeconds;
    timer_.start(timings<LumoFieldTimings>().codeCountdownTickMs);
    Q_EMIT started();
}

void LumoCodeCountdown::stop() {
    timer_.stop();
}

// With 60 seconds and 1000 ms ticks, ticks 1 to 60 count down to 0. Tick 61 sees 0, stops the
// timer and sends finished, so "0s" shows for one tick.
void LumoCodeCountdown::_tick() {
    if (secondsLeft_ < 1) {
        timer_.stop();
        Q_EMIT finished();
        return;
    }
    --secondsLeft_;
    Q_EMIT ticked();
}

LumoCodeRequestButton::LumoCodeRequestButton(GetCode getCode, QWidget* parent)
    : QWidget(parent), getCode_(std::move(getCode)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Each control starts with a countdown of its own; useCountdown can swap in one shared by the
    // form.
    _follow(std::make_shared<LumoCodeCountdown>());
    spinner_.setInterval(kSpinnerFrameMs);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        spinnerAngle_ = (spinnerAngle_ + 30) % 360;
        update();
    });
    // The accessible name follows the display text; _tick and _setState keep the two in step.
    setAccessibleName(idleText);
}

QString LumoCodeRequestButton::displayText() const {
    switch (state_) {
        case State::idle:
            return idleText;
        case State::requesting:
            return {};
        case State::counting:
            return QStringLiteral("%1s重新获取").arg(secondsLeft());
    }
    // Reached only for a value outside the three states; it keeps every path returning a value.
    return {};
}

QSize LumoCodeRequestButton::sizeHint() const {
    // While requesting, the control is just the spinner's square.
    if (state_ == State::requesting) return QSize(style::spinnerSize, style::spinnerSize);
    const QFontMetricsF metrics(buttonFont(state_));
    // Rounded up with a pixel to spare: eliding measures a little wider than the plain advance.
    const int width = int(std::ceil(metrics.horizontalAdvance(displayText()))) + 1;
    // Only the idle text is capped at codeButtonMaxWidth; the countdown text keeps its full width.
    // The height is the font height rounded up.
    return QSize(state_ == State::idle ? std::min(width, style::codeButtonMaxWidth) : width,
                 int(std::ceil(metrics.height())));
}

void LumoCodeRequestButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (state_ == State::requesting) {
        // Insetting by half the stroke keeps the whole stroke inside the ring's square.
        const qreal inset = style::spinnerStroke / 2.0;
        QRectF ring(0, 0, style::spinnerSize, style::spinnerSize);
        ring.moveCenter(QRectF(rect()).center());
        painter.setPen(QPen(lumo_palette::accent, style::spinnerStroke, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arc angles in sixteenths of a degree. The start moves as spinnerAngle_
        // grows, and the 90° gap turns with it.
        painter.drawArc(ring.adjusted(inset, inset, -inset, -inset), -spinnerAngle_ * 16, 270 * 16);
        return;
    }
    painter.setFont(buttonFont(state_));
    painter.setPen(state_ == State::idle ? lumo_palette::accent : style::grey);
    // The text is elided to the current width because the idle width may be capped below the
    // text's own width.
    const QString text = painter.fontMetrics().elidedText(displayText(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void LumoCodeRequestButton::mouseReleaseEvent(QMouseEvent* event) {
    // Only the idle state starts a request, so presses while requesting or counting never start a
    // second request.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        state_ == State::idle) {
        HiDefend::spawn(_request());
    }
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<> LumoCodeRequestButton::_request() {
    // The widget may be destroyed while GetCode is awaited, so after resuming, state is touched
    // only when self is still set.
    QPointer<LumoCodeRequestButton> self(this);
    // Held here: a countdown shared with the form starts even when this control has gone meanwhile.
    const std::shared_ptr<LumoCodeCountdown> countdown = countdown_;
    _setState(State::requesting);
    std::optional<bool> answer;
    try {
        answer = co_await getCode_();
    } catch (...) {
        // A request that fails instead of answering must not leave the control spinning for good: no
        // code could be asked for again on this form.
        HiDefend::reportError(std::current_exception());
        if (self) _setState(State::idle);
        co_return;
    }
    // True or nullopt counts as a sent code. start emits started, which every control following
    // this countdown turns into the counting state.
    if (answer != false) {
        countdown->start();
    } else {
        // stop sends no finished signal, so this control is returned to idle explicitly.
        countdown->stop();
        if (self) _setState(State::idle);
    }
}

void LumoCodeRequestButton::useCountdown(std::shared_ptr<LumoCodeCountdown> countdown) {
    // A null countdown, or the one already followed, changes nothing.
    if (!countdown || countdown == countdown_) return;
    // Drops only the old countdown's connections to this control, so it no longer drives this
    // control's state.
    disconnect(countdown_.get(), nullptr, this, nullptr);
    _follow(std::move(countdown));
    // A request under way keeps its spinner; its answer sets the state when it arrives.
    if (state_ == State::requesting) return;
    // Example: a form that rebuilds its field mid-count shows the remaining seconds at once.
    _setState(countdown_->isRunning() ? State::counting : State::idle);
}

void LumoCodeRequestButton::_follow(std::shared_ptr<LumoCodeCountdown> countdown) {
    countdown_ = std::move(countdown);
    // Started or run out elsewhere too: by a request of an earlier control of the same form.
    connect(countdown_.get(), &LumoCodeCountdown::started, this, [this] { _setState(State::counting); });
    // A tick only refreshes the text; the state stays counting.
    connect(countdown_.get(), &LumoCodeCountdown::ticked, this, &LumoCodeRequestButton::_tick);
    connect(countdown_.get(), &LumoCodeCountdown::finished, this, [this] { _setState(State::idle); });
}

void LumoCodeRequestButton::_tick() {
    setAccessibleName(displayText());
    // The countdown text can change width, from "10s" to "9s" for example, so the size hint is
    // recomputed.
    updateGeometry();
    update();
}

void LumoCodeRequestButton::_setState(State state) {
    // changed is read before the assignment, so stateChanged fires only on a real change, while
    // the refresh steps run on every call.
    const bool changed = state_ != state;
    state_ = state;
    if (state_ == State::requesting) {
        spinner_.start();
    } else {
        spinner_.stop();
    }
    // Only the idle state shows the hand cursor, the one state in which a press does anything.
    setCursor(state_ == State::idle ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(displayText());
    updateGeometry();
    update();
    if (changed) Q_EMIT stateChanged(state_);
}

// The built-in rule accepts exactly six ASCII digits and reports message otherwise. The filters
// stop input at six characters and allow only digits.
CodeLumoTextField::CodeLumoTextField(LumoTextFieldParams params, LumoCodeRequestButton::GetCode onGetCode,
                                     QWidget* parent)
    : LumoTextField(
          withBuiltIns(std::move(params),
                       // "\d" would also take non-ASCII digits in Qt's engine, "$" a final line feed.
                       {ValidationRule{{}, QRegularExpression(QStringLiteral("^[0-9]{6}\\z")), message}},
                       {input_filters::maxLength(6), input_filters::digitsOnly()}),
          parent) {
    // Kept in request_ so requestButton() can give a form access to it, for example to call
    // useCountdown.
    request_ = new LumoCodeRequestButton(std::move(onGetCode));
    setDividedSuffix(request_);
}
