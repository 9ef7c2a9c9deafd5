#pragma once

#include "commons/json/record_io.h"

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

    TLR_RECORD_IO_MEMBERS(UserInfoData)
};

struct UserInfoResponse {
    std::optional<QString> msg;
    EnvelopeCode code;
    std::optional<UserInfoData> data;

    // An empty text as "data" stands for no user.
    TLR_RECORD_IO_MEMBERS(UserInfoResponse)
};
