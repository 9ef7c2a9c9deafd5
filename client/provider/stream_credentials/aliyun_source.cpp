/*
 * Requests aliyun credentials for a list of ids and reads the answer into stream entries keyed by
 * the text of cmNo.
 */
#include "commons/network/request/utils/device_command_module.h"
#include "provider/stream_credentials.h"
#include "provider/stream_credentials/credential_source.h"

namespace stream_credentials {

namespace {

QCoro::Task<ApiResponse<BaseResponse>> request(QStringList ids, int forceRefresh) {
    co_return co_await device_module::deviceTokenMultiAli(std::move(ids), forceRefresh);
}

}  // namespace

Answers aliyunAnswers(const Json& data) {
    Answers answers;
    if (!data.is_array()) return answers;
    for (const Json& item : data) {
        if (!item.is_object()) continue;
        const Json cmNo = item.value("cmNo", Json());
        StreamEntry answer;
        answer.instanceId = device_manager::variantOf(cmNo);
        answer.ticket = device_manager::variantOf(item.value("connectToken", Json()));
        // All items with a missing or null cmNo share the empty key, so only the last of them
        // remains. A null cmNo also leaves instanceId as an invalid QVariant.
        answers.insert(cmNo.is_null() ? QString() : json_kind::textOf(cmNo), answer);
    }
    return answers;
}

const CredentialSource sources::aliyun{.request = request, .answers = aliyunAnswers, .noticeOnFailure = true};

}  // namespace stream_credentials
