#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

enum class ButtonType { primary, normal, danger };

// The text button of dialog action rows and forms. Disabled (QWidget::setEnabled(false)) it ignores
// presses and shows its disabled colours whatever the pointer does. Its height is 40 unless the
// caller fixes another; without a fixed width it takes the width it is given.
class LumoTextButton : public QWidget {
    Q_OBJECT
  public:
    struct Colors {
        QColor fill;
        QColor border;
        QColor label;
        bool operator==(const Colors&) const = default;
    };

    LumoTextButton(const QString& text, ButtonType type, QWidget* parent = nullptr);

    // A plain tap wins over an asynchronous one when both are given. The asynchronous tap is started
    // on every press without waiting for an earlier one; callers that must not run twice guard
    // themselves.
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    void setOnTapAsync(std::function<QCoro::Task<>()> onTap) { onTapAsync_ = std::move(onTap); }

    QString text() const { return text_; }
    void setText(const QString& text);
    ButtonType type() const { return type_; }
    void setType(ButtonType type);
    // A picture before the text, the two centred together.
    void setPicture(const QString& resource, QSize size);
    QString picture() const { return picture_; }
    bool isHovering() const { return hovering_; }

    static Colors colorsFor(ButtonType type, bool hovering, bool disabled);
    Colors currentColors() const { return colorsFor(type_, hovering_, !isEnabled()); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void setHovering(bool hovering);

    QString text_;
    QString picture_;
    QSize pictureSize_;
    ButtonType type_;
    bool hovering_ = false;
    bool pressed_ = false;
    std::function<void()> onTap_;
    std::function<QCoro::Task<>()> onTapAsync_;
};
