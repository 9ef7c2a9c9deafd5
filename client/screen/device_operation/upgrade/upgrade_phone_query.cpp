/*
 * Asks the service which phones a package would list and tracks whether that answer is loading,
 * failed or ready. ask skips a question equal to the last one, and otherwise clears the list,
 * bumps a generation counter and starts fetch with that number. fetch drops any answer whose
 * generation is no longer current, so only the newest question can fill phones and raise changed.
 */
#include "screen/device_operation/upgrade/upgrade_phone_query.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/notice_module.h"

#include <QPointer>

void UpgradePhoneQuery::ask(const Question& question) {
    // Equality covers ids, category and agreed alike.
    if (asked_ && *asked_ == question) return;
    asked_ = question;
    phase_ = Phase::loading;
    phones_.clear();
    Q_EMIT changed();
    spawn(this, fetch(question, ++generation_));
}

QStringList UpgradePhoneQuery::phoneIds() const {
    QStringList out;
    for (const UpgradePhone& phone : phones_) {
        // Phones without an id text are left out.
        if (std::optional<QString> id = phone.idText()) out << *id;
    }
    return out;
}

QCoro::Task<> UpgradePhoneQuery::fetch(Question question, int generation) {
    QPointer<UpgradePhoneQuery> self(this);
    auto request = device_module::getDeviceUpgradeInfo(question.ids, question.categoryId);
    const ApiResponse<BaseResponse> answer = co_await std::move(request);
    // Stops if the query was deleted during the wait or a newer question has been asked since.
    if (!self || generation != generation_) co_return;
    if (!answer.isCompleted() || !answer.data) {
        phase_ = Phase::failed;
    } else {
        phase_ = Phase::ready;
        // A completed answer that the service refused still counts as ready, with an empty list.
        phones_ = answer.data->isSuccess() ? DeviceUpgradeInfo::fromData(answer.data->data).phones()
                                           : QList<UpgradePhone>();
    }
    Q_EMIT changed();
}
