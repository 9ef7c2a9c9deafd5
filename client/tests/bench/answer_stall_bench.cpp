// A list of 100,000 rows arriving on three screens: the proxy-line manager "IP列表", the current grants of
// "授权管理" and the device page's phone list (refreshed twice), each against the service stand-in that
// answers the whole list at once. For each screen: the longest time the window took to answer from the
// request to the rows on screen (a call asked of its event loop every 20 ms from another thread, so paints
// count too), the same from closing the screen until a second later, and the resident memory before the
// screen opened (with what the run freed so far handed back), with the rows shown, a second after the screen
// closed, and after handing back whatever was freed by then (what the allocator still kept).
//
// Beside each, the plain baseline: the same answer parsed and read into the screen's records on the
// window's thread in one go, as one turn of the loop would hold the window.
//
// Prints figures, asserts nothing. `answer_stall_bench proxy|grants|phones` runs one screen; with
// TLR_BENCH_LONG_TURNS set, every event that held the window over 100 ms is named.
#include "bench/support/long_answers.h"
#include "bench/support/stall_meter.h"
#include "commons/async/hi_defend.h"
#include "commons/memory_release.h"
#include "commons/network/model/base_response.h"
#include "commons/network/model/device_auth_record_response.h"
#include "database/device_queries.h"
#include "provider/device_agent_info_notifier.h"
#include "provider/device_cache.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/device_screen.h"
#include "screen/device/left/tree_header.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/grants/device_auth.h"
#include "screen/grants/devices_auth_records_data_source.h"
#include "screen/proxy_lines/bind_devices_info_dialog.h"
#include "support/test_client_device_state.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using bench_support::envelopeOf;
using bench_support::grants;
using bench_support::kRows;
using bench_support::phones;
using bench_support::residentMb;
using bench_support::runUntil;
using bench_support::settle;
using bench_support::ShownPhoneLists;
using bench_support::StallMeter;
using standin::ScriptedAnswer;
using standin::Times;

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Reports every event the window's thread took longer than 100 ms over, while `on`: when, and what
// received it. Other threads' events pass here too and are not the window's.
class TurnWatch : public QApplication {
  public:
    TurnWatch(int& argc, char** argv) : QApplication(argc, argv) { since_.start(); }
    bool on = false;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!on || depth_ > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        // Named before: a deferred deletion frees the receiver.
        const char* name = receiver->metaObject()->className();
        const int type = int(event->type());
        const bool result = QApplication::notify(receiver, event);
        --depth_;
        if (const qint64 ms = timer.elapsed(); ms > 100)
            std::printf("  long turn %lld ms (%.0f ms on the processor) at %.1f s: %s (event %d)\n", ms,
                        threadCpuMs() - cpu, since_.elapsed() / 1e3, name, type);
        return result;
    }

  private:
    int depth_ = 0;
    QElapsedTimer since_;
};

std::string proxyLines() {
    Json rows = Json::array();
    for (int i = 0; i < kRows; ++i) {
        const std::string id = std::to_string(700000 + i);
        rows.push_back(
            Json{{"id", id},
                 {"protocol", "socks5"},
                 {"proxyAddress", "10.9." + std::to_string(i / 250) + "." + std::to_string(i % 250)},
                 {"proxyPort", 1080 + i % 1000},
                 {"region", "华东"},
                 {"countryName", "中国"},
                 {"proxyStatus", i % 3},
                 {"cloudNum", i % 7},
                 {"lists", Json::array()},
                 {"expiresAt", "2030-01-01 00:00:00"},
                 {"remark", "线路-" + id}});
    }
    return envelopeOf(rows);
}

struct PhoneList {
    std::optional<QList<ListedPhone>> data;
    static PhoneList fromJson(const Json& json) { return record_io::read<PhoneList>(json); }
    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.list("data", r.data);
    }
};

// The answer parsed and read on the window's thread, timed as the one turn it takes.
double plainMs(const std::string& body, const std::function<void(Json)>& read) {
    QElapsedTimer timer;
    timer.start();
    read(Json::parse(body));
    return timer.nsecsElapsed() / 1e6;
}

struct Figures {
    const char* screen;
    double plainMs;
    double stallMs;
    double closingStallMs;
    long beforeMb;
    long shownMb;
    long closedMb;
    long trimmedMb;
};

void print(const Figures& f) {
    std::printf(
        "%-16s plain parse+read on the UI thread %7.0f ms | longest stall %7.0f ms, closing %7.0f ms | RSS "
        "before %5ld MB, shown %5ld MB, closed %5ld MB (trimmed %5ld MB)\n",
        f.screen, f.plainMs, f.stallMs, f.closingStallMs, f.beforeMb, f.shownMb, f.closedMb, f.trimmedMb);
    std::fflush(stdout);
}

// The memory in use before a screen opens, with whatever the run freed so far handed back.
long settledMb() {
    settle(300);
    releaseFreedMemory();
    return residentMb();
}

long closedAndTrimmed() {
    releaseFreedMemory();
    return residentMb();
}

// Opens a dialog with `open`, times it until its table shows every row, then closes it with its cross.
template <class Dialog>
void runDialog(test_client::DeviceState& bench, Figures& f, const std::function<void()>& open) {
    StallMeter meter;
    meter.start();
    open();
    Dialog* dialog = nullptr;
    runUntil([&] {
        dialog = test_support::visible<Dialog>(*bench.window).value(0);
        const RecordTableView* table = dialog ? dialog->template findChild<RecordTableView*>() : nullptr;
        return table && table->isVisible() &&
               table->controller()->phase() == RecordTableController::Phase::ready &&
               table->table()->model()->rowCount() == kRows;
    });
    settle(200);
    f.stallMs = meter.stopMs();
    f.shownMb = residentMb();

    meter.start();
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    runUntil([&] { return test_support::visible<Dialog>(*bench.window).isEmpty(); });
    settle(1000);
    f.closingStallMs = meter.stopMs();
    f.closedMb = residentMb();
    f.trimmedMb = closedAndTrimmed();
}

Figures proxyLineScreen() {
    test_client::DeviceState bench;
    bench.setUp();
    bench.window->resize(1400, 860);
    auto menus = device_operations::plugDeviceMenus(*bench.container);
    const std::string body = proxyLines();
    const double plain = plainMs(body, [](Json answer) {
        const BaseResponse envelope = BaseResponse::fromJson(std::move(answer));
        QList<Json> rows;
        for (const Json& row : *envelope.data) rows << row;
        rows = ProxyLinesSource::_deduplicateRows(rows);
    });
    bench.server.script("/api/proxyServices/ipList", ScriptedAnswer::raw(body, "application/json"),
                        Times::Sticky);
    Figures f{"proxy lines", plain, 0, 0, settledMb(), 0, 0, 0};

    runDialog<BindDevicesInfoDialog>(
        bench, f, [&bench] { bench.container->get<DeviceToolbarPlugs>().openAgentList(); });
    menus.clear();
    return f;
}

Figures grantRecordScreen() {
    test_client::DeviceState bench;
    bench.setUp();
    bench.window->resize(1400, 860);
    const std::string body = grants();
    DevicesAuthRecordsDataSource reader(1);
    const double plain = plainMs(body, [&reader](Json answer) {
        const DeviceAuthRecordResponse records = DeviceAuthRecordResponse::fromJson(answer);
        QList<Json> rows;
        for (const AuthRecordData& record : records.data.value_or(QList<AuthRecordData>()))
            rows << reader.rowOf(record.toJson());
    });
    bench.server.script("/api/userProduct/authorizeRecordV2PC", ScriptedAnswer::raw(body, "application/json"),
                        Times::Sticky);
    Figures f{"grant records", plain, 0, 0, settledMb(), 0, 0, 0};

    // "授权管理" on its tab of current grants.
    runDialog<DeviceAuth>(bench, f, [&bench] { HiDefend::spawn(DeviceAuth::show(*bench.container, 1)); });
    return f;
}

Figures phoneListScreen() {
    test_client::DeviceState bench;
    bench.setUp();
    bench.window->resize(1600, 900);
    const std::string body = phones(bench);
    const double plain = plainMs(body, [](Json answer) { PhoneList::fromJson(answer); });
    bench.synchronise();
    auto* screen = new DeviceScreen(*bench.container, bench.window.get());
    screen->setGeometry(bench.window->rect());
    screen->show();
    settle(500);
    bench.server.script("/api/userProduct/rewShiftList", ScriptedAnswer::raw(body, "application/json"),
                        Times::Sticky);
    Figures f{"phone list", plain, 0, 0, settledMb(), 0, 0, 0};

    const ShownPhoneLists page(*screen);
    // Twice: the second refresh also lets go of the first one's phones and compares the lists.
    StallMeter meter;
    meter.start();
    for (int round = 0; round < 2; ++round) {
        bench.shown.clear();
        QTest::mouseClick(page.refresh, Qt::LeftButton);
        runUntil([&] { return !bench.shown.isEmpty() && !bench.loadingShown() && page.longest() >= kRows; });
        // The watched lists read the cache again once the synchronisation has written it; a read queued
        // behind theirs ends after them.
        QFuture<int> behind = DeviceCache::unowned().read<int>([](SqlSession&) { return 0; });
        runUntil([&] { return behind.isFinished(); });
        settle(500);
    }
    f.stallMs = meter.stopMs();
    f.shownMb = residentMb();

    meter.start();
    delete screen;
    settle(1000);
    f.closingStallMs = meter.stopMs();
    f.closedMb = residentMb();
    f.trimmedMb = closedAndTrimmed();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    releaseLargeBlocksToTheSystem();
    TurnWatch app(argc, argv);
    app.on = qEnvironmentVariableIsSet("TLR_BENCH_LONG_TURNS");
    // One screen alone when named: "proxy", "grants" or "phones".
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("%d rows per answer\n", kRows);
    if (only.isEmpty() || only == u"proxy") print(proxyLineScreen());
    if (only.isEmpty() || only == u"grants") print(grantRecordScreen());
    if (only.isEmpty() || only == u"phones") print(phoneListScreen());
    return 0;
}
