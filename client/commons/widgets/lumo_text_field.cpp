/*
 * Builds a form field from a rounded box (LumoFieldBox) that holds an optional prefix, a line edit
 * drawing its own blinking caret, an optional clear button and an optional suffix, above a row
 * with the error text and a length counter. User edits pass through the input filters in
 * _onTextEdited, which compares the typed text and caret with the last accepted ones. Each real
 * change of text then reaches _onTextChanged, which runs the validation rules, keeps the index of
 * the failing one, refreshes the look, and reports through the changed signal and the onChanged
 * callback. The variants put their own rules and filters ahead of the caller's, except the numeric
 * field, which appends its filter after them.
 */
#include "commons/widgets/lumo_text_field.h"

#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_divider_line.h"
#include "commons/widgets/lumo_field_style.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

namespace style = lumo_field_style;

namespace {

// Opaque colours are spelt #rrggbb and all others #aarrggbb, so a translucent colour keeps its
// alpha in a style sheet.
QString css(const QColor& c) {
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// Fills only the pattern and the message of a rule and leaves its first member at its default.
ValidationRule patternRule(const QString& pattern, const QString& message) {
    return ValidationRule{{}, QRegularExpression(pattern), message};
}

// The stock line edit draws its caret in the text colour; this style hides it so that the edit can
// draw its own in the caret colour.
class CaretlessStyle : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // A caret width of zero makes the stock caret invisible; every other metric comes from the
        // base style.
        if (metric == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A line edit whose caret has a colour of its own.
class CaretLineEdit : public QLineEdit {
  public:
    explicit CaretLineEdit(QWidget* parent) : QLineEdit(parent) {
        // One style for every field, kept until the application goes.
        static QPointer<CaretlessStyle> caretless;
        if (!caretless) {
            caretless = new CaretlessStyle;
            caretless->setParent(QCoreApplication::instance());
        }
        setStyle(caretless);
        connect(&blink_, &QTimer::timeout, this, [this] {
            caretOn_ = !caretOn_;
            update();
        });
        // Any caret move or change of text shows the caret solid and restarts the blink period, so
        // it stays visible while the user types.
        connect(this, &QLineEdit::cursorPositionChanged, this, &CaretLineEdit::restartBlink);
        connect(this, &QLineEdit::textChanged, this, &CaretLineEdit::restartBlink);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QLineEdit::paintEvent(event);
        // Nothing is drawn without focus, during the off phase of a blink, when the edit is
        // read-only, or over a selection.
        if (!hasFocus() || !caretOn_ || isReadOnly() || hasSelectedText()) return;
        // cursorRect() reserves five pixels before the caret position.
        const QRect around = cursorRect();
        QPainter painter(this);
        // The caret is one pixel wide and as tall as the cursor rectangle.
        painter.fillRect(QRect(around.x() + 5, around.y(), 1, around.height()), lumo_palette::caret);
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        restartBlink();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        // With focus gone, the repaint erases the caret, since paintEvent now draws none.
        blink_.stop();
        update();
    }

  private:
    void restartBlink() {
        caretOn_ = true;
        // The flash time is one full on-and-off cycle, so the caret toggles every half of it: 1000
        // ms gives steps of 500 ms. A time of zero or less leaves the caret steady.
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (hasFocus() && flash > 0)
            blink_.start(flash / 2);
        else
            blink_.stop();
        update();
    }

    QTimer blink_;
    bool caretOn_ = true;
};

}  // namespace

// ---- LumoFieldIconButton

LumoFieldIconButton::LumoFieldIconButton(const QString& icon, QSize iconSize, std::optional<QColor> tint,
                                         QWidget* parent)
    : QAbstractButton(parent), icon_(icon), iconSize_(iconSize), tint_(tint) {
    // Clicking the icon leaves keyboard focus where it was, normally in the edit.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LumoFieldIconButton::setIconPath(const QString& icon) {
    if (icon_ == icon) return;
    icon_ = icon;
    update();
}

void LumoFieldIconButton::setCircle(QColor color, int diameter) {
    circle_ = color;
    circleDiameter_ = diameter;
    updateGeometry();
    update();
}

QSize LumoFieldIconButton::sizeHint() const {
    // Takes the larger of icon and circle on each side: a 10x10 icon in a circle of 16 asks for
    // 16x16.
    return iconSize_.expandedTo(QSize(circleDiameter_, circleDiameter_));
}

void LumoFieldIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Without a positive diameter only the icon is drawn.
    if (circleDiameter_ > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle_);
        painter.drawEllipse(centre, circleDiameter_ / 2.0, circleDiameter_ / 2.0);
    }
    const QPixmap pixmap = lumo_svg::render(icon_, iconSize_, devicePixelRatioF(), tint_);
    painter.drawPixmap(QPointF(centre.x() - iconSize_.width() / 2.0, centre.y() - iconSize_.height() / 2.0),
                       pixmap);
}

// ---- LumoFieldBox

LumoFieldBox::LumoFieldBox(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void LumoFieldBox::setInvalid(bool invalid) {
    if (invalid_ == invalid) return;
    invalid_ = invalid;
    update();
}

void LumoFieldBox::changeEvent(QEvent* event) {
    // The fill depends on isEnabled, so enabling or disabling the box needs a repaint.
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

void LumoFieldBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pulling the frame in by half a pixel centres a one-pixel line on whole pixels instead of
    // spreading it across two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (invalid_) {
        // The faint red glow of an invalid box: one soft ring just outside the border line.
        painter.setPen(QPen(style::errorShadow, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, radius_, radius_);
    }
    painter.setPen(QPen(invalid_ ? style::errorRed : style::border, style::borderWidth));
    painter.setBrush(isEnabled() ? lumo_palette::white : style::disabledFill);
    // The border is drawn a little further in, so the glow ring stays visible just outside it.
    painter.drawRoundedRect(frame.adjusted(0.4, 0.4, -0.4, -0.4), radius_, radius_);
}

// ---- LumoTextField

LumoTextField::LumoTextField(LumoTextFieldParams params, QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      rules_(params_.validationRules),
      filters_(params_.inputFormatters) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The column holds the box first, then the row of error text and counter, two pixels apart.
    column->setSpacing(2);

    box_ = new LumoFieldBox(params_.radius, this);
    box_->setFixedHeight(params_.height);
    if (params_.width) box_->setFixedWidth(*params_.width);
    boxLayout_ = new QHBoxLayout(box_);
    boxLayout_->setContentsMargins(params_.padding);
    boxLayout_->setSpacing(4);

    // The layout reparents the prefix into the box, so the box's widget tree holds it from here
    // on.
    if (params_.prefix) boxLayout_->addWidget(params_.prefix, 0, Qt::AlignVCenter);

    edit_ = new CaretLineEdit(box_);
    edit_->setFrame(false);
    edit_->setFont(lumo_theme::font(style::textPx));
    edit_->setPlaceholderText(params_.hint);
    edit_->setAlignment(params_.textAlignment | Qt::AlignVCenter);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: %1;"
                                        " lineedit-password-character: 8226; }")
                             .arg(css(style::text)));
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::PlaceholderText, style::hint);
    edit_->setPalette(palette);
    // Qt blocks input past the limit, and the counter below reads the same limit.
    if (params_.maxLength) edit_->setMaxLength(*params_.maxLength);
    edit_->setEchoMode(params_.obscure.value_or(false) ? QLineEdit::Password : QLineEdit::Normal);
    // A stretch of 1 gives the edit all the width that the prefix and buttons leave.
    boxLayout_->addWidget(edit_, 1);

    if (!params_.clearIcon.isEmpty()) {
        clearButton_ = new LumoFieldIconButton(
            params_.clearIcon, QSize(style::clearIconSize, style::clearIconSize), lumo_palette::white, box_);
        clearButton_->setCircle(style::clearCircle, style::clearCircleSize);
        clearButton_->setObjectName(QStringLiteral("fieldClearButton"));
        // The clear button stays hidden until _refreshLook sees text in an enabled field.
        clearButton_->hide();
        boxLayout_->addWidget(clearButton_, 0, Qt::AlignVCenter);
        connect(clearButton_, &QAbstractButton::clicked, this, [this] { clear(); });
    }
    // The suffix is set through setSuffix so that a later suffix replaces and deletes this one.
    if (params_.suffix) setSuffix(params_.suffix);
    column->addWidget(box_);

    underRow_ = new QWidget(this);
    auto* under = new QHBoxLayout(underRow_);
    under->setContentsMargins(0, 0, 0, 0);
    errorLabel_ = new QLabel(underRow_);
    errorLabel_->setFont(lumo_theme::font(style::errorPx));
    errorLabel_->setStyleSheet(lumo_sheet::text(style::errorRed));
    errorLabel_->hide();
    under->addWidget(errorLabel_, 1);
    if (params_.maxLength) {
        counterLabel_ = new QLabel(underRow_);
        counterLabel_->setFont(lumo_theme::font(style::errorPx));
        counterLabel_->setStyleSheet(lumo_sheet::text(style::hint));
        counterLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        under->addWidget(counterLabel_, 0);
    }
    column->addWidget(underRow_);
    if (params_.width) setFixedWidth(*params_.width);
    setEnabled(params_.enabled);

    // textEdited fires only for user edits, so the filters touch typing alone. textChanged also
    // fires for setText and drives validation of every change.
    connect(edit_, &QLineEdit::textEdited, this, &LumoTextField::_onTextEdited);
    connect(edit_, &QLineEdit::textChanged, this, &LumoTextField::_onTextChanged);
    // Tracked outside an edit, so that during one it still holds the caret from before the edit.
    connect(edit_, &QLineEdit::cursorPositionChanged, this, [this](int, int now) { lastCursor_ = now; });
    connect(edit_, &QLineEdit::selectionChanged, this,
            [this] { lastSelectionCollapsed_ = !edit_->hasSelectedText(); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        // Return hands the current text to onSubmitted, if one is given.
        if (params_.onSubmitted) params_.onSubmitted(edit_->text());
    });

    _refreshLook();
    // The initial text is applied from the event loop after the constructor returns, so a
    // connection to changed made right after construction still hears it.
    QTimer::singleShot(0, this, [this] { setText(params_.initialText.value_or(QString())); });
}

QString LumoTextField::text() const {
    return edit_->text();
}

void LumoTextField::setText(const QString& text) {
    edit_->setText(text);
}

std::optional<ValidationRule> LumoTextField::failedRule() const {
    if (!failedRule_) return std::nullopt;
    return rules_[*failedRule_];
}

QString LumoTextField::errorText() const {
    if (!failedRule_) return {};
    const QString& message = rules_[*failedRule_].message;
    // A rule without a message of its own falls back to defaultErrorMessage.
    return message.isEmpty() ? defaultErrorMessage : message;
}

void LumoTextField::setObscure(bool obscure) {
    edit_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

bool LumoTextField::isObscure() const {
    return edit_->echoMode() == QLineEdit::Password;
}

void LumoTextField::setSuffix(QWidget* suffix, bool fillHeight) {
    // Passing the current suffix again changes nothing; passing null removes the current one.
    if (suffix_ == suffix) return;
    if (suffix_) {
        boxLayout_->removeWidget(suffix_);
        // Deletion waits for the event loop, so this may be called from inside a signal of the old
        // suffix.
        suffix_->deleteLater();
    }
    suffix_ = suffix;
    // fillHeight passes no alignment, so the suffix stretches to the row's height; otherwise it is
    // centred at its own height.
    if (suffix_) boxLayout_->addWidget(suffix_, 0, fillHeight ? Qt::Alignment() : Qt::AlignVCenter);
}

void LumoTextField::changeEvent(QEvent* event) {
    // The clear button's visibility depends on the enabled state.
    if (event->type() == QEvent::EnabledChange) _refreshLook();
    QWidget::changeEvent(event);
}

LumoTextFieldParams LumoTextField::withBuiltIns(LumoTextFieldParams params, QList<ValidationRule> rules,
                                                QList<InputFilter> filters) {
    // Built-in rules and filters go ahead of the caller's in each list.
    params.validationRules = rules + params.validationRules;
    params.inputFormatters = filters + params.inputFormatters;
    return params;
}

void LumoTextField::_onTextEdited(const QString& text) {
    // Without filters, the typed text stands as Qt produced it.
    if (filters_.isEmpty()) return;
    const TextEditValue typed{text, edit_->cursorPosition()};
    const TextEditValue shown =
        input_filters::apply(filters_, TextEditValue{lastText_, lastCursor_, lastSelectionCollapsed_}, typed);
    // Setting the text only when the filters changed it avoids a needless textChanged. The caret
    // is always placed, because the filters may move it even when they keep the text.
    if (shown.text != typed.text) edit_->setText(shown.text);
    edit_->setCursorPosition(shown.cursor);
}

void LumoTextField::_onTextChanged() {
    // A filtered edit reaches here twice (the filtered text, then Qt's notice of the typed one), and
    // only the text the field really holds counts.
    const QString now = edit_->text();
    if (now == lastText_) return;
    lastText_ = now;
    // _refreshLook uses hasText_ to decide whether to show the clear button.
    hasText_ = !now.isEmpty();
    failedRule_ = firstFailingRule(rules_, now);
    _refreshLook();

    // A receiver of changed may delete the field; the guard then keeps onChanged from touching
    // params_ of a deleted object.
    QPointer<LumoTextField> self(this);
    const bool valid = isValid();
    Q_EMIT changed(valid, now);
    if (self && params_.onChanged) params_.onChanged(valid, now);
}

void LumoTextField::_refreshLook() {
    const bool enabled = isEnabled();
    box_->setInvalid(!isValid());
    // The clear button shows only for an enabled field that holds text.
    if (clearButton_) clearButton_->setVisible(hasText_ && enabled);
    errorLabel_->setText(errorText());
    errorLabel_->setVisible(!isValid());
    if (counterLabel_) {
        const int length = static_cast<int>(lastText_.size());
        // The counter label exists only when maxLength is set, so maxLength has a value here.
        // Without a builder, 3 characters of 11 read "3/11"; a builder that returns empty text
        // hides the counter.
        const QString counter = params_.counterBuilder
                                    ? params_.counterBuilder(length, *params_.maxLength)
                                    : QStringLiteral("%1/%2").arg(length).arg(*params_.maxLength);
        counterLabel_->setText(counter);
        counterLabel_->setVisible(!counter.isEmpty());
    }
    // isVisibleTo judges the labels relative to underRow_, so the answer does not depend on
    // whether underRow_ itself is hidden at that moment.
    underRow_->setVisible(errorLabel_->isVisibleTo(underRow_) ||
                          (counterLabel_ && counterLabel_->isVisibleTo(underRow_)));
}

// ---- variants

NormalLumoTextField::NormalLumoTextField(LumoTextFieldParams params, QWidget* parent)
    : LumoTextField(std::move(params), parent) {}

NumericLumoTextField::NumericLumoTextField(LumoTextFieldParams params, QSet<NumericType> allowed,
                                           std::optional<int> maximum, QWidget* parent)
    : LumoTextField(
          [&] {
              // The caller's filters run first here; the numeric clean-up has the last word.
              params.inputFormatters.append(NumericTextInputFormatter(
                  std::move(allowed), maximum,
                  [](const QString& notice) { LumoDialog::showNotify(notice, NoticeType::warning); }));
              return std::move(params);
          }(),
          parent) {}

// The rule accepts exactly eleven digits that begin with 1 and then 3 to 9, such as 13 followed by
// nine more digits. The filters limit input to digits and at most eleven characters.
MobileLumoTextField::MobileLumoTextField(LumoTextFieldParams params, QWidget* parent)
    : LumoTextField(
          withBuiltIns(std::move(params),
                       // Qt's "$" also matches before a final line feed; "\z" is the end of the text.
                       {patternRule(QStringLiteral("^1[3-9][0-9]{9}\\z"), message)},
                       {input_filters::digitsOnly(), input_filters::maxLength(11)}),
          parent) {}

EmailLumoTextField::EmailLumoTextField(LumoTextFieldParams params, QWidget* parent)
    : LumoTextField(
          withBuiltIns(
              std::move(params),
              {patternRule(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}\\z"), message)},
              {input_filters::allowOnly([](QChar c) {
                  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                         QStringView(u"._%+-@").contains(c);
              })}),
          parent) {}

namespace {

QList<ValidationRule> passwordRules(std::optional<bool> strong) {
    // There are three cases. No value requires at least one character. True requires a lowercase
    // letter, an uppercase letter and a digit within 8 to 20 non-space characters, so "abcDEF12"
    // passes and "abcdefgh" fails. False adds no rule.
    if (!strong) return {patternRule(QStringLiteral("^.+\\z"), PasswordLumoTextField::emptyMessage)};
    if (*strong) {
        // "\d" would also take non-ASCII digits in Qt's engine.
        return {patternRule(QStringLiteral("^(?=.*[a-z])(?=.*[A-Z])(?=.*[0-9])\\S{8,20}\\z"),
                            PasswordLumoTextField::strengthMessage)};
    }
    return {};
}

}  // namespace

PasswordLumoTextField::PasswordLumoTextField(LumoTextFieldParams params, std::optional<bool> strong,
                                             QWidget* parent)
    : LumoTextField(
          [&] {
              // The field is obscured unless the caller chose otherwise, and the clear cross is
              // always set. The 20-character filter matches the upper bound of the strong rule.
              params.obscure = params.obscure.value_or(true);
              params.clearIcon = clearCross;
              return withBuiltIns(std::move(params), passwordRules(strong), {input_filters::maxLength(20)});
          }(),
          parent) {
    // The eye starts in step with the echo mode, and the wrapper that setDividedSuffix adds takes
    // it into the box.
    eye_ = new LumoFieldIconButton(isObscure() ? eyeClosed : eyeOpen,
                                   QSize(style::eyeIconSize, style::eyeIconSize), style::hint);
    eye_->setObjectName(QStringLiteral("fieldEyeButton"));
    setDividedSuffix(eye_);
    connect(eye_, &QAbstractButton::clicked, this, [this] {
        setObscure(!isObscure());
        eye_->setIconPath(isObscure() ? eyeClosed : eyeOpen);
    });
}

void LumoTextField::setDividedSuffix(QWidget* control) {
    // The wrapper has no parent until setSuffix adds it to the box layout.
    auto* suffix = new QWidget;
    auto* row = new QHBoxLayout(suffix);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    LumoDividerLine::Options options;
    options.vertical = true;
    options.thickness = 1;
    options.margin = QMargins(style::suffixDividerMarginX, style::suffixDividerMarginY,
                              style::suffixDividerMarginX, style::suffixDividerMarginY);
    // A vertical one-pixel divider, with its margins, sits before the control.
    row->addWidget(new LumoDividerLine(options));
    row->addWidget(control, 0, Qt::AlignVCenter);
    // fillHeight lets the wrapper, and so the divider, span the box's inner height; any earlier
    // suffix is removed.
    setSuffix(suffix, true);
}
