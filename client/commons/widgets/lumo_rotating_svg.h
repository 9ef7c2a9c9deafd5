#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// An icon turning about its centre once a second, as long as it is on screen.
class LumoRotatingSvg : public QWidget {
    Q_OBJECT
  public:
    explicit LumoRotatingSvg(QWidget* parent = nullptr);
    LumoRotatingSvg(const QString& resource, QSize size, QColor tint, QWidget* parent = nullptr);

    bool isTurning() const { return turn_.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QString resource_;
    QSize size_;
    QColor tint_;
    QVariantAnimation turn_;
};
