#pragma once

#include <QWidget>

#include <optional>

class QLabel;

// On/off switch with a caption. It holds no value of its own: a press reports the opposite of the owner's
// value, and the owner stores it and calls setValue.
class LumoSwitch : public QWidget {
    Q_OBJECT
  public:
    LumoSwitch(std::optional<bool> value, const QString& label, QWidget* parent = nullptr);
    void setValue(std::optional<bool> value);
    std::optional<bool> value() const { return value_; }
    bool isOn() const { return value_.value_or(false); }
    QRectF trackRect() const;
    QRectF thumbRect() const;

  Q_SIGNALS:
    void changed(bool value);

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<bool> value_;
    bool hovered_ = false;
};
