/*
 * Configures a RecordPhonesDialog for one schedule: paramsOf fixes the tag, the title, the 800 by
 * 640 size and the name and code columns, and binds each page fetch to that schedule's id. show
 * hands LumoDialog a builder for the dialog and waits until it closes.
 */
#include "screen/timed_restarts/devices_restart_clock_detail_dialog.h"

#include "commons/network/request/utils/device_settings_module.h"
#include "commons/widgets/lumo_dialog.h"

using namespace Qt::StringLiterals;

namespace {

RecordPhonesDialog::Params paramsOf(const QString& id) {
    RecordPhonesDialog::Params params;
    params.tag = DevicesRestartClockDetailDialog::tag;
    params.title = u"重启云手机列表"_s;
    params.width = 800;
    params.height = 640;
    params.fetch = [id](int pageNum, int pageSize) {
        return device_module::getDeviceRestartDetail(id, pageNum, pageSize);
    };
    params.columns = RecordPhonesDialog::nameAndCodeColumns();
    return params;
}

}  // namespace

DevicesRestartClockDetailDialog::DevicesRestartClockDetailDialog(QString id, QWidget* parent)
    : RecordPhonesDialog(paramsOf(id), parent) {}

QCoro::Task<> DevicesRestartClockDetailDialog::show(QString id) {
    LumoDialog::Builder builder = [id] {
        // Cast so the lambda returns the QWidget* the builder expects.
        return static_cast<QWidget*>(new DevicesRestartClockDetailDialog(id));
    };
    auto shown = LumoDialog::show(std::move(builder), tag, true);
    co_await std::move(shown);
}
