/*
 * Maps the guard plan records to their JSON keys. Each fields template is run by the record_io
 * reader and writer alike, so one key list drives both directions. The app list and the product id
 * list go through the list readers.
 */
#include "commons/network/model/daemon_plan_record.h"

template <class Self, class Io>
void DaemonPlanApp::fields(Self& r, Io& io) {
    io.text("packageName", r.packageName);
    io.text("appName", r.appName);
}

template <class Self, class Io>
void DaemonPlanRecord::fields(Self& r, Io& io) {
    io.text("id", r.id);
    io.text("planName", r.planName);
    // The switches stay raw JSON so that DaemonPlanRecord::isOn can demand the number 1. A boolean
    // true or the text "1" therefore counts as off.
    io.asSent("isKeepAlive", r.isKeepAlive);
    io.asSent("isTimedReboot", r.isTimedReboot);
    io.asSent("hours", r.hours);
    io.asSent("minutes", r.minutes);
    io.asSent("seconds", r.seconds);
    io.asSent("cycleCount", r.cycleCount);
    io.list("targetAppsVoList", r.targetAppsVoList);
    io.textList("userProductIds", r.userProductIds);
}

template <class Self, class Io>
void DaemonRunDetail::fields(Self& r, Io& io) {
    io.text("productCode", r.productCode);
    io.text("packageName", r.packageName);
    io.text("statusName", r.statusName);
    io.text("description", r.description);
    io.asSent("status", r.status);
    io.asSent("operationType", r.operationType);
}

TLR_RECORD_IO_CONVERTING_JSON(DaemonPlanApp)
TLR_RECORD_IO_CONVERTING_JSON(DaemonPlanRecord)
TLR_RECORD_IO_CONVERTING_JSON(DaemonRunDetail)
