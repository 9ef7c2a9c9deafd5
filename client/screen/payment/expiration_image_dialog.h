#pragma once

#include "provider/scheduled_task_notifier.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QToolButton;

// The expiry reminder as a picture: a tap on the picture leads to the renewal, the close image in the
// corner dismisses it. A picture that cannot be loaded leaves an empty area that still leads on.
class ExpirationImageDialog : public QWidget {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("expirationImageDialog");
    static constexpr QSize pictureSize{300, 456};
    // How often a picture kept waiting looks again whether the screen is free.
    static constexpr int retryMs = 300;

    ExpirationImageDialog(ExpirationInfo reminder, std::function<void()> onJump,
                          std::function<void()> onClose, QWidget* parent = nullptr);

    // Opens the dialog for a fetched reminder over the device page; while a dialog, a popup or the
    // loading overlay is open, or another page is shown, it waits for as long as the reminder is due.
    // Its actions tell the poller. Not awaited.
    static void open(ScheduledTaskNotifier& poller, const ExpirationInfo& reminder);

    const ExpirationInfo& reminder() const { return reminder_; }
    const QImage& picture() const { return picture_; }
    QToolButton* closeButton() const { return close_; }
    QSize sizeHint() const override { return pictureSize; }

  Q_SIGNALS:
    void pictureLoaded();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    ExpirationInfo reminder_;
    std::function<void()> onJump_;
    std::function<void()> onClose_;
    QImage picture_;
    QToolButton* close_ = nullptr;
};
