/*
 * Asks the service which packages the given phones can move to and returns them as groups. An
 * incomplete answer, a refused one and a successful one with no groups all throw. Callers
 * therefore receive only a non-empty list.
 */
#include "screen/device_operation/upgrade/device_upgrade_queries.h"

#include "commons/network/model/app_exception.h"
#include "commons/network/request/utils/notice_module.h"
#include "provider/user_action.h"

namespace device_upgrade {

QCoro::Task<QList<UpgradeGroup>> queryPackageGroups(QStringList ids) {
    auto request = device_module::getDeviceUpgradeInfo(std::move(ids));
    const ApiResponse<BaseResponse> answer = co_await std::move(request);
    if (!answer.isCompleted() || !answer.data) throw AppException(std::nullopt, std::nullopt);
    if (!answer.data->isSuccess()) throw user_action::failureOf(*answer.data);
    QList<UpgradeGroup> groups = DeviceUpgradeInfo::fromData(answer.data->data).groups();
    if (groups.isEmpty()) throw AppException(0, QStringLiteral("未查询到可升级套餐数据，不可升级"));
    co_return groups;
}

}  // namespace device_upgrade
