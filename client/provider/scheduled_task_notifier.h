#pragma once

#include "commons/json/json_kind.h"
#include "commons/money.h"
#include "commons/state/notifier.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>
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
    // For log lines: "ActivityInfo(id: 7001, title: ..., skuId: ...)".
    QString toString() const;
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
    QString toString() const;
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
    QString toString() const;
};

// The service's reminder that one of the user's phones expires soon; each text may be absent.
struct ExpirationInfo {
    std::optional<QString> skuId;  // the renewal package
    std::optional<QString> expirationReminderId;
    std::optional<QString> userProductId;  // the phone
    std::optional<QString> image;          // the reminder picture's address
    bool operator==(const ExpirationInfo&) const = default;
    QString toString() const;
};

// One coupon the user collected. Every field may be absent except the three id lists.
struct CouponInfo {
    std::optional<QString> collectId;  // the user's copy; what an order sends and a page remembers
    std::optional<QString> couponId;
    std::optional<qint64> couponType;    // 1 extra rental days, 2 discount, 3 amount off
    std::optional<double> couponNumber;  // days, the percentage still paid (85: 15 % off), or yuan off
    std::optional<QString> couponName;
    std::optional<QString> couponTime;  // usable until, as the service writes it
    std::optional<QString> createTime;
    // Ids the coupon is limited to; see admits().
    QStringList spuIds;
    QStringList categoryIds;
    QStringList skuIds;
    std::optional<QString> skuNames;
    std::optional<QString> spuNames;
    std::optional<QString> notSpuNames;
    std::optional<qint64> couponValidDays;
    std::optional<QString> allAvailableIds;
    std::optional<QString> notAllAvailableIds;
    std::optional<double> thresholdPrice;  // amount off: the least eligible amount, in yuan
    std::optional<qint64> applyOrder;      // 1 renewal, 2 purchase, 3 both

    bool operator==(const CouponInfo&) const = default;

    // One item of the coupon list. Each value must have its key's kind or be null (JsonKindError
    // otherwise); an id list is its text split at every "," as it stands, an empty list when absent.
    static CouponInfo fromJson(const Json& item);
    // The items of the coupon list, leaving out those without a collectId. One value of the wrong
    // kind fails the whole list.
    static QList<CouponInfo> listFromJson(const Json& items);

    // An id list lets a selection through when it is empty, holds "0" or holds the selection's id; a
    // missing selection gets through only an empty list or one with "0".
    static bool admits(const QStringList& ids, const std::optional<QString>& id);

    // What the coupon takes off an eligible amount, never less than 0 nor more than the amount: a
    // discount pays the amount × whole(couponNumber × 10) / 1000 rounded down to the fen, an amount
    // off applies from its threshold on; days, and a discount without its number, take nothing off.
    Money discountOn(Money eligible) const;

    QString toString() const;
};

namespace CouponInfoListExtensions {

// The coupon that saves most on `amount`: a day coupon (most days) before any saving, an amount off
// before an equal discount, the first of equal ones; none for an empty list. A discount without its number
// is never chosen.
std::optional<CouponInfo> getBestCoupon(const QList<CouponInfo>& coupons, Money amount);
// Display order, stable: by type (none last); then by number, ascending for discounts and descending
// for the others (none last).
void sortByCouponPriority(QList<CouponInfo>& coupons);

// Orders two values of which either may be absent, absent last.
template <class T, class Compare>
int _compareWithNull(const std::optional<T>& a, const std::optional<T>& b, Compare comparison) {
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    return comparison(*a, *b);
}

}  // namespace CouponInfoListExtensions

// The poller's tasks, in their running order.
enum class ScheduledTask { activity, coupon, statistics, announcements, expirationList };
// "ScheduledTask(coupon, \"优惠券\")"
QString toString(ScheduledTask task);

struct ScheduledTaskState {
    QList<CouponInfo> couponData;  // the user's coupons, in the service's order
    QList<BannerInfo> bannerData;
    QList<AnnouncementInfo> announcementData;
    std::optional<ExpirationInfo> expirationData;
    // The reminder's picture is (to be) shown; the device page shows its badge only without it.
    bool needShowExpirationDialog = false;
    // The user chose the reminder's payment; the device page starts it.
    bool needHandleExpirationPayment = false;
    bool operator==(const ScheduledTaskState&) const = default;
};

// What the pop-up poller fetched for the signed-in user: the banners, the coupons, the rolling
// announcements and the expiry reminder; the activity and coupon pop-ups and the reminder picture
// open from here while the device page is shown.
class ScheduledTaskNotifier : public Notifier<ScheduledTaskState> {
    Q_OBJECT
  public:
    static constexpr int pollIntervalMs = 1800 * 1000;
    static constexpr QSize activityPopUpSize{300, 456};
    static inline const QString previousActivityPopupTime = QStringLiteral("previousActivityPopupTime");
    static inline const QString previousCouponPopupTime = QStringLiteral("previousCouponPopupTime");
    static inline const QString previousExpirationDataTime = QStringLiteral("previousExpirationDataTime");
    static inline const QList<ScheduledTask> allTasks{ScheduledTask::activity, ScheduledTask::coupon,
                                                      ScheduledTask::statistics, ScheduledTask::announcements,
                                                      ScheduledTask::expirationList};

    // Polls while a user is signed in: the account holder starts it at sign-in and stops it at sign-out.
    explicit ScheduledTaskNotifier(StateContainer& container);

    // Runs the tasks (all five when none are given) now and then every 1800 s; with `stopCurTask`
    // their timers are stopped first. A task whose timer still runs runs once more and keeps it.
    void startTask(const QList<ScheduledTask>& tasks = {}, bool stopCurTask = true);
    // Stops the tasks' timers and empties what they fetched; no tasks stops them all. Answers of runs
    // started before the stop are dropped.
    void stopTask(const QList<ScheduledTask>& tasks = {});
    bool isTimerRunning(ScheduledTask task) const;
    int runningTimerCount() const { return int(timers_.size()); }

    // One run of a task; what the timers start. Completes when its answer has been handled.
    QCoro::Task<> run(ScheduledTask task);
    // Fetches the activity pictures; the banners among them replace `bannerData` on a 200 answer, the
    // pop-ups open once a day over the device page.
    QCoro::Task<> runActivity();
    // Fetches the user's unused coupons; they pop up over the device page when one is new or once a day.
    QCoro::Task<> runCoupon();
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
    // Drops the coupons with this collectId; publishes even when none had it.
    void removeCoupon(const QString& collectId);
    // Drops the announcement at once and tells the service it was read (its answer is not used).
    void removeAnnouncementId(const QString& id);

    // The once-a-day test of the pop-up whose last time is stored under `key`: true when nothing was
    // stored yet or today is a later local day; with `requireDevicePage`, only while the device page
    // is shown. The reminder's time is the signed-in user's.
    bool needToShowActivityDialog(const QString& key, bool requireDevicePage = true) const;

    // The reminder picture's close and tap.
    void hideExpirationDialog();
    // Publishes even when already set.
    void triggerExpirationPayment();
    void clearExpirationPaymentTrigger();
    // Drops the reminder together with both of its flags.
    void clearExpirationData();

    // The time the once-a-day tests and the stored pop-up times go by.
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
    // Tests move the day on with a clock of their own; an empty one is the system's.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // Shows the reminder picture of a fetched reminder; provided by the device page. Opens nothing
    // while another dialog or overlay is open.
    PlugPoint<void(ExpirationInfo)> expirationImageDialog{QStringLiteral("The expiry reminder picture")};
    // One activity pop-up, under its id as the tag.
    PlugPoint<void(ActivityInfo)> activityDialog{QStringLiteral("The activity pop-up")};
    // The coupon list pop-up, under the tag "couponListDialog".
    PlugPoint<void(QList<CouponInfo>)> couponListDialog{QStringLiteral("The coupon list pop-up")};

  Q_SIGNALS:
    // A coupon poll was answered, whether or not the coupons changed; sent before the pop-up opens.
    void couponsFetched();

  private:
    bool isDevicePage() const;
    // Raised by every stop of the task; an answer is applied only while its run's value still holds.
    quint64& generation(ScheduledTask task) { return generations_.at(std::size_t(task)); }
    std::map<ScheduledTask, std::unique_ptr<QTimer>> timers_;
    std::array<quint64, 5> generations_{};
    std::function<QDateTime()> clock_;
    Registration poller_;
};
