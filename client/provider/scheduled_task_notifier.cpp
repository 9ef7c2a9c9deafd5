#include "provider/scheduled_task_notifier.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/state/state_container.h"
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
    poll_.stop();
    clearAll();
}

void ScheduledTaskNotifier::runAll() {
    spawn(this, runActivity());
    spawn(this, runAnnouncements());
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
