#pragma once

#include "commons/json/json_kind.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NormalLumoTextField;

// The image captcha that the service may ask for before it sends a verification code.
namespace sms_captcha {

// The picture arrives as Base64 text in an answer; anything longer is refused before decoding.
inline constexpr qsizetype maxPictureText = 512 * 1024;
// A decoded picture larger than this is refused.
inline constexpr qsizetype maxPictureBytes = 256 * 1024;
// A picture whose header claims more pixels than this is not drawn.
inline constexpr int maxPictureSide = 1024;

struct Challenge {
    QString uuid;
    QByteArray picture;
    bool operator==(const Challenge&) const = default;
};

// The picture's bytes: everything up to the first comma dropped (a data URL's prefix), the rest trimmed
// and read as strict Base64. Nothing for an empty, oversized or damaged text and for zero bytes.
std::optional<QByteArray> decodePicture(const QString& img);
// A challenge from an answer's `data`: a map with a non-empty `uuid` and an `img` that decodes.
std::optional<Challenge> readChallenge(const std::optional<Json>& data);
// The picture drawn to the given height; a null pixmap when the bytes are no image or claim too much.
QPixmap pictureAt(const QByteArray& bytes, int height);

}  // namespace sms_captcha

// The captcha held by one page that requests verification codes. After dispose it changes nothing and
// tells nobody, so answers that arrive for a closed page are dropped.
class SmsCaptchaController : public QObject {
    Q_OBJECT
  public:
    static inline const QString missingCode = QStringLiteral("请输入图形验证码");
    static inline const QString refreshFailed = QStringLiteral("刷新图形验证码失败");

    explicit SmsCaptchaController(QObject* parent = nullptr);

    const QString& uuid() const { return uuid_; }
    const QString& typedCode() const { return typedCode_; }
    const std::optional<QByteArray>& picture() const { return picture_; }
    bool hasCaptcha() const { return picture_.has_value(); }
    bool refreshing() const { return refreshing_; }
    bool disposed() const { return disposed_; }
    // Raised with every new picture.
    int version() const { return version_; }

    // None without a captcha, else the typed text trimmed.
    std::optional<QString> codeParam() const;
    // None without a captcha, else its key.
    std::optional<QString> tokenParam() const;

    // Takes the challenge in an answer's `data`; true when it was one and is now held.
    bool consume(const std::optional<Json>& data);
    void clear();
    // False, after the failure toast, while a captcha is held and nothing has been typed.
    bool validate();
    // Fetches a new picture; a second call while one is on its way does nothing.
    QCoro::Task<> refresh();
    void dispose();

    // What the user typed; tells nobody, the field already shows it.
    void setTypedCode(const QString& text);

  Q_SIGNALS:
    void changed();

  private:
    void notify();

    QString uuid_;
    QString typedCode_;
    std::optional<QByteArray> picture_;
    bool refreshing_ = false;
    bool disposed_ = false;
    int version_ = 0;
};

// The captcha row: nothing while no captcha is held, else the typed-text field and the picture box,
// whose click fetches a new picture.
class SmsCaptchaField : public QWidget {
    Q_OBJECT
  public:
    static constexpr int boxWidth = 86;
    static constexpr int boxHeight = 36;
    static constexpr int gap = 8;

    SmsCaptchaField(SmsCaptchaController& controller, int rowHeight, QWidget* parent = nullptr);

  private:
    void rebuild();

    QPointer<SmsCaptchaController> controller_;
    int rowHeight_;
    NormalLumoTextField* input_ = nullptr;
    QWidget* box_ = nullptr;
    int shownVersion_ = -1;
};

// The one sequence of every page's "获取验证码":
//  1. the captcha validates (a captcha shown but not typed: its toast, no request);
//  2. `send` runs with the captcha's typed text and key (empty texts without a captcha);
//  3. code 200: the captcha is dropped, then `onSent` (the page's message and state);
//  4. any other answer: a challenge in its `data` is shown with no message; otherwise the answer's message
//     as a failure toast ("未定义错误" without one; "内部错误: " and the error for any other failure).
// Gives false when no code was sent (no countdown), nothing when one was. `onSent` runs even when the page
// has gone meanwhile, so the user still hears of the code; it checks its page before touching it.
namespace code_request {

using Send = std::function<QCoro::Task<ApiResponse<BaseResponse>>(QString captchaCode, QString captchaToken)>;
using OnSent = std::function<void(const BaseResponse& answer)>;

QCoro::Task<std::optional<bool>> run(SmsCaptchaController& captcha, Send send, OnSent onSent = {});

// The envelope-shaped routines as an answer of the shape above.
QCoro::Task<ApiResponse<BaseResponse>> answered(QCoro::Task<BaseResponse> call);

}  // namespace code_request
