// A refusal whose message is 50 MB, on the timed-restart list "定时重启列表" against the service stand-in:
// the longest time the window took to answer from opening the list until the failure toast shows, and
// how long that took in all. Beside it, the same with a short message, as the plain case.
//
// Prints figures, asserts nothing. `long_message_bench short|huge` runs one case.
#include "bench/support/stall_meter.h"
#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_dialog.h"
#include "screen/timed_restarts/device_restart_clocking.h"
#include "support/test_client_device_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <string>

using bench_support::runUntil;
using bench_support::settle;
using bench_support::StallMeter;
using standin::ScriptedAnswer;

namespace {

const std::string kListPath = "/api/userProduct/custom/restart/list/v2";

struct Figures {
    double stallMs = 0;
    double toastMs = 0;
    bool shown = false;
};

Figures refusedList(const std::string& message) {
    test_client::DeviceState bench;
    bench.setUp();
    bench.window->resize(1300, 800);
    bench.server.script(kListPath, ScriptedAnswer::envelope(500, message));
    settle(300);

    StallMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    HiDefend::spawn(DeviceRestart::show(*bench.container, 1));
    Figures f;
    f.shown =
        runUntil([&] { return !test_support::visible<LumoToastWidget>(*bench.window).isEmpty(); }, 120000);
    f.toastMs = clock.nsecsElapsed() / 1e6;
    settle(300);
    f.stallMs = meter.stopMs();
    return f;
}

void print(const char* name, const Figures& f) {
    std::printf("%-22s longest stall %8.0f ms | toast shown after %8.0f ms%s\n", name, f.stallMs, f.toastMs,
                f.shown ? "" : " (never shown)");
    std::fflush(stdout);
}

}  // namespace

// One service stand-in per process: without an argument, runs itself once for each message.
int main(int argc, char** argv) {
    if (argc < 2) {
        const QString self = QString::fromLocal8Bit(argv[0]);
        return QProcess::execute(self, {QStringLiteral("short")}) |
               QProcess::execute(self, {QStringLiteral("huge")});
    }
    QApplication app(argc, argv);
    if (qstrcmp(argv[1], "short") == 0) {
        print("short message (plain)", refusedList("服务繁忙"));
        return 0;
    }
    std::string huge;
    huge.reserve((50u << 20) + 64);
    while (huge.size() < (50u << 20)) huge += "服务繁忙，请稍后再试。";
    print("50 MB message", refusedList(huge));
    return 0;
}
