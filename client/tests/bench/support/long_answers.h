#pragma once

// What the long-answer benchmarks share: the resident memory, and answers of many rows as the service
// stand-in sends them.
#include "support/test_client_device_state.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include <string>

namespace bench_support {

inline constexpr int kRows = 100000;

// Reads the VmRSS line, which is given in kB, and divides by 1024, so 204800 kB gives 200; returns
// -1 when the file cannot be opened or has no such line.
inline long residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

// The shown phone page's "刷新" button and the lists it shows, as the benchmarks drive and watch them.
struct ShownPhoneLists {
    // If several visible buttons carry the name, the last one found wins; refresh stays null when
    // none is visible.
    explicit ShownPhoneLists(QWidget& screen) {
        for (QPushButton* button : screen.findChildren<QPushButton*>(QStringLiteral("refreshButton")))
            if (button->isVisible()) refresh = button;
        for (QAbstractItemView* view : screen.findChildren<QAbstractItemView*>())
            if (view->isVisible()) lists << view;
    }
    // Views are held through QPointer, so a view deleted since construction, or one without a
    // model, adds nothing; no lists gives 0.
    int longest() const {
        int most = 0;
        for (const auto& view : lists)
            if (view && view->model()) most = std::max(most, view->model()->rowCount());
        return most;
    }
    QPushButton* refresh = nullptr;
    QList<QPointer<QAbstractItemView>> lists;
};

// total is the number of rows, so 100000 rows give a total of 100000.
inline std::string envelopeOf(const Json& rows) {
    return Json{{"code", 200}, {"msg", "ok"}, {"data", rows}, {"total", rows.size()}}.dump();
}

// Times are set relative to now: created and updated a day back, ending in 3 days and with
// authorisation ending in 30 days. Ids and product ids count up from their bases, so no two rows
// share one.
inline std::string grants() {
    const QDateTime now = QDateTime::currentDateTime();
    const auto at = [](const QDateTime& t) {
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    };
    Json rows = Json::array();
    for (int i = 0; i < kRows; ++i) {
        rows.push_back(Json{{"createTime", at(now.addDays(-1))},
                            {"updateTime", at(now.addDays(-1))},
                            {"id", std::to_string(6000000 + i)},
                            {"authId", "10001"},
                            {"authMobile", "13800138000"},
                            {"authedId", "10002"},
                            {"authedMobile", "13900139000"},
                            {"endTime", at(now.addDays(3))},
                            {"repayTime", nullptr},
                            {"authEndTime", at(now.addDays(30))},
                            {"hour", 24},
                            {"productId", std::to_string(100001 + i)},
                            {"status", 1},
                            {"productName", "云手机-" + std::to_string(i)},
                            {"productType", "ARM-8核"}});
    }
    return envelopeOf(rows);
}

inline std::string phones(test_client::DeviceState& bench) {
    Json model;
    bench.server.state().withArea("devices", [&](Json& area) { model = area.front(); });
    Json rows = Json::array();
    for (int i = 0; i < kRows; ++i) {
        // Each row is a full copy of the template with only the identifying fields, sort and a
        // far-off end time replaced.
        Json phone = model;
        const std::string n = std::to_string(5000000 + i);
        phone["id"] = n;
        phone["code"] = "MANY" + n;
        phone["cloudId"] = "many-" + n;
        phone["name"] = "phone-" + n;
        phone["sort"] = i;
        phone["endTime"] = "2099-01-31 00:00:00";
        rows.push_back(std::move(phone));
    }
    return envelopeOf(rows);
}

}  // namespace bench_support
