#pragma once

#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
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

// The service's reminder that one of the user's phones expires soon; each text may be absent.
struct ExpirationInfo {
    std::optional<QString> skuId;  // the renewal package
    std::optional<QString> expirationReminderId;
    std::optional<QString> userProductId;  // the phone
    std::optional<QString> image;          // the reminder picture's address
    bool operator==(const ExpirationInfo&) const = default;
};

struct ScheduledTaskState {
    QList<BannerInfo> bannerData;
    QList<AnnouncementInfo> announcementData;
    std::optional<ExpirationInfo> expirationData;
    // The reminder's picture is (to be) shown; the device page shows its badge only without it.
    bool needShowExpirationDialog = false;
    // The user chose the reminder's payment; the device page starts it.
    bool needHandleExpirationPayment = false;
    bool operator==(const ScheduledTaskState&) const = default;
};

// What the pop-up poller fetched for the signed-in user: the banners, the rolling announcements and
// the expiry reminder.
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
    // Fetches the expiry reminder at most once per local day and user; a later run on the same day
    // drops it again, and a run before the user's record has loaded does nothing. A reminder with a
    // picture shows it while the device page is shown.
    QCoro::Task<> runExpirationList();
    // Empties what the poller fetched.
    void clearAll();

    // Empties the banners until the next poll; publishes even when they were empty.
    void clearBannerData();
    // Drops the announcement at once and tells the service it was read (its answer is not used).
    void removeAnnouncementId(const QString& id);

    // The once-a-day test of a pop-up last shown at `previous`: true when nothing was shown yet or
    // today is a later local day; with `requireDevicePage`, only while the device page is shown.
    bool needToShowActivityDialog(const std::optional<QDateTime>& previous,
                                  bool requireDevicePage = true) const;

    // The reminder picture's close and tap.
    void hideExpirationDialog();
    // Publishes even when already set.
    void triggerExpirationPayment();
    void clearExpirationPaymentTrigger();
    // Drops the reminder together with both of its flags.
    void clearExpirationData();

    // Shows the reminder picture of a fetched reminder; provided by the device page. Opens nothing
    // while another dialog or overlay is open.
    PlugPoint<void(ExpirationInfo)> expirationImageDialog{QStringLiteral("The expiry reminder picture")};

  private:
    void runAll();
    bool isDevicePage() const;
    QTimer poll_;
    Registration poller_;
    // Answers of polls started before the last stop are dropped.
    quint64 stops_ = 0;
};
