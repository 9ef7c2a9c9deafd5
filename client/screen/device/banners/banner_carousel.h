#pragma once

#include "provider/scheduled_task_notifier.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

class QPainter;
class StateContainer;

// One banner's picture covering its page; empty until (or unless) the picture arrives.
class BannerPage : public QWidget {
    Q_OBJECT
  public:
    BannerPage(const BannerInfo& banner, QWidget* parent = nullptr);
    const QImage& picture() const { return picture_; }
    // The carousel's page dots, drawn over the picture.
    void setDots(int index, int count);

  Q_SIGNALS:
    void pictureLoaded();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void paintDots(QPainter& painter);
    QImage picture_;
    int dotIndex_ = 0;
    int dotCount_ = 0;
};

// The promotional banners above the preview grid: one picture, or pages that turn by themselves with
// dots below; a tap opens the banner shown, the close image empties the banners until the next poll.
class BannerCarousel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int bannerHeight = 60;

    explicit BannerCarousel(StateContainer& container, QWidget* parent = nullptr);
    int currentIndex() const { return current_; }
    int pageCount() const { return int(shown_.size()); }
    BannerPage* page(int index) const;

  Q_SIGNALS:
    void pageChanged(int index);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    void showPage(int index);

    StateContainer& container_;
    QList<BannerInfo> shown_;
    QList<BannerPage*> pages_;
    int current_ = 0;
    QTimer turn_;
    QWidget* close_ = nullptr;
};
