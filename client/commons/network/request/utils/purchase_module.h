#pragma once

#include "commons/network/model/api_response.h"
#include "commons/network/model/goods_info.h"

#include <QCoro/QCoroTask>

// The four catalogues of the shop, one per shop page. Each completes with the answer whatever its code
// (callers take code 200, also sent as 200.0, as success), or with status error after a transport
// failure (logged "Api Exception"). A catalogue of the wrong shape throws JsonKindError to the caller.
namespace purchase_module {

QCoro::Task<ApiResponse<GoodsInfoResponse>> getPurchaseGoodsInfo();
QCoro::Task<ApiResponse<GoodsInfoResponse>> getBulkPurchaseGoodsInfo();
QCoro::Task<ApiResponse<GoodsInfoResponse>> getRenewGoodsInfo();
QCoro::Task<ApiResponse<GoodsInfoResponse>> getBulkRenewGoodsInfo();

}  // namespace purchase_module
