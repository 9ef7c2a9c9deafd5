#include "screen/device_operation/upgrade/device_upgrade_queries.h"

#include "commons/network/model/app_exception.h"
#include "commons/network/request/utils/notice_module.h"
#include "provider/user_action.h"

namespace device_upgrade {

Json firstRecord(const std::optional<Json>& data) {
    if (!data || !data->is_array() || data->empty() || !data->front().is_object()) return Json();
    return data->front();
}

QCoro::Task<Json> queryPackageGroups(QStringList ids) {
    auto request = device_module::getDeviceUpgradeInfo(std::move(ids));
    const ApiResponse<BaseResponse> answer = co_await std::move(request);
    if (!answer.isCompleted() || !answer.data) throw AppException(std::nullopt, std::nullopt);
    if (!answer.data->isSuccess()) throw user_action::failureOf(*answer.data);
    const Json first = firstRecord(answer.data->data);
    const Json groups = first.is_object() ? first.value("goodsSpuUpgradeVo", Json()) : Json();
    if (!groups.is_array() || groups.empty())
        throw AppException(0, QStringLiteral("未查询到可升级套餐数据，不可升级"));
    co_return groups;
}

}  // namespace device_upgrade
