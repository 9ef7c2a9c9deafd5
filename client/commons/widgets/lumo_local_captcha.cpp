/*
 * Generates and judges a locally drawn image captcha. CaptchaController records the refresh time
 * and counts generations. refresh emits refreshed, and each bound LumoLocalCaptcha then takes a
 * code from the controller's code source, stores it back as the code to check, and paints it over
 * noise into an image. validate compares typed text with the stored code while the lifetime lasts.
 */
#include "commons/widgets/lumo_local_captcha.h"

#include "commons/widgets/lumo_field_style.h"
#include "commons/widgets/lumo_theme.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <array>

namespace {

constexpr const auto& kCharacterColours = lumo_palette::captchaColors;
constexpr const auto& kNoiseColours = lumo_palette::captchaNoiseColors;

qint64 monotonicMs() {
    // The timer starts on first use. Only differences between readings are used.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

template <class Array>
const QColor& pick(QRandomGenerator& random, const Array& colours) {
    return colours[random.bounded(static_cast<quint32>(colours.size()))];
}

QImage drawCaptcha(const QString& code) {
    using namespace lumo_field_style;
    auto& random = *QRandomGenerator::system();
    QImage image(captchaWidth, captchaHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(captchaBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Noise is drawn first, so the characters sit on top: 6 curves from the left quarter to the
    // right quarter, then 60 dots.
    for (int i = 0; i < 6; ++i) {
        painter.setPen(QPen(pick(random, kNoiseColours), 1 + random.bounded(2)));
        QPainterPath curve(QPointF(random.bounded(captchaWidth / 4), random.bounded(captchaHeight)));
        curve.cubicTo(random.bounded(captchaWidth), random.bounded(captchaHeight),
                      random.bounded(captchaWidth), random.bounded(captchaHeight),
                      captchaWidth - random.bounded(captchaWidth / 4), random.bounded(captchaHeight));
        painter.drawPath(curve);
    }
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(pick(random, kNoiseColours));
        painter.drawEllipse(QPointF(random.bounded(captchaWidth), random.bounded(captchaHeight)), 1.2, 1.2);
    }

    // Each character gets an equal slot, 40 px for four. It is drawn at 24 to 29 px and turned
    // between -25 and 24 degrees about the slot's centre.
    const qreal slot = qreal(captchaWidth) / code.size();
    for (int i = 0; i < code.size(); ++i) {
        QFont font = lumo_theme::font(24 + random.bounded(6), true);
        painter.setFont(font);
        painter.setPen(pick(random, kCharacterColours));
        painter.save();
        painter.translate(slot * i + slot / 2, captchaHeight / 2.0);
        painter.rotate(random.bounded(50) - 25);
        painter.drawText(QRectF(-slot / 2, -captchaHeight / 2.0, slot, captchaHeight), Qt::AlignCenter,
                         QString(code[i]));
        painter.restore();
    }
    return image;
}

}  // namespace

CaptchaController::CaptchaController(QObject* parent, Clock clock, CodeSource codes)
    : QObject(parent),
      clock_(clock ? std::move(clock) : Clock(monotonicMs)),
      codes_(codes ? std::move(codes) : CodeSource(randomCode)),
      refreshedAt_(clock_()) {}

void CaptchaController::refresh() {
    refreshedAt_ = clock_();
    ++generation_;
    Q_EMIT refreshed();
}

CaptchaResult CaptchaController::validate(const QString& typed) const {
    // Expiry is checked first, so a wrong answer given after 600000 ms reports codeExpired; at
    // exactly 600000 ms the code still holds. Matching ignores case, and with no drawn code the
    // answer is invalidCode.
    if (clock_() - refreshedAt_ > lifetimeMs) return CaptchaResult::codeExpired;
    if (!code_ || typed.compare(*code_, Qt::CaseInsensitive) != 0) return CaptchaResult::invalidCode;
    return CaptchaResult::valid;
}

QString CaptchaController::randomCode() {
    auto& random = *QRandomGenerator::system();
    QString code;
    for (int i = 0; i < codeLength; ++i)
        code.append(alphabet[random.bounded(static_cast<int>(alphabet.size()))]);
    return code;
}

LumoLocalCaptcha::LumoLocalCaptcha(CaptchaController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setFixedSize(lumo_field_style::captchaWidth, lumo_field_style::captchaHeight);
    connect(controller_, &CaptchaController::refreshed, this, [this] {
        _drawIfRefreshed();
        update();
    });
    _drawIfRefreshed();
}

QSize LumoLocalCaptcha::sizeHint() const {
    return QSize(lumo_field_style::captchaWidth, lumo_field_style::captchaHeight);
}

void LumoLocalCaptcha::_drawIfRefreshed() {
    // The generation check draws once per refresh. A deleted controller leaves the last picture in
    // place.
    if (!controller_ || drawnFor_ == controller_->generation()) return;
    drawnFor_ = controller_->generation();
    const QString code = controller_->_nextCode();
    controller_->_setDrawnCode(code);
    picture_ = drawCaptcha(code);
}

void LumoLocalCaptcha::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), picture_);
}
