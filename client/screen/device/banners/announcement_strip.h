#pragma once

#include "provider/scheduled_task_notifier.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QStackedWidget;
class StateContainer;

// An announcement's subtitle moving from right to left, one pass after another with a pause between.
class MarqueeText : public QWidget {
    Q_OBJECT
  public:
    MarqueeText(QString text, QWidget* parent = nullptr);
    // Begins a pass; with `endless` the passes go on until stopped.
    void start(bool endless);
    void stop();
    // The distance of one pass: the text and the blank behind it.
    double passLength() const;

  Q_SIGNALS:
    void passFinished();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void tick();
    double offsetAt(double elapsedMs) const;
    double durationMs() const;

    QString text_;
    bool endless_ = false;
    double offset_ = 0;
    QTimer frame_;
    QTimer pause_;
    QElapsedTimer clock_;
};

// The announcements above the preview grid: one scrolls endlessly; several are paged, each moving on
// to the next when its pass ends. A tap opens the message centre and removes the tapped announcement;
// a close icon only removes its own.
class AnnouncementStrip : public QWidget {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 30;

    explicit AnnouncementStrip(StateContainer& container, QWidget* parent = nullptr);
    int currentIndex() const;
    QList<AnnouncementInfo> shown() const { return shown_; }

  Q_SIGNALS:
    void pageChanged(int index);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void rebuild();
    void showPage(int index);
    QWidget* row(const AnnouncementInfo& info);
    QCoro::Task<> showMessageCenterDialog();

    StateContainer& container_;
    QList<AnnouncementInfo> shown_;
    QStackedWidget* pages_ = nullptr;
};
