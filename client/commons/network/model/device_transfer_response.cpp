#include "commons/network/model/device_transfer_response.h"

TLR_RECORD_JSON_FUNCTIONS(TransferRecordData, TLR_TRANSFER_RECORD_FIELDS)

DeviceTransferRecordResponse DeviceTransferRecordResponse::fromJson(const Json& answer) {
    DeviceTransferRecordResponse response;
    response.total = json_kind::integer(answer, "total");
    response.data = json_kind::list<TransferRecordData>(answer, "data");
    response.rows = json_kind::any(answer, "rows");
    response.code = json_kind::integer(answer, "code");
    response.msg = json_kind::text(answer, "msg");
    return response;
}

Json DeviceTransferRecordResponse::toJson() const {
    return rowsAnswerToJson(total, data, rows, code, msg);
}
