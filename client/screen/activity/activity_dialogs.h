#pragma once

#include "commons/json/json_kind.h"
#include "provider/scheduled_task_notifier.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class LumoDialogBox;
class QLabel;
class StateContainer;

struct ActivityTimings {
    int tickMs = 1000;  // the countdown label's refresh
};

enum class ActivityStatus { notExists, notStarted, hasEnded };

namespace activity_status {
QString text(ActivityStatus status);
QString picture(ActivityStatus status);  // a resource path
}  // namespace activity_status

namespace activity_countdown {

// Whole seconds (truncated toward zero) from now to `time`; none unless `since` and `time` both read as
// date-times.
std::optional<qint64> secondsUntil(const QString& since, const QString& time);
// The label over the join button for the seconds until the start and until the end.
QString label(qint64 untilStart, qint64 untilEnd);

}  // namespace activity_countdown

// The notice that an activity does not exist, has not started or has ended; "我知道了" runs the action.
class ActivityInvalidDialog : public QWidget {
    Q_OBJECT
  public:
    ActivityInvalidDialog(ActivityStatus status, std::function<void()> action, QWidget* parent = nullptr);
    ActivityStatus status() const { return status_; }
    QSize sizeHint() const override { return {380, 260}; }

  private:
    ActivityStatus status_;
};

// The rule text of an activity, under its own tag.
class ActivityRuleDialog : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* tag = "activityRuleDialog";
    explicit ActivityRuleDialog(const QString& rules, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  private:
    LumoDialogBox* box_;
    QLabel* text_;
};

// One activity: the bare picture of a pop-up (display type 0) or the detail dialog with its title,
// picture, countdown, join button and rules (display type 1). A tap on the picture or the join button
// leads to the shop or the activity's web page; everything closes the dialog under the activity's id.
class ActivityConfirmationDialog : public QWidget {
    Q_OBJECT
  public:
    ActivityConfirmationDialog(StateContainer& container, int displayType, ActivityInfo activity, int width,
                               int height, QWidget* parent = nullptr);

    const ActivityInfo& activity() const { return activity_; }
    QSize sizeHint() const override { return size_; }
    // Empty when the countdown does not show.
    QString countdownText() const;
    bool isCounting() const { return tick_.isActive(); }

    // Where the activity leads a signed-in user; closes the dialog in every case.
    void jump();

  private:
    void buildPopUp();
    void buildDetail();
    void refreshCountdown();
    QCoro::Task<> loadPictures();
    void showPicture(const QImage& picture);
    void showButtonPicture(const QImage& picture);

    StateContainer& container_;
    int displayType_;
    ActivityInfo activity_;
    QSize size_;
    QTimer tick_;
    qint64 untilStart_ = 0;
    qint64 untilEnd_ = 0;
    QLabel* picture_ = nullptr;
    QLabel* countdown_ = nullptr;
    QWidget* joinPicture_ = nullptr;
    QAbstractButton* joinButton_ = nullptr;
};

// A banner's activity: fetched by its code, then shown as the detail dialog, or as the notice that it
// does not exist, has not started or has ended. Lives under the banner's id as its tag.
class BannerActivityDialog : public QWidget {
    Q_OBJECT
  public:
    BannerActivityDialog(StateContainer& container, BannerInfo banner, QWidget* parent = nullptr);

    // The progress ring while the activity loads, then what replaced it.
    QWidget* content() const { return content_; }
    QSize sizeHint() const override;

  Q_SIGNALS:
    void settled();

  private:
    QCoro::Task<> load();
    void settle(QWidget* content);
    void showInvalid(ActivityStatus status);

    StateContainer& container_;
    BannerInfo banner_;
    QWidget* content_ = nullptr;
};

namespace activity_dialogs {

// Reads the detail answer of a banner's activity; none when it holds no activity.
std::optional<ActivityInfo> activityOf(const BannerInfo& banner, const Json& data);
// Opens the banner's activity under the banner's id, without waiting for it.
void showForBanner(StateContainer& container, const BannerInfo& banner);

}  // namespace activity_dialogs
