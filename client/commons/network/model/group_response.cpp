#include "commons/network/model/group_response.h"

TLR_RECORD_JSON_FUNCTIONS(GroupData, TLR_GROUP_DATA_FIELDS)

GroupResponse GroupResponse::fromJson(const Json& answer) {
    GroupResponse response;
    response.total = json_kind::integer(answer, "total");
    if (json_kind::find(answer, "data")) {
        try {
            response.data = json_kind::list<GroupData>(answer, "data");
        } catch (const JsonKindError&) {
            response.data = QList<GroupData>();
        }
    }
    response.rows = json_kind::any(answer, "rows");
    response.code = json_kind::integer(answer, "code");
    response.msg = json_kind::text(answer, "msg");
    return response;
}

Json GroupResponse::toJson() const {
    return rowsAnswerToJson(total, data, rows, code, msg);
}
