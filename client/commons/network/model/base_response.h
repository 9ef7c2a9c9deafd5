#pragma once

#include "commons/json/record_io.h"

#include <QString>

#include <optional>

// The service's envelope {code, msg, data, total}, read from whatever body the transport returned.
struct BaseResponse {
    std::optional<QString> msg;
    // Kept as received: the mirror gives it back as the service sent it.
    EnvelopeCode code;
    std::optional<Json> data;
    std::optional<qint64> total;

    static BaseResponse fromJson(Json answer);
    // Like fromJson, with `data` given by the caller instead of taken from the answer.
    static BaseResponse fromJsonData(const Json& answer, std::optional<Json> data);
    Json toJson() const;
    template <class Self, class Io>
    static void fields(Self& r, Io& io);

    // code is the integer 200 (200.0 and "200" are not).
    bool isSuccess() const;

    // Any answer body as a map: a map as it is, a text holding a JSON map read as that map, anything else
    // an envelope with code 500 and the reason.
    static Json _normalizeResponse(const Json& answer);

    bool operator==(const BaseResponse&) const = default;
};
