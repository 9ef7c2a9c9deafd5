/*
 * The zebyun credential source. A request goes to batchTokenZeb with the ids and the force flag,
 * and an answer's `list` is read as baiduyun stream tokens and turned into entries.
 */
#include "commons/network/request/utils/device_command_module.h"
#include "provider/stream_credentials.h"
#include "provider/stream_credentials/credential_source.h"

namespace stream_credentials {

namespace {

// Unlike huaweiyun, this request passes forceRefresh on to the endpoint.
QCoro::Task<ApiResponse<BaseResponse>> request(QStringList ids, int forceRefresh) {
    co_return co_await device_module::batchTokenZeb(std::move(ids), forceRefresh);
}

// Data that is not a map gives no items, so it gives no answers.
Answers answers(const Json& data) {
    return answersOf(device_manager::buildBaiduStreamTokens(listOf(data)));
}

}  // namespace

// Stale loads end early here, and the selection is handed over after the previews.
const CredentialSource sources::zebyun{.request = request,
                                       .answers = answers,
                                       .mayAskForRecheck = true,
                                       .endsWhenStale = true,
                                       .selectionHandOver = SelectionHandOver::afterPreviews,
                                       .previewHandOver = PreviewHandOver::visibleFirst};

}  // namespace stream_credentials
