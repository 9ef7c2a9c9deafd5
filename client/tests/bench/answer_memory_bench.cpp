// What loading a list of 100,000 rows again and again leaves behind, on two screens against the service
// stand-in that answers the whole list at once: "授权管理" opened on its current grants and closed ten times
// with its cross as soon as its request has gone out, before the rows arrive, and the device page's phone
// list refreshed five times with its "刷新" button. After each close or refresh the window idles for a second
// and what was freed is handed back, as the client does when a screen closes; then the resident memory is
// taken. Printed: the memory before, after each round, and the last round against the first. A screen that
// lets go of what it loaded stays near its first figure. After the grants: the memory once the window has
// idled ten seconds with nothing trimmed by the benchmark.
//
// Prints figures, asserts nothing. `answer_memory_bench grants|phones` runs one screen.
#include "bench/support/long_answers.h"
#include "bench/support/stall_meter.h"
#include "commons/async/hi_defend.h"
#include "commons/memory_release.h"
#include "commons/widgets/record_table.h"
#include "provider/device_cache.h"
#include "screen/device/device_screen.h"
#include "screen/grants/device_auth.h"
#include "support/test_client_device_state.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>

using bench_support::grants;
using bench_support::kRows;
using bench_support::phones;
using bench_support::residentMb;
using bench_support::runUntil;
using bench_support::settle;
using bench_support::ShownPhoneLists;
using standin::ScriptedAnswer;
using standin::Times;

namespace {

constexpr int kRefreshes = 5;
constexpr int kDialogCycles = 10;

// The memory after a second of idling, with what was freed handed back.
long idleMb() {
    settle(1000);
    releaseFreedMemory();
    return residentMb();
}

// `mb`: before, then after each round.
void print(const char* screen, const char* round, const QList<long>& mb) {
    std::printf("%-14s RSS before %5ld MB | after each %s:", screen, mb.first(), round);
    for (qsizetype i = 1; i < mb.size(); ++i) std::printf(" %ld", mb[i]);
    std::printf(" MB | last %ld MB = %.2f x the first\n", mb.last(), double(mb.last()) / double(mb[1]));
    std::fflush(stdout);
}

void phoneListScreen(test_client::DeviceState& bench) {
    bench.setUp();
    bench.window->resize(1600, 900);
    bench.synchronise();
    auto* screen = new DeviceScreen(*bench.container, bench.window.get());
    screen->setGeometry(bench.window->rect());
    screen->show();
    settle(500);
    bench.server.script("/api/userProduct/rewShiftList",
                        ScriptedAnswer::raw(phones(bench), "application/json"), Times::Sticky);
    QList<long> mb{idleMb()};

    const ShownPhoneLists page(*screen);
    for (int round = 0; round < kRefreshes; ++round) {
        bench.shown.clear();
        QTest::mouseClick(page.refresh, Qt::LeftButton);
        runUntil([&] { return !bench.shown.isEmpty() && !bench.loadingShown() && page.longest() >= kRows; });
        // The watched lists read the cache again once the synchronisation has written it; a read queued
        // behind theirs ends after them.
        QFuture<int> behind = DeviceCache::unowned().read<int>([](SqlSession&) { return 0; });
        runUntil([&] { return behind.isFinished(); });
        mb << idleMb();
    }
    print("phone list", "refresh", mb);
    delete screen;
}

void grantRecordScreen(test_client::DeviceState& bench) {
    bench.setUp();
    bench.window->resize(1400, 860);
    const std::string path = "/api/userProduct/authorizeRecordV2PC";
    bench.server.script(path, ScriptedAnswer::raw(grants(), "application/json"), Times::Sticky);
    QList<long> mb{idleMb()};

    for (int round = 0; round < kDialogCycles; ++round) {
        const std::size_t asked = bench.server.recorder().count(path);
        // "授权管理" on its tab of current grants.
        HiDefend::spawn(DeviceAuth::show(*bench.container, 1));
        DeviceAuth* dialog = nullptr;
        runUntil([&] {
            dialog = test_support::visible<DeviceAuth>(*bench.window).value(0);
            return dialog && bench.server.recorder().count(path) > asked;
        });
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        runUntil([&] { return test_support::visible<DeviceAuth>(*bench.window).isEmpty(); });
        mb << idleMb();
    }
    print("grant records", "close", mb);
    // What the client hands back by itself once the answers still on their way after the closes are done:
    // the window idles, and the benchmark trims nothing.
    settle(10000);
    std::printf("%-14s RSS 10 s after the last close, untrimmed by the benchmark: %ld MB\n", "grant records",
                residentMb());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    releaseLargeBlocksToTheSystem();
    QApplication app(argc, argv);
    // One screen alone when named: "grants" or "phones". Both run in one test client: the device cache
    // stays open in the directory of the first.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("%d rows per answer\n", kRows);
    test_client::DeviceState bench;
    if (only.isEmpty() || only == u"grants") grantRecordScreen(bench);
    if (only.isEmpty() || only == u"phones") phoneListScreen(bench);
    return 0;
}
