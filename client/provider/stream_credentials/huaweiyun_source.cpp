#include "commons/network/request/utils/device_command_module.h"
#include "provider/stream_credentials.h"
#include "provider/stream_credentials/credential_source.h"

namespace stream_credentials {

namespace {

QCoro::Task<ApiResponse<BaseResponse>> request(QStringList ids, int /*forceRefresh*/) {
    co_return co_await device_module::deviceTokenHW(std::move(ids));
}

// The data maps each phone id to {ip, port, aes_key, session_id, token}.
Answers answers(const Json& data) {
    Answers entries;
    if (!data.is_object()) return entries;
    for (const auto& [key, value] : data.items())
        entries.insert(json_kind::toQString(key),
                       StreamEntry::fromMap(device_manager::variantOf(value).toMap()));
    return entries;
}

}  // namespace

const CredentialSource sources::huaweiyun{.request = request, .answers = answers};

}  // namespace stream_credentials
