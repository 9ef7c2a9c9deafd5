/*
 * Sets up the baiduyun line as a credential source. The request asks for tokens of the given phone
 * ids, and the answer is read from the data's list array through foldBaiduyunAnswers.
 */
#include "commons/network/model/request_batc_token.h"
#include "commons/network/request/utils/device_command_module.h"
#include "provider/stream_credentials.h"
#include "provider/stream_credentials/credential_source.h"

namespace stream_credentials {

namespace {

QCoro::Task<ApiResponse<BaseResponse>> request(QStringList ids, int forceRefresh) {
    RequestBatcToken request;
    request.upIds = std::move(ids);
    // forceRefresh passes straight through as the request's isRefresh value.
    request.isRefresh = forceRefresh;
    co_return co_await device_module::batchTokenDouble(request);
}

Answers answers(const Json& data) {
    // listOf gives an empty list for data without a list array, so such an answer yields no
    // entries.
    return answersOf(device_manager::foldBaiduyunAnswers(listOf(data)));
}

}  // namespace

const CredentialSource sources::baiduyun{.request = request,
                                         .answers = answers,
                                         .mayAskForRecheck = true,
                                         .automaticReconnects = 2,
                                         .selectionHandOver = SelectionHandOver::beforePublish,
                                         .previewHandOver = PreviewHandOver::pacedSlices};

}  // namespace stream_credentials
