#pragma once

#include <QAbstractButton>
#include <QWidget>

// The red gradient "提交订单" button; disabled it shows the pale gradient and ignores presses.
class LinearGradientButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit LinearGradientButton(const QString& text = QStringLiteral("提交订单"),
                                  QWidget* parent = nullptr);
    QPair<QColor, QColor> gradientColors() const;

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A full-width hair line.
class Line : public QWidget {
    Q_OBJECT
  public:
    explicit Line(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
};
