#pragma once

#include "commons/widgets/lumo_input_rules.h"

#include <QAbstractButton>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

// What a text field is built with. The field itself holds its text: callers read and write it through
// LumoTextField::text and LumoTextField::setText.
struct LumoTextFieldParams {
    bool enabled = true;
    std::optional<int> width;
    int height = 36;
    QString hint = QStringLiteral("请输入");
    std::optional<QString> initialText;  // put in after the first turn of the event loop
    QMargins padding{12, 0, 12, 0};
    qreal radius = 4;
    QWidget* prefix = nullptr;  // taken over by the field
    QWidget* suffix = nullptr;  // taken over by the field
    QList<ValidationRule> validationRules;
    std::function<void(bool valid, const QString& text)> onChanged;
    QList<InputFilter> inputFormatters;
    QString clearIcon;            // resource path; empty: no clear button
    std::optional<bool> obscure;  // absent: as the variant decides (plain text except passwords)
    std::function<void(const QString& text)> onSubmitted;
    std::optional<int> maxLength;
    // The counter under a field with a maximum length; without one it reads "length/maximum".
    std::function<QString(int length, int maxLength)> counterBuilder;
    Qt::Alignment textAlignment = Qt::AlignLeft;
};

// A small picture button outside the focus chain (clear cross, eye, arrows, remove icons).
class LumoFieldIconButton : public QAbstractButton {
    Q_OBJECT
  public:
    LumoFieldIconButton(const QString& icon, QSize iconSize, std::optional<QColor> tint,
                        QWidget* parent = nullptr);
    void setIconPath(const QString& icon);
    QString iconPath() const { return icon_; }
    // A filled circle behind the icon (the clear button).
    void setCircle(QColor color, int diameter);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString icon_;
    QSize iconSize_;
    std::optional<QColor> tint_;
    QColor circle_;
    int circleDiameter_ = 0;
};

// The bordered box of a field: white (grey when disabled), thin grey border, red while invalid.
class LumoFieldBox : public QWidget {
    Q_OBJECT
  public:
    LumoFieldBox(qreal radius, QWidget* parent = nullptr);
    void setInvalid(bool invalid);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    qreal radius_;
    bool invalid_ = false;
};

// One-line text input with optional prefix and suffix, a clear button and an error line. Every change
// of the text (typing, pasting, clearing, setText) is validated against the ordered rules; the first
// failing rule turns the border red and shows its message. What the user types first passes the input
// filters; text set by the program does not.
class LumoTextField : public QWidget {
    Q_OBJECT
  public:
    static inline const QString clearCross = QStringLiteral(":/icons/field_clear.svg");
    static inline const QString defaultErrorMessage = QStringLiteral("输入格式不正确");

    explicit LumoTextField(LumoTextFieldParams params, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void clear() { setText(QString()); }

    bool isValid() const { return !failedRule_.has_value(); }
    std::optional<ValidationRule> failedRule() const;
    // The message under the box; empty while valid.
    QString errorText() const;
    bool hasText() const { return hasText_; }

    // The effective lists: a variant's built-in entries first, then the caller's.
    const QList<ValidationRule>& validationRules() const { return rules_; }
    const QList<InputFilter>& inputFormatters() const { return filters_; }

    void setObscure(bool obscure);
    bool isObscure() const;

    QLineEdit* editor() const { return edit_; }
    // The bordered box, for controls that place things relative to it.
    QWidget* box() const { return box_; }
    QAbstractButton* clearButton() const { return clearButton_; }
    QLabel* errorLabel() const { return errorLabel_; }

  Q_SIGNALS:
    void changed(bool valid, const QString& text);

  protected:
    // Replaces the suffix (the password and code variants put their own there). A suffix that fills
    // the height lets a divider line run from its top margin to its bottom margin.
    void setSuffix(QWidget* suffix, bool fillHeight = false);
    // The suffix of the password and code fields: a thin vertical line, then the control.
    void setDividedSuffix(QWidget* control);
    void changeEvent(QEvent* event) override;

    static LumoTextFieldParams withBuiltIns(LumoTextFieldParams params, QList<ValidationRule> rules,
                                            QList<InputFilter> filters);

  private:
    void _onTextEdited(const QString& text);
    void _onTextChanged();
    void _refreshLook();

    LumoTextFieldParams params_;
    QList<ValidationRule> rules_;
    QList<InputFilter> filters_;
    LumoFieldBox* box_ = nullptr;
    QHBoxLayout* boxLayout_ = nullptr;
    QLineEdit* edit_ = nullptr;
    LumoFieldIconButton* clearButton_ = nullptr;
    QPointer<QWidget> suffix_;
    QLabel* errorLabel_ = nullptr;
    QLabel* counterLabel_ = nullptr;
    QWidget* underRow_ = nullptr;
    QString lastText_;
    int lastCursor_ = 0;
    bool lastSelectionCollapsed_ = true;
    bool hasText_ = false;
    std::optional<qsizetype> failedRule_;
};

class NormalLumoTextField : public LumoTextField {
    Q_OBJECT
  public:
    explicit NormalLumoTextField(LumoTextFieldParams params = {}, QWidget* parent = nullptr);
};

class NumericLumoTextField : public LumoTextField {
    Q_OBJECT
  public:
    NumericLumoTextField(LumoTextFieldParams params, QSet<NumericType> allowed,
                         std::optional<int> maximum = std::nullopt, QWidget* parent = nullptr);
};

class MobileLumoTextField : public LumoTextField {
    Q_OBJECT
  public:
    static inline const QString message = QStringLiteral("请输入有效的手机号");
    explicit MobileLumoTextField(LumoTextFieldParams params = {}, QWidget* parent = nullptr);
};

class EmailLumoTextField : public LumoTextField {
    Q_OBJECT
  public:
    static inline const QString message = QStringLiteral("请输入有效的邮箱");
    explicit EmailLumoTextField(LumoTextFieldParams params = {}, QWidget* parent = nullptr);
};

class PasswordLumoTextField : public LumoTextField {
    Q_OBJECT
  public:
    static inline const QString emptyMessage = QStringLiteral("密码不能为空");
    static inline const QString strengthMessage =
        QStringLiteral("密码必须包含大小写字母和数字，长度为8到20位");
    static inline const QString eyeOpen = QStringLiteral(":/icons/field_eye_open.svg");
    static inline const QString eyeClosed = QStringLiteral(":/icons/field_eye_closed.svg");

    // strong: absent → only the empty text fails; true → the strength rule; false → no built-in rule.
    explicit PasswordLumoTextField(LumoTextFieldParams params = {}, std::optional<bool> strong = std::nullopt,
                                   QWidget* parent = nullptr);

    QAbstractButton* eyeButton() const { return eye_; }

  private:
    LumoFieldIconButton* eye_ = nullptr;
};
