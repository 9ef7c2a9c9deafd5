#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

enum class CaptchaResult { valid, invalidCode, codeExpired };

// Holds when the captcha was last refreshed and judges typed answers. Creating it counts as a refresh.
class CaptchaController : public QObject {
    Q_OBJECT
  public:
    static inline const QString alphabet = QStringLiteral("ABCDEFGHJKMNPRSTUVWXYZ23456789");
    static constexpr int codeLength = 4;
    static constexpr qint64 lifetimeMs = 600 * 1000;

    // Milliseconds on a monotonic clock; tests pass their own.
    using Clock = std::function<qint64()>;
    using CodeSource = std::function<QString()>;

    explicit CaptchaController(QObject* parent = nullptr, Clock clock = {}, CodeSource codes = {});

    // Asks every bound captcha to draw a new code.
    void refresh();
    CaptchaResult validate(const QString& typed) const;

    // Counts refreshes, so that two within one clock tick still give two codes.
    quint64 generation() const { return generation_; }
    // Four characters of the alphabet, each drawn independently from the system's random source.
    static QString randomCode();

  Q_SIGNALS:
    void refreshed();

  private:
    friend class LumoLocalCaptcha;
    QString _nextCode() const { return codes_(); }
    void _setDrawnCode(const QString& code) { code_ = code; }

    Clock clock_;
    CodeSource codes_;
    qint64 refreshedAt_ = 0;
    quint64 generation_ = 0;
    std::optional<QString> code_;  // nothing until a captcha has drawn one
};

// The image captcha drawn locally: four characters over coloured noise on a 160 × 46 grey box. The
// code is only ever painted; it is never put into a text that tools could read out.
class LumoLocalCaptcha : public QWidget {
    Q_OBJECT
  public:
    explicit LumoLocalCaptcha(CaptchaController* controller, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The current picture, for looks checks.
    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void _drawIfRefreshed();

    QPointer<CaptchaController> controller_;
    std::optional<quint64> drawnFor_;
    QImage picture_;
};
