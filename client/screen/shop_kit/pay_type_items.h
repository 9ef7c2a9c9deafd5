#pragma once

#include "provider/device_pay_type_notifier.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

// The frame every pay-type tile shares, so that a chosen tile reads the same in every chooser: white
// with a grey border, or light blue inside the selection frame; the tile's picture sits in the centre.
class PayTypeTile : public QWidget {
    Q_OBJECT
  public:
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

  protected:
    PayTypeTile(bool selected, std::function<void()> onTap, QWidget* parent);
    // Draws the picture, `height` high and centred in `area`.
    virtual void paintPicture(QPainter& painter, const QRectF& area, qreal height) = 0;
    virtual qreal pictureHeight() const = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool selected_;
    bool pressed_ = false;
    std::function<void()> onTap_;
};

// A built-in pay type.
class PayTypeItem : public PayTypeTile {
    Q_OBJECT
  public:
    static constexpr int defaultWidth = 140;
    static constexpr int tileHeight = 40;
    static constexpr int iconHeight = 24;

    PayTypeItem(PayType payType, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    const PayType& payType() const { return payType_; }

  protected:
    void paintPicture(QPainter& painter, const QRectF& area, qreal height) override;
    qreal pictureHeight() const override { return iconHeight; }

  private:
    PayType payType_;
    QSizeF iconSize_;  // the icon's own proportions at its height in the tile
};

// A pay type of the service, shown by the picture behind its icon address (only http and https
// addresses are fetched); the tile stays empty until the picture arrives or when it cannot be had.
class PayTypeItemNet : public PayTypeTile {
    Q_OBJECT
  public:
    static constexpr int tileWidth = 130;
    static constexpr int tileHeight = 40;
    static constexpr int iconHeight = 20;

    PayTypeItemNet(std::optional<QString> iconUrl, bool selected, std::function<void()> onTap,
                   QWidget* parent = nullptr);
    const QImage& picture() const { return picture_; }

  Q_SIGNALS:
    void pictureLoaded();

  protected:
    void paintPicture(QPainter& painter, const QRectF& area, qreal height) override;
    qreal pictureHeight() const override { return iconHeight; }

  private:
    QImage picture_;
};

// A pay type given by a picture, as the order pay page offers it: the selected or plain background
// picture stretched over the tile and the picture 80 × 20 in the centre.
class PayTypeTab : public QWidget {
    Q_OBJECT
  public:
    static constexpr QSize pictureSize{80, 20};

    PayTypeTab(std::function<void()> onTap, bool selected, QString picture, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QString background() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> onTap_;
    bool selected_;
    QString picture_;
    bool pressed_ = false;
};
