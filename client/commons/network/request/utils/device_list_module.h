#pragma once

#include "commons/json/query_string.h"
#include "commons/network/model/api_response.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/devices_list_response.h"
#include "commons/network/model/group_response.h"
#include "commons/network/model/request_bath_rename.h"
#include "commons/network/model/request_move_group.h"
#include "commons/network/model/request_update_groupname.h"
#include "commons/network/model/request_update_product.h"
#include "commons/network/request/utils/endpoint_routine.h"

#include <QCoro/QCoroTask>

// Phone and group lists, custom order, groups and renaming. Every routine completes with the service's
// answer whatever its code, or with status error after a transport failure (logged "Api Exception");
// a list answer of the wrong shape throws through to the caller.
namespace device_module {

// One place in a custom order of phones or groups.
struct OrderEntry {
    QString id;
    qint64 sort = 0;
};

// `query` is sent unchanged: the synchronisation passes groupId (one group only), isMacroNo, isGuardPlan,
// isProxy. `Reader` reads the answer: the cache reads it straight into its own records.
template <class Reader = DevicesListResponse>
QCoro::Task<ApiResponse<Reader>> getDevices(QueryParams query) {
    return endpoint_routine::api<Reader>(
        HttpUtils::get(endpoint_routine::url("/api/userProduct/rewShiftList"), std::move(query)));
}
// `query`: {id} for one group, or nothing.
QCoro::Task<ApiResponse<GroupResponse>> getGroups(QueryParams query = {});
QCoro::Task<ApiResponse<BaseResponse>> getMaintenanceDevices();
QCoro::Task<ApiResponse<BaseResponse>> getExpirationList();
QCoro::Task<ApiResponse<BaseResponse>> saveDevicesOrder(QList<OrderEntry> entries);
QCoro::Task<ApiResponse<BaseResponse>> saveDeviceGroupsOrder(QList<OrderEntry> entries);
QCoro::Task<ApiResponse<BaseResponse>> newGroup(QString supplierCode, QString name);
QCoro::Task<ApiResponse<BaseResponse>> updateGroupName(RequestUpdateGroupName request);
QCoro::Task<ApiResponse<BaseResponse>> deleteGroup(QString id);
QCoro::Task<ApiResponse<BaseResponse>> moveGroup(RequestMoveGroup request);
QCoro::Task<ApiResponse<BaseResponse>> updateDeviceName(RequestUpdateProduct request);
QCoro::Task<ApiResponse<BaseResponse>> batchRename(RequestBathRename request);

}  // namespace device_module
