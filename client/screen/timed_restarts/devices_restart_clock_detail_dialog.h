#pragma once

#include "screen/commons/record_phones_dialog.h"

// "重启云手机列表": the phones of one timed-restart schedule, a page at a time from the service.
class DevicesRestartClockDetailDialog : public RecordPhonesDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("devicesRestartClockDetailDialog");

    explicit DevicesRestartClockDetailDialog(QString id, QWidget* parent = nullptr);
    // Opens it over the schedule list; a click outside closes it. Completes when it closes.
    static QCoro::Task<> show(QString id);
};
