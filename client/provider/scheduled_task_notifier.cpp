/*
 * Polls the service for activities, coupons, announcements and the expiration reminder, reads the
 * JSON answers into records, keeps them in the notifier's state, and raises dialogs through plug
 * points. The user data notifier's popup poller starts and stops the tasks. Each task runs once
 * when started and then on its own timer. Each run compares the per-task generation it captured
 * before its request with the current one, so a stop made while a request is out makes that answer
 * be dropped. Pop-ups and the reminder are limited to one local day through times kept in
 * settings, though new coupons skip that check. The coupon helpers compute savings in fen.
 */
#include "provider/scheduled_task_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/json/number_text.h"
#include "commons/log/tlr_logs.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "provider/home_page_notifier.h"
#include "provider/user_data_notifier.h"

#include <QPointer>

#include <algorithm>

namespace {

// An absent or null key gives empty text, a string gives its value, and any other JSON gives its
// serialized form, such as 12 becoming "12" or true becoming "true".
QString textOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return {};
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

// A text or an integer of an answer's element; a value of another kind abandons the answer.
QString strictText(const Json& map, const char* key) {
    return json_kind::text(map, key).value_or(QString());
}
// A value that json_kind::integer leaves empty reads as 0, just as strictText reads one as empty
// text.
qint64 strictInteger(const Json& map, const char* key) {
    return json_kind::integer(map, key).value_or(0);
}

// Only a JSON boolean true counts; 1 or the text "true" do not.
bool isTrue(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && found->is_boolean() && found->get<bool>();
}

// Any JSON number equal to 2 counts, so 2 and 2.0 both do, while the text "2" does not.
bool isTwo(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && found->is_number() && found->get<double>() == 2;
}

// Returns none when the request did not complete or its code is not success. A successful answer
// with missing or non-array data reads as an empty list, so the caller replaces its records with
// nothing instead of keeping the old ones.
std::optional<Json> listOf(const ApiResponse<BaseResponse>& answer) {
    if (!answer.isCompleted() || !answer.data || !answer.data->code.succeeded()) return std::nullopt;
    if (!answer.data->data || !answer.data->data->is_array()) return Json::array();
    return *answer.data->data;
}

// With activityTypeId 0, an isActivityDetails of 2 routes to jumpUrl; any other value routes to
// activityUrl and keeps pictureCode. Any other type routes to activityUrl and has no activity
// code.
BannerInfo bannerOf(const Json& item) {
    const qint64 type = strictInteger(item, "activityTypeId");
    const bool jumps = type == 0 && isTwo(item, "isActivityDetails");
    const bool detailed = type == 0 && !isTwo(item, "isActivityDetails");
    BannerInfo banner;
    banner.id = strictText(item, "id");
    banner.imageUrl = strictText(item, "bannerPcImgUrl");
    banner.routeStr = jumps ? strictText(item, "jumpUrl") : strictText(item, "activityUrl");
    banner.description = strictText(item, "imgName");
    banner.activityCode = detailed ? strictText(item, "pictureCode") : QString();
    banner.activityTypeId = type;
    banner.skuId = strictText(item, "skuId");
    return banner;
}

ActivityInfo popUpOf(const Json& item) {
    ActivityInfo popUp;
    popUp.id = strictText(item, "id");
    popUp.title = strictText(item, "imgName");
    popUp.imageUrl = strictText(item, "popUpUrl");
    popUp.routeStr = strictText(item, "activityUrl");
    popUp.activityTypeId = strictInteger(item, "activityTypeId");
    popUp.skuId = strictText(item, "skuId");
    return popUp;
}

// Keeps absence distinct from empty text: an absent or null key gives none, and anything else
// gives its textOf form, so a numeric id becomes "123".
std::optional<QString> optionalTextOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return std::nullopt;
    return textOf(map, key);
}

// The first entry of the list is the reminder; its inner record names the renewal.
std::optional<ExpirationInfo> reminderOf(const ApiResponse<BaseResponse>& answer) {
    // Returns none unless the answer succeeded with a non-empty array whose first element is an
    // object. A missing or non-object expirationReminderVo reads as an empty object, so its three
    // fields become none while userProductId still comes from the item.
    if (!answer.isCompleted() || !answer.data || !answer.data->code.succeeded()) return std::nullopt;
    const auto& data = answer.data->data;
    if (!data || !data->is_array() || data->empty() || !data->front().is_object()) return std::nullopt;
    const Json& item = data->front();
    const auto inner = item.find("expirationReminderVo");
    const Json vo = inner != item.end() && inner->is_object() ? *inner : Json::object();
    return ExpirationInfo{optionalTextOf(vo, "renewSkuId"), optionalTextOf(vo, "id"),
                          optionalTextOf(item, "id"), optionalTextOf(vo, "renewImage")};
}

// The text forms of the records: "Name(key: value, key: value)"; an absent value reads "null".
QString shown(const QString& value) {
    return value;
}
QString shown(qint64 value) {
    return QString::number(value);
}
QString shown(double value) {
    return number_text::realToText(value);
}
QString shown(const QStringList& values) {
    return QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']');
}
// An absent optional prints "null". A present value that has toString, such as a nested record,
// uses it, and any other value uses the matching overload above.
template <class T>
QString shown(const std::optional<T>& value) {
    if (!value) return QStringLiteral("null");
    if constexpr (requires { value->toString(); })
        return value->toString();
    else
        return shown(*value);
}

// Each add after the first puts its separator before its key. For example, TextForm("X").add("a",
// 1).add("b", 2, ",").done() gives "X(a: 1,b: 2)".
class TextForm {
  public:
    explicit TextForm(const char* name) : text_(QString::fromLatin1(name) + QLatin1Char('(')) {}
    template <class T>
    TextForm& add(const char* key, const T& value, const char* separator = ", ") {
        if (!first_) text_ += QString::fromLatin1(separator);
        first_ = false;
        text_ += QString::fromLatin1(key) + QStringLiteral(": ") + shown(value);
        return *this;
    }
    QString done() const { return text_ + QLatin1Char(')'); }

  private:
    QString text_;
    bool first_ = true;
};

// whole(x × 100): the decimal the service wrote, in fen, halves away from zero; none beyond the range.
std::optional<qint64> wholeHundredths(double x) {
    // The value is parsed from its text form instead of computed as x * 100, where 0.29 * 100
    // gives 28.999999999999996 in double; text that Money::parse refuses yields none.
    const auto money = Money::parse(number_text::realToText(x));
    return money ? std::optional<qint64>(money->cents()) : std::nullopt;
}
// whole(x × 10): the same decimal read a tenth as large.
std::optional<qint64> wholeTenths(double x) {
    // Appending "e-1" moves the decimal point one place before parsing, so cents() yields x × 10;
    // for example, 8.5 is read as 0.85 and gives 85.
    const auto money = Money::parse(number_text::realToText(x) + QStringLiteral("e-1"));
    return money ? std::optional<qint64>(money->cents()) : std::nullopt;
}

// Rounds toward negative infinity, where C++ division truncates toward zero: floorDiv(-7, 2) is
// -4, not -3, and floorDiv(7, 2) is 3.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The saving of a discount coupon that still pays `percent` on `amount` fen, before any bounds. A discount
// that names no percentage takes nothing off: read as 0 % still paid it would make the order free.
qint64 discountSaving(qint64 amount, std::optional<double> percent) {
    // Tenths of a percent put the whole price at 1000. Percent 85 on 999 fen gives 850 tenths and
    // a price paid of floor(999 × 850 / 1000) = 849, so the saving is 150; flooring the price paid
    // rounds the saving up.
    const auto tenths = percent ? wholeTenths(*percent) : std::nullopt;
    if (!tenths) return 0;
    return amount - floorDiv(amount * *tenths, 1000);
}

// The text is split on commas without trimming. An absent key gives an empty list, while an empty
// text gives a list holding one empty id.
QStringList idList(const Json& item, const char* key) {
    const auto text = json_kind::text(item, key);
    if (!text) return {};
    return text->split(QLatin1Char(','));
}

}  // namespace

// The last two keys carry their own separators, which makes the text read ",activityTypeId: …" and
// then " ,skuId: …".
QString ActivityInfo::toString() const {
    return TextForm("ActivityInfo")
        .add("id", id)
        .add("title", title)
        .add("imageUrl", imageUrl)
        .add("buttonImageUrl", buttonImageUrl)
        .add("description", description)
        .add("startTime", startTime)
        .add("countdownStartTime", countdownStartTime)
        .add("endTime", endTime)
        .add("baseTime", baseTime)
        .add("routeStr", routeStr)
        .add("activitySkuIds", activitySkuIds)
        .add("activityTypeId", activityTypeId, ",")
        .add("skuId", skuId, " ,")
        .done();
}

QString BannerInfo::toString() const {
    return TextForm("BannerInfo")
        .add("id", id)
        .add("imageUrl", imageUrl)
        .add("routeStr", routeStr)
        .add("description", description)
        .add("activityCode", activityCode)
        .add("activityInfo", activityInfo)
        .add("activityTypeId", activityTypeId)
        .add("skuId", skuId)
        .done();
}

QString AnnouncementInfo::toString() const {
    return TextForm("AnnouncementInfo")
        .add("id", id)
        .add("pullId", pullId)
        .add("isRollNotice", isRollNotice)
        .add("title", title)
        .add("subtitle", subtitle)
        .add("isRead", isRead)
        .add("noticeTime", noticeTime)
        .add("createTime", createTime)
        .done();
}

QString ExpirationInfo::toString() const {
    return TextForm("ExpirationInfo")
        .add("skuId", skuId)
        .add("expirationReminderId", expirationReminderId)
        .add("userProductId", userProductId)
        .add("image", image)
        .done();
}

// Every field is read through json_kind, and any JsonKindError raised here propagates to
// listFromJson, which adds the element's position.
CouponInfo CouponInfo::fromJson(const Json& item) {
    const Json& object = json_kind::requireObject(item);
    CouponInfo c;
    c.collectId = json_kind::text(object, "collectId");
    c.couponId = json_kind::text(object, "couponId");
    c.couponType = json_kind::integer(object, "couponType");
    c.couponNumber = json_kind::number(object, "couponNumber");
    c.couponName = json_kind::text(object, "couponName");
    c.couponTime = json_kind::text(object, "couponTime");
    c.createTime = json_kind::text(object, "createTime");
    c.spuIds = idList(object, "spuIds");
    c.categoryIds = idList(object, "categoryIds");
    c.skuIds = idList(object, "skuIds");
    c.skuNames = json_kind::text(object, "skuNames");
    c.spuNames = json_kind::text(object, "spuNames");
    c.notSpuNames = json_kind::text(object, "notSpuNames");
    c.couponValidDays = json_kind::integer(object, "couponValidDays");
    c.allAvailableIds = json_kind::text(object, "allAvailableIds");
    c.notAllAvailableIds = json_kind::text(object, "notAllAvailableIds");
    c.thresholdPrice = json_kind::number(object, "thresholdPrice");
    c.applyOrder = json_kind::integer(object, "applyOrder");
    return c;
}

// A non-array throws under the path "data", and an element error is rethrown nested under its
// index, such as "data[3]", which abandons the whole list. Coupons without a non-empty collectId
// are dropped silently, since removeCoupon and runCoupon's novelty test key on it.
QList<CouponInfo> CouponInfo::listFromJson(const Json& items) {
    if (!items.is_array()) throw JsonKindError("data", "list", json_kind::kindName(items));
    QList<CouponInfo> out;
    std::size_t index = 0;
    for (const Json& item : items) {
        const std::string at = "data[" + std::to_string(index++) + "]";
        try {
            CouponInfo coupon = fromJson(item);
            if (coupon.collectId && !coupon.collectId->isEmpty()) out << std::move(coupon);
        } catch (const JsonKindError& e) {
            throw e.nestedUnder(at);
        }
    }
    return out;
}

// An empty list, or one containing "0", admits any id, even an absent one; otherwise the id must
// be present and listed.
bool CouponInfo::admits(const QStringList& ids, const std::optional<QString>& id) {
    if (ids.isEmpty() || ids.contains(QStringLiteral("0"))) return true;
    return id && ids.contains(*id);
}

// Type 2 saves the discount. Type 3 saves its fixed amount once the eligible amount reaches the
// threshold, which is 0 when none is given. Other types save nothing. The result is clamped to [0,
// amount]: with threshold 50.0 and number 80.0 on 6000 fen, 8000 is clamped to 6000.
Money CouponInfo::discountOn(Money eligible) const {
    const qint64 amount = eligible.cents();
    qint64 saving = 0;
    if (couponType == 2) {
        saving = discountSaving(amount, couponNumber);
    } else if (couponType == 3) {
        const qint64 threshold = thresholdPrice ? wholeHundredths(*thresholdPrice).value_or(0) : 0;
        if (amount >= threshold) saving = couponNumber ? wholeHundredths(*couponNumber).value_or(0) : 0;
    }
    return Money::fromCents(std::clamp<qint64>(saving, 0, std::max<qint64>(amount, 0)));
}

QString CouponInfo::toString() const {
    return TextForm("CouponInfo")
        .add("collectId", collectId)
        .add("couponId", couponId)
        .add("couponType", couponType)
        .add("couponNumber", couponNumber)
        .add("couponName", couponName)
        .add("couponTime", couponTime)
        .add("createTime", createTime)
        .add("spuIds", spuIds)
        .add("categoryIds", categoryIds)
        .add("skuIds", skuIds)
        .add("skuNames", skuNames)
        .add("spuNames", spuNames)
        .add("notSpuNames", notSpuNames)
        .add("couponValidDays", couponValidDays)
        .add("allAvailableIds", allAvailableIds)
        .add("notAllAvailableIds", notAllAvailableIds)
        .add("thresholdPrice", thresholdPrice)
        .add("applyOrder", applyOrder)
        .done();
}

namespace CouponInfoListExtensions {

// A type-1 coupon with the largest positive couponNumber beats every saving, and the first of
// equal ones is kept. Otherwise the largest saving from types 2 and 3 wins, and none is returned
// when no coupon qualifies. Type-2 coupons without a number and type-3 coupons below their
// threshold are skipped.
std::optional<CouponInfo> getBestCoupon(const QList<CouponInfo>& coupons, Money amount) {
    if (coupons.isEmpty()) return std::nullopt;
    const qint64 a = amount.cents();
    enum class Kind { none, discount, amountOff };
    const CouponInfo* dayCoupon = nullptr;
    double bestDays = 0;
    const CouponInfo* savingCoupon = nullptr;
    qint64 bestSaving = 0;
    Kind kind = Kind::none;
    for (const CouponInfo& coupon : coupons) {
        const double n = coupon.couponNumber.value_or(0);
        if (coupon.couponType == 1) {
            if (n > bestDays) {
                dayCoupon = &coupon;
                bestDays = n;
            }
        } else if (coupon.couponType == 2 && coupon.couponNumber) {
            const qint64 s = discountSaving(a, coupon.couponNumber);
            // On a tie a discount is taken only while nothing has been picked, so a first discount
            // saving 0 still qualifies.
            if (s > bestSaving || (s == bestSaving && kind == Kind::none)) {
                savingCoupon = &coupon;
                bestSaving = s;
                kind = Kind::discount;
            }
        } else if (coupon.couponType == 3) {
            const qint64 threshold =
                coupon.thresholdPrice ? wholeHundredths(*coupon.thresholdPrice).value_or(0) : 0;
            if (a < threshold) continue;
            const qint64 s = wholeHundredths(n).value_or(0);
            // On a tie an amount-off coupon replaces a discount, but not an earlier amount-off.
            // For example, on 10000 fen, percent 90 and 10.0 off both save 1000, and the
            // amount-off wins.
            if (s > bestSaving || (s == bestSaving && kind != Kind::amountOff)) {
                savingCoupon = &coupon;
                bestSaving = s;
                kind = Kind::amountOff;
            }
        }
    }
    if (dayCoupon) return *dayCoupon;
    if (savingCoupon) return *savingCoupon;
    return std::nullopt;
}

// A stable sort orders coupons by type ascending, with _compareWithNull placing nulls, and then by
// couponNumber: ascending for type 2 and descending otherwise. Coupons with equal keys keep their
// input order.
void sortByCouponPriority(QList<CouponInfo>& coupons) {
    const auto ascending = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    std::stable_sort(coupons.begin(), coupons.end(), [&](const CouponInfo& a, const CouponInfo& b) {
        const int byType = _compareWithNull(a.couponType, b.couponType, ascending);
        if (byType != 0) return byType < 0;
        const bool discount = a.couponType == 2;
        const int byNumber = _compareWithNull(a.couponNumber, b.couponNumber, [&](double x, double y) {
            return discount ? ascending(x, y) : ascending(y, x);
        });
        return byNumber < 0;
    });
}

}  // namespace CouponInfoListExtensions

// Both tables are indexed by the enum's value, so the enumerators must stay in the order activity,
// coupon, statistics, announcements, expirationList.
QString toString(ScheduledTask task) {
    static const char* const names[] = {"activity", "coupon", "statistics", "announcements",
                                        "expirationList"};
    static const QString labels[] = {QStringLiteral("活动"), QStringLiteral("优惠券"), QStringLiteral("统计"),
                                     QStringLiteral("公告"), QStringLiteral("到期提醒")};
    const auto at = std::size_t(task);
    return QStringLiteral("ScheduledTask(") + QString::fromLatin1(names[at]) + QStringLiteral(", \"") +
           labels[at] + QStringLiteral("\")");
}

// The popup poller drives the whole notifier. Its start signal starts every task, and its stop
// signal stops every task and resets the state through stopTask's empty-list branch.
ScheduledTaskNotifier::ScheduledTaskNotifier(StateContainer& container) : Notifier(container) {
    poller_ = container.get<UserDataNotifier>().popupPoller().plug([this](bool start) {
        if (start) {
            startTask();
        } else {
            stopTask();
        }
    });
}

// Each listed task runs at once, or every task when the list is empty. A timer is created only if
// the task has none, so calling this again reruns tasks without adding timers. With stopCurTask,
// the tasks are stopped first, which clears their data and drops their timers so fresh ones start.
void ScheduledTaskNotifier::startTask(const QList<ScheduledTask>& tasks, bool stopCurTask) {
    if (stopCurTask) stopTask(tasks);
    for (ScheduledTask task : tasks.isEmpty() ? allTasks : tasks) {
        spawn(this, run(task));
        if (timers_.contains(task)) continue;
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(pollIntervalMs);
        connect(timer.get(), &QTimer::timeout, this, [this, task] { spawn(this, run(task)); });
        timer->start();
        timers_[task] = std::move(timer);
    }
}

// Bumping a generation makes any run awaiting its request discard the answer. An empty list stops
// every task and resets the state to defaults, while a named list clears only those tasks' data in
// a single setState.
void ScheduledTaskNotifier::stopTask(const QList<ScheduledTask>& tasks) {
    if (tasks.isEmpty()) {
        for (quint64& value : generations_) ++value;
        timers_.clear();
        clearAll();
        return;
    }
    ScheduledTaskState next = state();
    for (ScheduledTask task : tasks) {
        ++generation(task);
        timers_.erase(task);
        switch (task) {
            case ScheduledTask::coupon:
                next.couponData.clear();
                break;
            case ScheduledTask::activity:
                next.bannerData.clear();
                break;
            case ScheduledTask::announcements:
                next.announcementData.clear();
                break;
            case ScheduledTask::expirationList:
                next.expirationData.reset();
                next.needShowExpirationDialog = false;
                next.needHandleExpirationPayment = false;
                break;
            case ScheduledTask::statistics:
                break;
        }
    }
    setState(std::move(next));
}

bool ScheduledTaskNotifier::isTimerRunning(ScheduledTask task) const {
    return timers_.contains(task);
}

// statistics has no run of its own and returns a task that finishes at once.
QCoro::Task<> ScheduledTaskNotifier::run(ScheduledTask task) {
    switch (task) {
        case ScheduledTask::activity:
            return runActivity();
        case ScheduledTask::coupon:
            return runCoupon();
        case ScheduledTask::announcements:
            return runAnnouncements();
        case ScheduledTask::expirationList:
            return runExpirationList();
        case ScheduledTask::statistics:
            break;
    }
    return []() -> QCoro::Task<> { co_return; }();
}

bool ScheduledTaskNotifier::isDevicePage() const {
    return container().get<HomePageNotifier>().state().activePage == HomePage::devices;
}

// When requireDevicePage is set, this is false off the devices page. Otherwise it is true when
// there is no valid previous time, or when that time falls on an earlier local calendar day rather
// than 24 hours ago, so a dialog shown at 23:50 may show again at 00:05. A key not listed here
// never reads a time and always passes.
bool ScheduledTaskNotifier::needToShowActivityDialog(const QString& key, bool requireDevicePage) const {
    if (requireDevicePage && !isDevicePage()) return false;
    std::optional<QDateTime> previous;
    if (key == previousExpirationDataTime) {
        const UserDataState& user = container().get<UserDataNotifier>().state();
        previous = settings::previousExpirationDataTime(user.data ? user.data->mobile : std::nullopt);
    } else if (key == previousCouponPopupTime) {
        previous = settings::get(settings::previousCouponPopupTime);
    } else if (key == previousActivityPopupTime) {
        previous = settings::get(settings::previousActivityPopupTime);
    }
    if (!previous || !previous->isValid()) return true;
    return previous->toLocalTime().date().daysTo(now().toLocalTime().date()) >= 1;
}

QCoro::Task<> ScheduledTaskNotifier::runExpirationList() {
    QPointer<ScheduledTaskNotifier> self(this);
    // The generation is captured before any await so that a stop made during the request is
    // detected afterwards.
    const quint64 sent = generation(ScheduledTask::expirationList);
    // The day is kept per mobile number. A sign-in starts the poller once before the user's record has
    // loaded and again after it: only the run that knows whose day it is asks, so signing in again on
    // the same day shows nothing.
    const UserDataState& user = container().get<UserDataNotifier>().state();
    const QString mobile = user.data ? user.data->mobile.value_or(QString()) : QString();
    if (mobile.isEmpty()) co_return;
    if (!needToShowActivityDialog(previousExpirationDataTime, false)) {
        // Fetched earlier today: the reminder had its day.
        ScheduledTaskState next = state();
        next.expirationData.reset();
        next.needShowExpirationDialog = false;
        next.needHandleExpirationPayment = false;
        setState(std::move(next));
        co_return;
    }
    // The fetch time is saved only when a reminder was read, so a failed or empty answer asks
    // again on the next tick.
    auto request = device_module::getExpirationList();
    const auto answer = co_await std::move(request);
    if (!self || sent != generation(ScheduledTask::expirationList)) co_return;
    const std::optional<ExpirationInfo> reminder = reminderOf(answer);
    if (reminder) settings::setPreviousExpirationDataTime(now(), mobile);
    // The dialog needs a non-empty image and the devices page now. The day is already spent once a
    // reminder is read, so a reminder fetched on another page is stored but never shown that day.
    const bool picture = reminder && !reminder->image.value_or(QString()).isEmpty() && isDevicePage();
    ScheduledTaskState next = state();
    next.expirationData = reminder;
    next.needShowExpirationDialog = picture;
    next.needHandleExpirationPayment = false;
    setState(std::move(next));
    if (picture) expirationImageDialog(*reminder);
}

void ScheduledTaskNotifier::hideExpirationDialog() {
    if (!state().needShowExpirationDialog) return;
    ScheduledTaskState next = state();
    next.needShowExpirationDialog = false;
    setState(std::move(next));
}

// Unlike the clearing methods, this has no early return and sets the flag even when it is already
// set.
void ScheduledTaskNotifier::triggerExpirationPayment() {
    ScheduledTaskState next = state();
    next.needHandleExpirationPayment = true;
    setState(std::move(next), true);
}

void ScheduledTaskNotifier::clearExpirationPaymentTrigger() {
    if (!state().needHandleExpirationPayment) return;
    ScheduledTaskState next = state();
    next.needHandleExpirationPayment = false;
    setState(std::move(next));
}

// All three fields are cleared together so neither flag outlives the reminder data.
void ScheduledTaskNotifier::clearExpirationData() {
    if (!state().expirationData) return;
    ScheduledTaskState next = state();
    next.expirationData.reset();
    next.needShowExpirationDialog = false;
    next.needHandleExpirationPayment = false;
    setState(std::move(next));
}

// Banners and pop-ups come from the same list. The pop-up day check gives the same answer for
// every item, since the time is written only after the loop. A JsonKindError on any item abandons
// the run and keeps the old banners.
QCoro::Task<> ScheduledTaskNotifier::runActivity() {
    QPointer<ScheduledTaskNotifier> self(this);
    const quint64 sent = generation(ScheduledTask::activity);
    auto request = device_module::getActivityList();
    const auto answer = co_await std::move(request);
    if (!self || sent != generation(ScheduledTask::activity)) co_return;
    const auto items = listOf(answer);
    if (!items) co_return;
    QList<BannerInfo> banners;
    QList<ActivityInfo> popUps;
    try {
        for (const Json& item : *items) {
            if (!item.is_object()) continue;
            if (isTrue(item, "isBannerDisplay") && !strictText(item, "bannerPcImgUrl").isEmpty())
                banners << bannerOf(item);
            if (isTrue(item, "isPopUpDisplay") && !strictText(item, "popUpUrl").isEmpty() &&
                needToShowActivityDialog(previousActivityPopupTime))
                popUps << popUpOf(item);
        }
    } catch (const JsonKindError& e) {
        TlrLogs::warn(QStringLiteral("活动列表无法读取：") + QString::fromStdString(e.what()));
        co_return;
    }
    // Every pop-up is raised, but the day is spent only when a dialog is plugged in, as with the
    // coupon list.
    if (!popUps.isEmpty()) {
        for (const ActivityInfo& popUp : popUps) activityDialog(popUp);
        if (activityDialog.isPlugged()) settings::set(settings::previousActivityPopupTime, {now()});
    }
    ScheduledTaskState next = state();
    next.bannerData = banners;
    setState(std::move(next));
}

// Unlike activities and announcements, a successful answer without an array keeps the old coupons.
QCoro::Task<> ScheduledTaskNotifier::runCoupon() {
    QPointer<ScheduledTaskNotifier> self(this);
    const quint64 sent = generation(ScheduledTask::coupon);
    auto request = device_module::getCouponList();
    const auto answer = co_await std::move(request);
    if (!self || sent != generation(ScheduledTask::coupon)) co_return;
    if (!answer.isCompleted() || !answer.data || !answer.data->code.succeeded() || !answer.data->data ||
        !answer.data->data->is_array())
        co_return;
    QList<CouponInfo> coupons;
    try {
        coupons = CouponInfo::listFromJson(*answer.data->data);
    } catch (const JsonKindError& e) {
        TlrLogs::warn(QStringLiteral("优惠券列表无法读取：") + QString::fromStdString(e.what()));
        co_return;
    }
    // Novelty is judged by collectId against the previous list. After a clear, every coupon counts
    // as new, so the list dialog skips the day check.
    const QList<CouponInfo> before = state().couponData;
    const bool anyNew = std::any_of(coupons.begin(), coupons.end(), [&](const CouponInfo& coupon) {
        return std::none_of(before.begin(), before.end(),
                            [&](const CouponInfo& old) { return old.collectId == coupon.collectId; });
    });
    ScheduledTaskState next = state();
    next.couponData = coupons;
    setState(std::move(next));
    // The signal fires after the new list is stored and before any dialog is raised.
    Q_EMIT couponsFetched();
    if (isDevicePage() && !coupons.isEmpty() &&
        (anyNew || needToShowActivityDialog(previousCouponPopupTime))) {
        couponListDialog(coupons);
        // Unplugged, the point only logs; the day is not spent on a list nobody saw.
        if (couponListDialog.isPlugged()) settings::set(settings::previousCouponPopupTime, {now()});
    }
}

QCoro::Task<> ScheduledTaskNotifier::runAnnouncements() {
    QPointer<ScheduledTaskNotifier> self(this);
    const quint64 sent = generation(ScheduledTask::announcements);
    auto request = device_module::getAnnouncementList();
    const auto answer = co_await std::move(request);
    if (!self || sent != generation(ScheduledTask::announcements)) co_return;
    const auto items = listOf(answer);
    // The extra check keeps the old announcements when data is missing or not an array, since
    // listOf would otherwise have given an empty list.
    if (!items || !answer.data->data || !answer.data->data->is_array()) co_return;
    QList<AnnouncementInfo> announcements;
    try {
        for (const Json& item : *items) {
            if (!item.is_object()) continue;
            AnnouncementInfo info{strictText(item, "id"),
                                  strictText(item, "pullId"),
                                  strictInteger(item, "isRollNotice"),
                                  strictText(item, "title"),
                                  strictText(item, "subtitle"),
                                  strictInteger(item, "isRead"),
                                  strictText(item, "noticeTime"),
                                  strictText(item, "createTime")};
            // Announcements without an id or subtitle are skipped, since nothing could remove or
            // display them.
            if (info.id.isEmpty() || info.subtitle.isEmpty()) continue;
            announcements << info;
        }
    } catch (const JsonKindError& e) {
        TlrLogs::warn(QStringLiteral("滚动公告无法读取：") + QString::fromStdString(e.what()));
        co_return;
    }
    ScheduledTaskState next = state();
    next.announcementData = announcements;
    setState(std::move(next));
}

void ScheduledTaskNotifier::clearAll() {
    setState(ScheduledTaskState{});
}

void ScheduledTaskNotifier::clearBannerData() {
    ScheduledTaskState next = state();
    next.bannerData.clear();
    setState(std::move(next), true);
}

// Every coupon with that collectId is removed, so duplicates go together.
void ScheduledTaskNotifier::removeCoupon(const QString& collectId) {
    ScheduledTaskState next = state();
    next.couponData.removeIf([&](const CouponInfo& c) { return c.collectId == collectId; });
    setState(std::move(next), true);
}

// The announcement leaves the local list at once, and its detail request runs in the background
// without its result being read here.
void ScheduledTaskNotifier::removeAnnouncementId(const QString& id) {
    ScheduledTaskState next = state();
    next.announcementData.removeIf([&](const AnnouncementInfo& info) { return info.id == id; });
    setState(std::move(next));
    spawn(this, device_module::getAnnouncementDetail(id));
}
