/*
 * Reads and writes the client-release record and its answer envelope, each through one field table
 * walked by record_io's converting reader and its writer. The answer reader first normalizes the
 * raw answer. It then takes the code itself, accepting numeric text, and keeps one release chosen
 * from the data map's "now" and "min" entries. Writing mirrors that shape and puts the single kept
 * release back under its own key.
 */
#include "commons/network/model/pc_upgrade_info.h"

#include "commons/network/model/base_response.h"

#include <type_traits>

// Delegates to the converting reader's integerOf, so callers get the same integer conversion that
// record_io::ConvertingReader applies.
std::optional<qint64> PcUpgradeInfo::_parseInt(const Json* value) {
    return record_io::ConvertingReader::integerOf(value);
}

// Reader and writer both visit these keys in this order; the text or integer kind decides how each
// value converts.
template <class Self, class Io>
void PcUpgradeInfo::fields(Self& r, Io& io) {
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.text("id", r.id);
    io.text("name", r.name);
    io.integer("packageType", r.packageType);
    io.text("code", r.code);
    io.text("parentId", r.parentId);
    io.integer("versionCode", r.versionCode);
    io.text("versionName", r.versionName);
    io.integer("status", r.status);
    io.text("url", r.url);
    io.text("wgt", r.wgt);
    io.text("content", r.content);
    io.text("iosOnline", r.iosOnline);
    io.text("appStoreUrl", r.appStoreUrl);
    io.integer("adminVersion", r.adminVersion);
    io.text("resVersionCode", r.resVersionCode);
    io.text("resVersionName", r.resVersionName);
    io.text("resUrl", r.resUrl);
}

PcUpgradeInfo PcUpgradeInfo::fromJson(const Json& value) {
    return record_io::readConverting<PcUpgradeInfo>(value);
}

Json PcUpgradeInfo::toJson() const {
    return record_io::write(*this);
}

Json PcUpgradeInfoResponse::_normalizeResponse(const Json& answer) {
    return BaseResponse::_normalizeResponse(answer);
}

// A number, or a text holding one; an answer without a code reads as 500.
EnvelopeCode PcUpgradeInfoResponse::_parseCode(const Json* value) {
    // Text such as "200" parses to 200.0 and is read as that number. Text that does not parse, or
    // an actual number, goes to EnvelopeCode::read unchanged. A read code whose value tests false
    // becomes 500.
    std::optional<Json> number;
    if (value && !value->is_number()) {
        bool ok = false;
        const double n = json_kind::textOf(*value).toDouble(&ok);
        if (ok) number = Json(n);
    }
    const EnvelopeCode code = EnvelopeCode::read(number ? &*number : value);
    return code.value() ? code : EnvelopeCode(500);
}

namespace {

// A release under "min" or "now" of the answer's data; none unless it is a non-empty map.
std::optional<PcUpgradeInfo> releaseAt(const Json& data, const char* key) {
    const Json* release = json_kind::find(data, key);
    // A missing key, a value that is not a map, or {} all give none, so an empty "now" or "min"
    // cannot hide the other entry.
    if (!release || !release->is_object() || release->empty()) return std::nullopt;
    return PcUpgradeInfo::fromJson(*release);
}

}  // namespace

// The data holds one release: "now" when that is all the answer has, else "min".
template <class Self, class Io>
void PcUpgradeInfoResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    // The code is taken from the raw map rather than through io, so that numeric text and the 500
    // fallback apply.
    if constexpr (std::decay_t<Io>::reading) {
        r.code = _parseCode(json_kind::find(io.object(), "code"));
        const Json* data = json_kind::find(io.object(), "data");
        // Without a data map both releases stay none.
        if (!data || !data->is_object()) return;
        if (auto now = releaseAt(*data, "now")) {
            r.now = std::move(now);
            r.min.reset();
        }
        // "min" is checked after "now" and resets it, so when both hold a release only min
        // survives. For example, {"now":{…},"min":{}} keeps now, because the empty min reads as
        // none.
        if (auto min = releaseAt(*data, "min")) {
            r.min = std::move(min);
            r.now.reset();
        }
    } else {
        io.number("code", r.code);
        // Each present release replaces the whole data map, so with both set the written data
        // holds only now.
        if (r.min) io.out["data"] = Json{{"min", r.min->toJson()}};
        if (r.now) io.out["data"] = Json{{"now", r.now->toJson()}};
    }
}

PcUpgradeInfoResponse PcUpgradeInfoResponse::fromJson(const Json& answer) {
    // BaseResponse normalizes the answer before the converting read.
    return record_io::readConverting<PcUpgradeInfoResponse>(_normalizeResponse(answer));
}

Json PcUpgradeInfoResponse::toJson() const {
    return record_io::write(*this);
}
