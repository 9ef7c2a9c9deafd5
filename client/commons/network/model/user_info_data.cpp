/*
 * Holds the field tables of the signed-in user's record and of its answer envelope. The envelope
 * reads msg and code first, then the user record under data, unless data is an empty text.
 */
#include "commons/network/model/user_info_data.h"

#include <type_traits>

template <class Self, class Io>
void UserInfoData::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("userNo", r.userNo);
    io.text("createTime", r.createTime);
    io.text("updateTime", r.updateTime);
    io.text("userName", r.userName);
    io.text("userIcon", r.userIcon);
    io.text("mobile", r.mobile);
    io.text("userNick", r.userNick);
    io.text("email", r.email);
    io.text("birthday", r.birthday);
    io.text("address", r.address);
    io.integer("gender", r.gender);
    io.integer("inviter", r.inviter);
    io.text("wechat", r.wechat);
    io.text("qq", r.qq);
    io.text("weibo", r.weibo);
    io.integer("status", r.status);
    io.integer("redEnvelope", r.redEnvelope);
    io.integer("coupons", r.coupons);
    io.text("integral", r.integral);
    io.integer("isCheckEmail", r.isCheckEmail);
    io.integer("secondVerifyStatus", r.secondVerifyStatus);
    io.integer("realNameAuthStatus", r.realNameAuthStatus);
}

template <class Self, class Io>
void UserInfoResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.integer("code", r.code);
    if constexpr (std::decay_t<Io>::reading) {
        const Json* data = json_kind::find(io.object(), "data");
        // An empty-text data returns before io.record, leaving data as none while msg and code are
        // already read; only reading makes this check.
        if (data && data->is_string() && data->get_ref<const std::string&>().empty()) return;
    }
    // Absent::omitted is passed for this key alone, unlike msg and code.
    io.record("data", r.data, record_io::Absent::omitted);
}

// The field tables are templates defined only in this file, so the macros that expand each
// record's JSON functions must sit here, after them.
TLR_RECORD_IO_JSON(UserInfoData)
TLR_RECORD_IO_JSON(UserInfoResponse)
