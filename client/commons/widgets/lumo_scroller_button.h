#pragma once

#include <QPointer>
#include <QPushButton>

class QScrollBar;
class QVariantAnimation;

struct ScrollerButtonTimings {
    int scrollBackMs = 300;
};

// "Back to start" button over a scrolling table: shown past an offset of 20, hidden below it.
class LumoScrollerButton : public QPushButton {
    Q_OBJECT
  public:
    LumoScrollerButton(QScrollBar* controller, const QString& label, QWidget* parent = nullptr);
    bool isShown() const { return shown_; }

  private:
    void onScrolled(int offset);
    void scrollBack();

    QPointer<QScrollBar> controller_;
    bool shown_ = false;
    QPointer<QVariantAnimation> animation_;
};
