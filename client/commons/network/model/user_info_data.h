#pragma once

#include "commons/json/json_kind.h"

#include <QString>

#include <optional>

// The signed-in user's record. The reader is strict: every key must have its JSON type or be null.
struct UserInfoData {
    std::optional<QString> id, userNo, createTime, updateTime, userName, userIcon, mobile, userNick, email,
        birthday, address;
    std::optional<qint64> gender, inviter;
    std::optional<QString> wechat, qq, weibo;
    std::optional<qint64> status, redEnvelope, coupons;
    std::optional<QString> integral;
    std::optional<qint64> isCheckEmail, secondVerifyStatus, realNameAuthStatus;

    static UserInfoData fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const UserInfoData&) const = default;
};

struct UserInfoResponse {
    std::optional<QString> msg;
    std::optional<qint64> code;
    std::optional<UserInfoData> data;

    static UserInfoResponse fromJson(const Json& answer);
    Json toJson() const;
};
