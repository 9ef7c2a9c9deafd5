#include "provider/scheduled_task_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/device_list_module.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "provider/home_page_notifier.h"
#include "provider/user_data_notifier.h"

#include <QPointer>

namespace {

QString textOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return {};
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

qint64 integerOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number()) return 0;
    return found->get<qint64>();
}

bool isTwo(const Json& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && found->is_number() && found->get<double>() == 2;
}

std::optional<Json> listOf(const ApiResponse<BaseResponse>& answer) {
    if (!answer.isCompleted() || !answer.data || !answer.data->code || *answer.data->code != 200)
        return std::nullopt;
    if (!answer.data->data || !answer.data->data->is_array()) return Json::array();
    return *answer.data->data;
}

BannerInfo bannerOf(const Json& item) {
    const bool jumps = integerOf(item, "activityTypeId") == 0 && isTwo(item, "isActivityDetails");
    const bool detailed = integerOf(item, "activityTypeId") == 0 && !isTwo(item, "isActivityDetails");
    BannerInfo banner;
    banner.id = textOf(item, "id");
    banner.imageUrl = textOf(item, "bannerPcImgUrl");
    banner.routeStr = jumps ? textOf(item, "jumpUrl") : textOf(item, "activityUrl");
    banner.description = textOf(item, "imgName");
    banner.activityCode = detailed ? textOf(item, "pictureCode") : QString();
    banner.activityTypeId = integerOf(item, "activityTypeId");
    banner.skuId = textOf(item, "skuId");
    return banner;
}

std::optional<QString> optionalTextOf(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) return std::nullopt;
    return textOf(map, key);
}

// The first entry of the list is the reminder; its inner record names the renewal.
std::optional<ExpirationInfo> reminderOf(const ApiResponse<BaseResponse>& answer) {
    if (!answer.isCompleted() || !answer.data || !answer.data->code || *answer.data->code != 200)
        return std::nullopt;
    const auto& data = answer.data->data;
    if (!data || !data->is_array() || data->empty() || !data->front().is_object()) return std::nullopt;
    const Json& item = data->front();
    const auto inner = item.find("expirationReminderVo");
    const Json vo = inner != item.end() && inner->is_object() ? *inner : Json::object();
    return ExpirationInfo{optionalTextOf(vo, "renewSkuId"), optionalTextOf(vo, "id"),
                          optionalTextOf(item, "id"), optionalTextOf(vo, "renewImage")};
}

}  // namespace

ScheduledTaskNotifier::ScheduledTaskNotifier(StateContainer& container) : Notifier(container) {
    poll_.setInterval(pollIntervalMs);
    connect(&poll_, &QTimer::timeout, this, &ScheduledTaskNotifier::runAll);
    poller_ = container.get<UserDataNotifier>().popupPoller().plug([this](bool start) {
        if (start) {
            startTask();
        } else {
            stopTask();
        }
    });
}

void ScheduledTaskNotifier::startTask() {
    runAll();
    poll_.start();
}

void ScheduledTaskNotifier::stopTask() {
    ++stops_;
    poll_.stop();
    clearAll();
}

void ScheduledTaskNotifier::runAll() {
    spawn(this, runActivity());
    spawn(this, runAnnouncements());
    spawn(this, runExpirationList());
}

bool ScheduledTaskNotifier::isDevicePage() const {
    return container().get<HomePageNotifier>().state().activePage == HomePage::devices;
}

bool ScheduledTaskNotifier::needToShowActivityDialog(const std::optional<QDateTime>& previous,
                                                     bool requireDevicePage) const {
    if (requireDevicePage && !isDevicePage()) return false;
    if (!previous || !previous->isValid()) return true;
    return previous->toLocalTime().date().daysTo(QDate::currentDate()) >= 1;
}

QCoro::Task<> ScheduledTaskNotifier::runExpirationList() {
    QPointer<ScheduledTaskNotifier> self(this);
    const quint64 stops = stops_;
    // The day is kept per mobile number. A sign-in starts the poller once before the user's record has
    // loaded and again after it: only the run that knows whose day it is asks, so signing in again on
    // the same day shows nothing.
    const UserDataState& user = container().get<UserDataNotifier>().state();
    const QString mobile = user.data ? user.data->mobile.value_or(QString()) : QString();
    if (mobile.isEmpty()) co_return;
    if (!needToShowActivityDialog(settings::previousExpirationDataTime(mobile), false)) {
        // Fetched earlier today: the reminder had its day.
        ScheduledTaskState next = state();
        next.expirationData.reset();
        next.needShowExpirationDialog = false;
        next.needHandleExpirationPayment = false;
        setState(std::move(next));
        co_return;
    }
    auto request = device_module::getExpirationList();
    const auto answer = co_await std::move(request);
    if (!self || stops != stops_) co_return;
    const std::optional<ExpirationInfo> reminder = reminderOf(answer);
    if (reminder) settings::setPreviousExpirationDataTime(QDateTime::currentDateTime(), mobile);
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

void ScheduledTaskNotifier::clearExpirationData() {
    if (!state().expirationData) return;
    ScheduledTaskState next = state();
    next.expirationData.reset();
    next.needShowExpirationDialog = false;
    next.needHandleExpirationPayment = false;
    setState(std::move(next));
}

QCoro::Task<> ScheduledTaskNotifier::runActivity() {
    QPointer<ScheduledTaskNotifier> self(this);
    const auto answer = co_await device_module::getActivityList();
    const auto items = listOf(answer);
    if (!self || !items) co_return;
    QList<BannerInfo> banners;
    for (const Json& item : *items) {
        if (!item.is_object()) continue;
        const auto shown = item.find("isBannerDisplay");
        if (shown == item.end() || !shown->is_boolean() || !shown->get<bool>()) continue;
        if (textOf(item, "bannerPcImgUrl").isEmpty()) continue;
        banners << bannerOf(item);
    }
    ScheduledTaskState next = state();
    next.bannerData = banners;
    setState(std::move(next));
}

QCoro::Task<> ScheduledTaskNotifier::runAnnouncements() {
    QPointer<ScheduledTaskNotifier> self(this);
    const auto answer = co_await device_module::getAnnouncementList();
    const auto items = listOf(answer);
    if (!self || !items || !answer.data->data || !answer.data->data->is_array()) co_return;
    QList<AnnouncementInfo> announcements;
    for (const Json& item : *items) {
        if (!item.is_object()) continue;
        AnnouncementInfo info{
            textOf(item, "id"),         textOf(item, "pullId"),    integerOf(item, "isRollNotice"),
            textOf(item, "title"),      textOf(item, "subtitle"),  integerOf(item, "isRead"),
            textOf(item, "noticeTime"), textOf(item, "createTime")};
        if (info.id.isEmpty() || info.subtitle.isEmpty()) continue;
        announcements << info;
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

void ScheduledTaskNotifier::removeAnnouncementId(const QString& id) {
    ScheduledTaskState next = state();
    next.announcementData.removeIf([&](const AnnouncementInfo& info) { return info.id == id; });
    setState(std::move(next));
    spawn(this, device_module::getAnnouncementDetail(id));
}
