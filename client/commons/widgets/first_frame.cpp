#include "commons/widgets/first_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

// Lives on the widget, so it goes with it; watches the native window for its first exposure.
class FirstExposure : public QObject {
  public:
    FirstExposure(QWidget* owner, QWindow* handle, std::function<void()> then)
        : QObject(owner), handle_(handle), then_(std::move(then)) {
        handle_->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == handle_ && event->type() == QEvent::Expose && handle_->isExposed()) {
            handle_->removeEventFilter(this);
            // The exposure is handled first: that is what puts the frame on screen.
            QTimer::singleShot(0, parent(), std::move(then_));
            deleteLater();
        }
        return false;
    }

  private:
    QPointer<QWindow> handle_;
    std::function<void()> then_;
};

}  // namespace

void afterFirstFrame(QWidget* window, std::function<void()> then) {
    QWindow* handle = window->window()->windowHandle();
    if (!handle || handle->isExposed()) {
        then();
        return;
    }
    new FirstExposure(window, handle, std::move(then));
}
