#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>

class QLabel;

// 28 × 28 image button that swaps to its hover image under the pointer and shows a tooltip below itself.
class LumoImageButton : public QAbstractButton {
    Q_OBJECT
  public:
    LumoImageButton(const QString& tooltip, const QString& image, const QString& hoverImage,
                    QWidget* parent = nullptr);
    ~LumoImageButton() override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    QString tooltip_;
    QPixmap image_;
    QPixmap hoverImage_;
    bool hovered_ = false;
    QPointer<QLabel> tip_;
};
