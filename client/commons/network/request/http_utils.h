#pragma once

#include "commons/network/request/http.h"

// The endpoint routines' way to the transport; keeps no state of its own.
class HttpUtils {
  public:
    static QCoro::Task<Json> get(QString url, QueryParams params = {}) {
        return Http::_instance().get(std::move(url), std::move(params));
    }
    // For the GETs that change something on the service: sent once at most.
    static QCoro::Task<Json> getOnce(QString url, QueryParams params = {}) {
        return Http::_instance().getOnce(std::move(url), std::move(params));
    }
    static QCoro::Task<Json> post(QString url, std::optional<Json> data = std::nullopt,
                                  QueryParams params = {}) {
        return Http::_instance().post(std::move(url), std::move(data), std::move(params));
    }
    static QCoro::Task<Json> put(QueryParams params) { return Http::_instance().put(std::move(params)); }
};
