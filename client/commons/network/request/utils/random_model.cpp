/*
 * Reads the answers the random-model changes fetch themselves. isOk checks the envelope code,
 * zebBrandIds walks data and then each element's children, and randomMbId takes data.mbId. Shape
 * checks go through json_kind::requireObject, which throws on a non-map, while a failed code or
 * missing data gives an empty result.
 */
#include "commons/network/request/utils/random_model.h"

#include "commons/json/envelope_code.h"

namespace random_model {

QString failureText() {
    return QStringLiteral("获取随机参数失败");
}

bool isOk(const Json& answer) {
    return EnvelopeCode::read(json_kind::find(answer, "code")).succeeded();
}

QList<Json> zebBrandIds(const Json& answer) {
    const Json& map = json_kind::requireObject(answer);
    QList<Json> ids;
    const Json* data = json_kind::find(map, "data");
    // requireObject runs before the code check, so an answer that is not a map throws even when
    // its code is a failure.
    if (!isOk(map) || !data || !data->is_array()) return ids;
    std::size_t index = 0;
    for (const Json& element : *data) {
        // The path names the failing element in the thrown error, for example data[0].children[2],
        // because the counters are post-incremented from 0.
        const std::string at = "data[" + std::to_string(index++) + "]";
        json_kind::requireObject(element, at);
        const Json* children = json_kind::find(element, "children");
        if (!children || !children->is_array()) continue;
        std::size_t childIndex = 0;
        for (const Json& child : *children) {
            json_kind::requireObject(child, at + ".children[" + std::to_string(childIndex++) + "]");
            const Json* brandId = json_kind::find(child, "brandId");
            // The kept value is the original Json, not its text form, so a numeric id stays a
            // number.
            if (brandId && !json_kind::textOf(*brandId).isEmpty()) ids.push_back(*brandId);
        }
    }
    return ids;
}

std::optional<Json> randomMbId(const Json& answer) {
    const Json& map = json_kind::requireObject(answer);
    const Json* data = json_kind::find(map, "data");
    // data is checked before the code, so a non-map data throws even when the code reports a
    // failure.
    if (data) json_kind::requireObject(*data, "data");
    if (!isOk(map) || !data) return std::nullopt;
    const Json* mbId = json_kind::find(*data, "mbId");
    if (!mbId) return std::nullopt;
    return *mbId;
}

}  // namespace random_model
