/*
 * Declares one client release, whose fields are all optional, and its answer envelope, which holds
 * a message, a code and at most one release as either min or now.
 */
#pragma once

#include "commons/json/record_io.h"

#include <QString>

#include <optional>

// One client release. The reader converts whatever it gets and never fails on content.
struct PcUpgradeInfo {
    std::optional<QString> createTime, updateTime, id, name;
    std::optional<qint64> packageType;
    std::optional<QString> code, parentId;
    std::optional<qint64> versionCode;
    std::optional<QString> versionName;
    std::optional<qint64> status;
    std::optional<QString> url, wgt, content, iosOnline, appStoreUrl;
    std::optional<qint64> adminVersion;
    std::optional<QString> resVersionCode, resVersionName, resUrl;

    static PcUpgradeInfo fromJson(const Json& value);
    Json toJson() const;
    template <class Self, class Io>
    static void fields(Self& r, Io& io);
    // Exposes the converting reader's integer rule for a single JSON value.
    static std::optional<qint64> _parseInt(const Json* value);
    bool operator==(const PcUpgradeInfo&) const = default;
};

struct PcUpgradeInfoResponse {
    std::optional<QString> msg;
    // Starts at 500, the same code the reader falls back to when an answer has none.
    EnvelopeCode code = 500;
    // After reading, at most one of min and now is set: min when the data has a non-empty min,
    // else now.
    std::optional<PcUpgradeInfo> min;
    std::optional<PcUpgradeInfo> now;

    bool isSuccess() const { return code.succeeded(); }
    static PcUpgradeInfoResponse fromJson(const Json& answer);
    Json toJson() const;
    template <class Self, class Io>
    static void fields(Self& r, Io& io);
    static Json _normalizeResponse(const Json& answer);
    static EnvelopeCode _parseCode(const Json* value);
};
