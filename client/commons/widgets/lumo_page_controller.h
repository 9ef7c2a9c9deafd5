#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>

class QPropertyAnimation;
class QStackedWidget;

// Drives a page view from outside it. It keeps the page to show, so a view attached later opens on that
// page, and it outlives the views: a holder can keep one while its page is built and torn down.
class LumoPageController : public QObject {
    Q_OBJECT
  public:
    explicit LumoPageController(int initialPage = 0, QObject* parent = nullptr);

    // The view shows the kept page at once; a later view replaces an earlier one.
    void attach(QStackedWidget* view);
    // A view is attached and alive.
    bool hasClients() const { return !view_.isNull(); }
    int page() const { return page_; }
    // Shows `page` without animation; kept for the next view when none is attached.
    void jumpToPage(int page);
    // Shows `page`, sliding it in from below (a later page) or above (an earlier one) over `durationMs`.
    void animateToPage(int page, int durationMs, const QEasingCurve& curve);
    bool isAnimating() const { return !slide_.isNull(); }

  private:
    void stopSlide();

    QPointer<QStackedWidget> view_;
    QPointer<QPropertyAnimation> slide_;
    int page_;
};
