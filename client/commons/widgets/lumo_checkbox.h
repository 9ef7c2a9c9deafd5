#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPainter;

// Square check box with a label. It keeps its own value from creation on: a press turns true into false
// and false or absent (mixed) into true, then reports the new value. The owner's later values are not
// taken over; an owner that needs a reset creates a new box.
class LumoCheckbox : public QWidget {
    Q_OBJECT
  public:
    LumoCheckbox(std::optional<bool> value, QWidget* label, bool tristate = false, QWidget* parent = nullptr);
    LumoCheckbox(std::optional<bool> value, const QString& label, bool tristate = false,
                 QWidget* parent = nullptr);

    std::optional<bool> value() const { return value_; }
    QRect boxRect() const;
    static std::optional<bool> nextValue(std::optional<bool> value);
    // Draws the box for a value filling `rect` (17 × 17 here), for lists that paint their rows.
    static void paintBox(QPainter& painter, const QRect& rect, std::optional<bool> value);

  Q_SIGNALS:
    void changed(std::optional<bool> value);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::optional<bool> value_;
    bool tristate_;
};

// Round selection mark, display only: the owner handles presses and sets the value.
class LumoCircleCheckbox : public QWidget {
    Q_OBJECT
  public:
    explicit LumoCircleCheckbox(bool value, const QString& label = {}, QWidget* parent = nullptr);
    void setValue(bool value);
    bool value() const { return value_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool value_;
    QLabel* label_ = nullptr;
};
