/*
 * Picks the credential source for a supplier line. It also holds the helpers the sources share:
 * unwrapping an answer's data and list, converting credential maps into stream entries, and
 * turning a failure into its shown text.
 */
#include "provider/stream_credentials/credential_source.h"

#include "commons/async/hi_defend.h"
#include "commons/network/model/app_exception.h"

namespace stream_credentials {

const CredentialSource& sourceFor(SupplierLine line) {
    switch (line) {
        case SupplierLine::baiduyun:
            return sources::baiduyun;
        case SupplierLine::huaweiyun:
            return sources::huaweiyun;
        case SupplierLine::aliyun:
            return sources::aliyun;
        case SupplierLine::zebyun:
            return sources::zebyun;
        case SupplierLine::zijieyun:
            return sources::zijieyun;
    }
    // Reached only for a value outside the listed lines, which then gets the zijieyun source.
    return sources::zijieyun;
}

// Its phones connect without credentials; the host keeps their previews and selection by cloud id.
const CredentialSource sources::zijieyun{.previewsByCloudId = true,
                                         .selectionHandOver = SelectionHandOver::beforePublish};

Answers answersOf(const QHash<QString, QVariantMap>& credentials) {
    Answers entries;
    for (auto it = credentials.cbegin(); it != credentials.cend(); ++it)
        entries.insert(it.key(), StreamEntry::fromMap(it.value()));
    return entries;
}

Json listOf(const Json& data) {
    if (!data.is_object()) return Json::array();
    const auto it = data.find("list");
    return it != data.end() && it->is_array() ? *it : Json::array();
}

bool asksForRecheck(const Json& data) {
    const Json* status = data.is_object() ? json_kind::find(data, "status") : nullptr;
    // Only a JSON boolean true asks for a recheck; "true" or 1 do not.
    return status && status->is_boolean() && status->get<bool>();
}

Json dataOf(const BaseResponse& envelope) {
    // An envelope without data gives null JSON, which listOf turns into an empty list.
    return envelope.data.value_or(Json());
}

QString failureText(std::exception_ptr failure) {
    try {
        // An AppException supplies its own shown text; any other failure gets a fixed prefix
        // followed by describeException's description.
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        return e.shownText();
    } catch (...) {
        return QStringLiteral("获取拉流参数失败: ") + describeException(failure);
    }
}

}  // namespace stream_credentials
