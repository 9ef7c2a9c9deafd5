#include "screen/device_operation/upgrade/upgrade_phone_query.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/notice_module.h"
#include "screen/device_operation/upgrade/device_upgrade_queries.h"

#include <QPointer>

void UpgradePhoneQuery::ask(const Question& question) {
    if (asked_ && *asked_ == question) return;
    asked_ = question;
    phase_ = Phase::loading;
    phones_ = Json::array();
    Q_EMIT changed();
    spawn(this, fetch(question, ++generation_));
}

QStringList UpgradePhoneQuery::phoneIds() const {
    QStringList out;
    for (const Json& phone : phones_) {
        if (phone.is_object())
            out << json_kind::toQString(phone.value("id", Json()).is_string()
                                            ? phone["id"].get<std::string>()
                                            : phone.value("id", Json()).dump());
    }
    return out;
}

QCoro::Task<> UpgradePhoneQuery::fetch(Question question, int generation) {
    QPointer<UpgradePhoneQuery> self(this);
    auto request = device_module::getDeviceUpgradeInfo(question.ids, question.categoryId);
    const ApiResponse<BaseResponse> answer = co_await std::move(request);
    if (!self || generation != generation_) co_return;
    if (!answer.isCompleted() || !answer.data) {
        phase_ = Phase::failed;
    } else {
        phase_ = Phase::ready;
        const Json first = answer.data->isSuccess() ? device_upgrade::firstRecord(answer.data->data) : Json();
        const Json listed = first.is_object() ? first.value("userProductList", Json()) : Json();
        phones_ = listed.is_array() ? listed : Json::array();
    }
    Q_EMIT changed();
}
