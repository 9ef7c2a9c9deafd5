/*
 * Fetches the four shop catalogues. Each one builds its address with endpoint_routine::url and
 * passes the transport task to endpoint_routine::api, with GoodsInfoResponse as the record. The
 * ordinary catalogues are GET requests, and the two bulk ones POST an empty JSON object.
 */
#include "commons/network/request/utils/purchase_module.h"

#include "commons/network/request/utils/endpoint_routine.h"

namespace purchase_module {

QCoro::Task<ApiResponse<GoodsInfoResponse>> getPurchaseGoodsInfo() {
    return endpoint_routine::api<GoodsInfoResponse>(
        HttpUtils::get(endpoint_routine::url(QStringLiteral("/api/goods/v3/goods/allInfoCategoryPCV2"))));
}

// The empty object is the whole body, so the request sends no filter at all.
QCoro::Task<ApiResponse<GoodsInfoResponse>> getBulkPurchaseGoodsInfo() {
    return endpoint_routine::api<GoodsInfoResponse>(HttpUtils::post(
        endpoint_routine::url(QStringLiteral("/api/discounts/queryDiscountsListV2")), Json::object()));
}

QCoro::Task<ApiResponse<GoodsInfoResponse>> getRenewGoodsInfo() {
    return endpoint_routine::api<GoodsInfoResponse>(
        HttpUtils::get(endpoint_routine::url(QStringLiteral("/api/goods/v3/goods/allInfoCategoryPC"))));
}

QCoro::Task<ApiResponse<GoodsInfoResponse>> getBulkRenewGoodsInfo() {
    return endpoint_routine::api<GoodsInfoResponse>(HttpUtils::post(
        endpoint_routine::url(QStringLiteral("/api/discounts/queryDiscountsList")), Json::object()));
}

}  // namespace purchase_module
