#pragma once

#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

// A sales activity: what a pop-up or a banner's detail dialog shows and where its tap leads. Texts the
// service did not send are empty.
struct ActivityInfo {
    QString id;
    QString title;
    QString imageUrl;
    QString buttonImageUrl;  // the join button's picture
    QString description;     // the rule text
    QString routeStr;        // "BuyCloudPhonePageV3", "RenewalPage", a web address or empty
    QString startTime;
    QString countdownStartTime;
    QString endTime;
    QString baseTime;  // the service's clock when the activity was read
    QStringList activitySkuIds;
    qint64 activityTypeId = 0;  // 2 preselects skuId in the shop after a jump
    QString skuId;
    bool operator==(const ActivityInfo&) const = default;
};

// A promotional banner of the device page.
struct BannerInfo {
    QString id;
    QString imageUrl;
    QString routeStr;  // the link the banner opens
    QString description;
    QString activityCode;  // empty when the banner opens no activity
    std::optional<ActivityInfo> activityInfo;
    qint64 activityTypeId = 0;
    QString skuId;
    bool operator==(const BannerInfo&) const = default;
};

// A rolling announcement of the device page.
struct AnnouncementInfo {
    QString id;
    QString pullId;
    qint64 isRollNotice = 0;
    QString title;
    QString subtitle;
    qint64 isRead = 0;
    QString noticeTime;
    QString createTime;
    bool operator==(const AnnouncementInfo&) const = default;
};

struct ScheduledTaskState {
    QList<BannerInfo> bannerData;
    QList<AnnouncementInfo> announcementData;
    bool operator==(const ScheduledTaskState&) const = default;
};

// What the pop-up poller fetched for the signed-in user: the banners and the rolling announcements.
class ScheduledTaskNotifier : public Notifier<ScheduledTaskState> {
  public:
    static constexpr int pollIntervalMs = 1800 * 1000;

    // Polls while a user is signed in: the account holder starts it at sign-in and stops it at sign-out.
    explicit ScheduledTaskNotifier(StateContainer& container);

    // Runs the polls now and then periodically.
    void startTask();
    // Stops polling and empties what was fetched.
    void stopTask();

    // Fetches the activity pictures; the banners among them replace `bannerData` on a 200 answer.
    QCoro::Task<> runActivity();
    // Fetches the rolling announcements; entries without id or subtitle are left out.
    QCoro::Task<> runAnnouncements();
    // Empties what the poller fetched.
    void clearAll();

    // Empties the banners until the next poll; publishes even when they were empty.
    void clearBannerData();
    // Drops the announcement at once and tells the service it was read (its answer is not used).
    void removeAnnouncementId(const QString& id);

  private:
    void runAll();
    QTimer poll_;
    Registration poller_;
};
