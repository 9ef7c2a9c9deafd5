/*
 * Binds timed-restart schedules and their list answer to JSON keys. Counts and times of day go
 * through numeral, and the code through number. The schedule's numeric keys are held as doubles,
 * while ids and dates stay texts.
 */
#include "commons/network/model/device_restart_list_response.h"

template <class Self, class Io>
void RestartRecordData::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("userId", r.userId);
    io.numeral("status", r.status);
    io.text("restartDate", r.restartDate);
    io.text("createDate", r.createDate);
    io.text("updateDate", r.updateDate);
    io.text("batchNumber", r.batchNumber);
    io.numeral("count", r.count);
    io.numeral("totalNum", r.totalNum);
    io.numeral("circulateNum", r.circulateNum);
    io.numeral("deviceNum", r.deviceNum);
    // The restart time of day comes as three separate numbers: hour, minute and second.
    io.numeral("hourDate", r.hourDate);
    io.numeral("minuteDate", r.minuteDate);
    io.numeral("secondDate", r.secondDate);
}

template <class Self, class Io>
void DeviceRestartListResponse::fields(Self& r, Io& io) {
    io.text("msg", r.msg);
    io.number("code", r.code);
    io.list("data", r.data, record_io::Absent::omitted);
}

TLR_RECORD_IO_JSON(RestartRecordData)
TLR_RECORD_IO_JSON(DeviceRestartListResponse)
