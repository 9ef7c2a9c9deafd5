/*
 * Turns the service's image-captcha challenge into a picture and keeps it in a controller that a
 * page shares with its captcha row and its code request. consume() takes a challenge from an
 * answer, raises the version and emits changed. SmsCaptchaField listens to changed, hides itself
 * while nothing is held and clears its input on each new version, and its picture box redraws from
 * the controller. code_request::run() validates the typed text and sends it with the challenge's
 * key. On success it drops the captcha; on a refusal it shows any next challenge the refusal
 * carries. dispose() stops all further changes and signals.
 */
#include "screen/account/sms_captcha.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_rotating_svg.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/user_action.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace sms_captcha {

std::optional<QByteArray> decodePicture(const QString& img) {
    const qsizetype comma = img.indexOf(QLatin1Char(','));
    // With no comma the whole text is read; "prefix,XYZ" leaves "XYZ". The length is checked
    // before any decoding work.
    const QString text = (comma < 0 ? img : img.mid(comma + 1)).trimmed();
    if (text.isEmpty() || text.size() > maxPictureText) return std::nullopt;
    // Non-Latin-1 characters would turn into '?' here and then fail the strict decoding, as they should.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // A decoding error, an empty result or more than maxPictureBytes after decoding all give
    // nothing.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > maxPictureBytes)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<Challenge> readChallenge(const std::optional<Json>& data) {
    if (!data || !data->is_object()) return std::nullopt;
    // Missing keys and non-string values both come back as empty text, so either one fails the
    // emptiness check below.
    const auto text = [&](const char* key) {
        const auto it = data->find(key);
        return it != data->end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                    : QString();
    };
    const QString uuid = text("uuid");
    const QString img = text("img");
    if (uuid.isEmpty() || img.isEmpty()) return std::nullopt;
    auto picture = decodePicture(img);
    if (!picture) return std::nullopt;
    return Challenge{uuid, std::move(*picture)};
}

QPixmap pictureAt(const QByteArray& bytes, int height) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the picture's own header; nothing is allocated for a picture that claims to be
    // huge.
    reader.setAllocationLimit(8);
    // size() reads only the header. An invalid size, from a format that cannot tell it, skips the
    // checks and the scaling here, and the read below decides alone, still under the allocation
    // limit of 8 megabytes.
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > maxPictureSide || size.height() > maxPictureSide || size.isEmpty()) return {};
        // Fits the picture within maxPictureSide by the requested height with its aspect kept: a
        // 120 × 40 picture asked for at height 34 is decoded as 102 × 34.
        reader.setScaledSize(size.scaled(QSize(maxPictureSide, height), Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    if (image.isNull()) return {};
    // Scaled again only when the decoder did not already give the requested height, as when no
    // size was known.
    return QPixmap::fromImage(
        image.height() == height ? image : image.scaledToHeight(height, Qt::SmoothTransformation));
}

}  // namespace sms_captcha

SmsCaptchaController::SmsCaptchaController(QObject* parent) : QObject(parent) {}

std::optional<QString> SmsCaptchaController::codeParam() const {
    // The typed text goes out trimmed, so spaces around the characters are never sent.
    return picture_ ? std::optional<QString>(typedCode_.trimmed()) : std::nullopt;
}

std::optional<QString> SmsCaptchaController::tokenParam() const {
    return picture_ ? std::optional<QString>(uuid_) : std::nullopt;
}

bool SmsCaptchaController::consume(const std::optional<Json>& data) {
    if (disposed_) return false;
    auto challenge = sms_captcha::readChallenge(data);
    // Data that holds no challenge leaves the held captcha, its typed text and the version
    // unchanged.
    if (!challenge) return false;
    uuid_ = challenge->uuid;
    picture_ = std::move(challenge->picture);
    // The typed text is cleared and the version raised together, so the field empties its input
    // for the new picture.
    typedCode_.clear();
    ++version_;
    notify();
    return true;
}

void SmsCaptchaController::clear() {
    if (disposed_) return;
    // With nothing held and nothing typed, no changed signal is sent, so listeners do not rebuild
    // for nothing.
    if (!picture_ && uuid_.isEmpty() && typedCode_.isEmpty()) return;
    uuid_.clear();
    typedCode_.clear();
    picture_.reset();
    refreshing_ = false;
    notify();
}

bool SmsCaptchaController::validate() {
    // Passes with no captcha held or with any non-blank text; whitespace alone counts as nothing
    // typed.
    if (!picture_ || !typedCode_.trimmed().isEmpty()) return true;
    LumoDialog::showToast(missingCode, false);
    return false;
}

QCoro::Task<> SmsCaptchaController::refresh() {
    if (refreshing_ || disposed_) co_return;
    // The controller may be destroyed while the request is awaited; self tells that afterwards.
    QPointer<SmsCaptchaController> self(this);
    refreshing_ = true;
    // Emitted before the wait, so the picture box shows its spinner.
    notify();
    const ApiResponse<BaseResponse> answer = co_await user_module::refreshSmsCaptchaImage();
    if (!self || disposed_) co_return;
    // A failed request and a success without a readable challenge both end here; the service's
    // message is preferred to the fixed text.
    if (!answer.succeeded() || !consume(answer.data->data)) {
        const QString msg =
            answer.isCompleted() && answer.data ? answer.data->msg.value_or(QString()) : QString();
        LumoDialog::showToast(msg.isEmpty() ? refreshFailed : msg, false);
    }
    // Reached after both outcomes, hiding the spinner again.
    refreshing_ = false;
    notify();
}

void SmsCaptchaController::dispose() {
    disposed_ = true;
    // Drops every connection to changed, whatever its receiver.
    disconnect(this, &SmsCaptchaController::changed, nullptr, nullptr);
}

void SmsCaptchaController::setTypedCode(const QString& text) {
    // No notify here: the text came from the field itself.
    if (!disposed_) typedCode_ = text;
}

void SmsCaptchaController::notify() {
    if (!disposed_) Q_EMIT changed();
}

namespace {

// The 86 × 36 box with the service's picture, or a spinner while a new one is on its way.
class CaptchaPictureBox : public QWidget {
  public:
    CaptchaPictureBox(SmsCaptchaController& controller, QWidget* parent)
        : QWidget(parent),
          controller_(&controller),
          spinner_(new LumoRotatingSvg(QStringLiteral(":/icons/loading.svg"), QSize(20, 20),
                                       lumo_palette::mutedGrey, this)) {
        setObjectName(QStringLiteral("smsCaptchaPicture"));
        setFixedSize(SmsCaptchaField::boxWidth, SmsCaptchaField::boxHeight);
        setCursor(Qt::PointingHandCursor);
        // Centres the 20 × 20 spinner: (86 − 20) / 2 = 33 across and (36 − 20) / 2 = 8 down.
        spinner_->move((width() - 20) / 2, (height() - 20) / 2);
        follow(controller);
    }

    void follow(const SmsCaptchaController& controller) {
        spinner_->setVisible(controller.refreshing());
        picture_ =
            controller.picture() ? sms_captcha::pictureAt(*controller.picture(), height() - 2) : QPixmap();
        QWidget::update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        // Inset by half a pixel so the 1-pixel pen falls on whole pixels.
        frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // While a refresh runs, the old picture is not drawn, even though it is still held.
        if (!spinner_->isVisible() && !picture_.isNull()) {
            painter.save();
            painter.setClipPath(frame);
            const QRect target(QPoint(0, 0), picture_.size());
            // Moves the picture's centre onto the box's centre, so a wider picture is cut evenly
            // on both sides by the rounded clip.
            painter.drawPixmap(target.translated(rect().center() - target.center()), picture_);
            painter.restore();
        }
        painter.setPen(QPen(lumo_palette::controlBorder, 1));
        painter.drawPath(frame);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left-button release inside the box refreshes, so a press dragged out does
        // nothing. The refresh is not awaited, and refresh() itself ignores a second click while
        // one is on its way.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && controller_)
            spawn(controller_, controller_->refresh());
        QWidget::mouseReleaseEvent(event);
    }

  private:
    QPointer<SmsCaptchaController> controller_;
    LumoRotatingSvg* spinner_;
    QPixmap picture_;
};

}  // namespace

SmsCaptchaField::SmsCaptchaField(SmsCaptchaController& controller, int rowHeight, QWidget* parent)
    : QWidget(parent), controller_(&controller), rowHeight_(rowHeight) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    row->setAlignment(Qt::AlignTop);
    LumoTextFieldParams params;
    params.height = boxHeight;
    params.hint = SmsCaptchaController::missingCode;
    params.clearIcon = LumoTextField::clearCross;
    input_ = new NormalLumoTextField(params, this);
    input_->setObjectName(QStringLiteral("smsCaptchaInput"));
    // Each edit is passed to the controller, which sends no signal back.
    connect(input_, &LumoTextField::changed, this, [this](bool, const QString& text) {
        if (controller_) controller_->setTypedCode(text);
    });
    box_ = new CaptchaPictureBox(controller, this);
    row->addWidget(input_, 1, Qt::AlignTop);
    row->addWidget(box_, 0, Qt::AlignTop);
    connect(&controller, &SmsCaptchaController::changed, this, &SmsCaptchaField::rebuild);
    rebuild();
}

void SmsCaptchaField::rebuild() {
    const bool shown = controller_ && controller_->hasCaptcha();
    // The row gets zero height as well as being hidden, so it takes no space in the page's layout.
    setFixedHeight(shown ? rowHeight_ : 0);
    setVisible(shown);
    if (!controller_) return;
    // A new picture asks for new characters: the field starts empty.
    if (controller_->version() != shownVersion_) {
        // shownVersion_ starts at −1 and the controller's version at 0, so the first rebuild also
        // empties the input.
        shownVersion_ = controller_->version();
        // Without the blocker, clearing would send the empty text back through setTypedCode.
        QSignalBlocker quiet(input_);
        input_->clear();
    }
    // box_ is always the CaptchaPictureBox made in the constructor.
    static_cast<CaptchaPictureBox*>(box_)->follow(*controller_);
}

namespace code_request {

QCoro::Task<std::optional<bool>> run(SmsCaptchaController& captcha, Send send, OnSent onSent) {
    // A shown captcha with nothing typed gets the toast from validate, no request is sent, and the
    // result is false.
    if (!captcha.validate()) co_return false;
    // The captcha can be destroyed while the request runs; held tells whether it may still be
    // touched.
    QPointer<SmsCaptchaController> held(&captcha);
    const QString code = captcha.codeParam().value_or(QString());
    const QString token = captcha.tokenParam().value_or(QString());
    try {
        // send is called inside the try, so a throw while the request is being started is shown
        // like any other failure.
        auto call = send(code, token);
        const ApiResponse<BaseResponse> answer = co_await std::move(call);
        if (answer.succeeded()) {
            if (held) held->clear();
            if (onSent) onSent(*answer.data);
            // Nothing, rather than true, marks a sent code; it is the caller's cue to start its
            // countdown.
            co_return std::nullopt;
        }
        // A refusal that carries a new challenge shows that picture without any toast.
        if (answer.isCompleted() && answer.data && held && held->consume(answer.data->data)) co_return false;
        // Any other refusal is passed on for its failure message.
        user_action::accepted(answer);
    } catch (...) {
        LumoDialog::showToast(user_action::failureText(std::current_exception()), false);
    }
    co_return false;
}

QCoro::Task<ApiResponse<BaseResponse>> answered(QCoro::Task<BaseResponse> call) {
    // A failure thrown by call propagates to the caller; anything call returns counts as
    // completed.
    co_return ApiResponse<BaseResponse>::completed(co_await std::move(call));
}

}  // namespace code_request
