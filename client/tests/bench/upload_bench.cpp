// A 1 GB file onto the cloud disk end to end (MD5, archive, both parts through the uploader stand-in, the
// save) against the service stand-in running as its own process. Prints the client's resident memory
// growth beside that of reading the same file once in the uploader's block size, the longest stall of the
// event loop and how the progress dialog filled.
//   upload_bench [--megabytes N] [--folder DIR]
#include "commons/global.h"
#include "commons/native/baidu_oss_sdk_manager.h"
#include "commons/network/request/http.h"
#include "commons/network/request/utils/cloud_module.h"
#include "commons/network/request/utils/user_module.h"
#include "commons/network/service_addresses.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/utils/file_utils.h"
#include "commons/widgets/lumo_dialog.h"
#include "provider/transfer_data_notifier.h"
#include "provider/upload_holders.h"
#include "screen/cloud/file_upload_process_dialog.h"
#include "support/test_support.h"

#include <uploader_standin.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// The second field of statm counts resident pages, so 1000 pages of 4096 bytes give 4096000 bytes.
qint64 residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Samples the resident size and the event loop's gaps while something runs.
struct Sampler {
    // start is read when the Sampler is constructed, so growth counts from that moment; peak
    // starts there and only rises.
    qint64 start = residentBytes();
    qint64 peak = start;
    qint64 longestGapMs = 0;
    QElapsedTimer sinceTick;
    QTimer timer;
    std::function<void()> onTick;

    // Each 20 ms tick records the time since the previous tick, so an idle loop shows about 20 ms
    // and a loop blocked for 500 ms shows about 500 ms. Each tick also samples the resident size
    // and then runs onTick.
    Sampler() {
        sinceTick.start();
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longestGapMs = std::max(longestGapMs, sinceTick.restart());
            peak = std::max(peak, residentBytes());
            if (onTick) onTick();
        });
        timer.start();
    }
    // Peak minus start, in MiB: 67108864 bytes of growth give 64.0.
    double growthMb() const { return double(peak - start) / (1024 * 1024); }
};

// Handles events in slices of at most 50 ms until done holds or the time runs out. A timeout is
// silent, so callers check their own state afterwards.
void waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qint64 megabytes = 1024;
    QString folderPath;
    // Reads arguments as flag and value pairs. An unknown flag skips its value, and a flag with
    // nothing after it is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--megabytes") == 0) megabytes = QByteArray(argv[i + 1]).toLongLong();
        if (qstrcmp(argv[i], "--folder") == 0) folderPath = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir scratch(folderPath.isEmpty() ? QDir::tempPath() + QStringLiteral("/upload-bench-XXXXXX")
                                               : folderPath + QStringLiteral("/upload-bench-XXXXXX"));
    test_support::ScopedExecutableDirectory executable;

    // The service stand-in as its own process, so that only the client's memory is measured.
    const int port = freePort();
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tlr_service_standin"),
                  {QStringLiteral("--port"), QString::number(port)});
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    waitUntil(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            return probe.waitForConnected(100);
        },
        10000);

    ServiceAddresses addresses = ServiceAddresses::current();
    addresses.apiHost = base;
    addresses.fileHost = base + QStringLiteral("/web/files/");
    ScopedServiceAddresses scoped(addresses);
    StateContainer container;
    Global::Testing::setDeviceId(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    Global::Testing::setChannel(QStringLiteral("pc"));
    Global::Testing::setPlatform(QStringLiteral("windows"));
    Global::Testing::setRef(&container);
    const Registration holders = upload_holders::install(container);
    Http::_instance().setClientIdentity(Global::clientIdentity());
    std::optional<QString> token;
    // The source reads token by reference, so it supplies an empty string until the sign-in below
    // sets it.
    Registration tokenSource =
        Http::_instance().sessionToken().plug([&] { return token.value_or(QString()); });
    const BaseResponse login = test_support::runTask(
        user_module::login({std::nullopt, QStringLiteral("13800138000"), QStringLiteral("Tellura2024")}));
    if (!login.isSuccess()) {
        std::fprintf(stderr, "sign-in at the service stand-in failed\n");
        return 1;
    }
    token = QString::fromStdString(login.data->at("token").get<std::string>());

    UploaderStandin uploader(base);
    native_endpoints::install(BaiduOssSdkManager::channelName, &uploader);
    BaiduOssSdkManager& manager = BaiduOssSdkManager::instance();
    ScopedTimings<LumoDialogTimings> timings(
        LumoDialogTimings{.toastMs = 50, .noticeMs = 50, .dialogOpenMs = 0, .fadeMs = 0});
    test_support::DialogHost window = test_support::dialogHost({1000, 720});

    // The file: written in blocks, never held whole.
    const QString path = scratch.filePath(QStringLiteral("big.bin"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // One 1 MiB block is reused and filled with its index modulo 256, so block 0 is all 0x00
        // and block 257 is all 0x01.
        QByteArray block(1 << 20, '\0');
        for (qint64 i = 0; i < megabytes; ++i) {
            std::memset(block.data(), int(i & 0xFF), size_t(block.size()));
            file.write(block);
        }
    }

    // The baseline: the same file read once in the uploader's block size.
    double baselineMb = 0;
    qint64 baselineGap = 0;
    {
        Sampler sampler;
        // The file is read on a pool thread while the main loop keeps sampling, so the baseline
        // holds the memory of block reads and the loop gaps without any client work.
        QFuture<qint64> reading = QtConcurrent::run([path] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QByteArray block(qsizetype(UploaderStandin::kBlockSize), '\0');
            qint64 total = 0;
            for (qint64 n; (n = file.read(block.data(), block.size())) > 0;) total += n;
            return total;
        });
        waitUntil([&] { return reading.isFinished(); }, 600000);
        baselineMb = sampler.growthMb();
        baselineGap = sampler.longestGapMs;
    }

    // The upload, with the progress dialog open the whole time.
    QElapsedTimer clock;
    clock.start();
    Sampler sampler;
    FileUploadProcessDialog::open();
    QList<double> fills;
    // Records the first item's fraction from each progress dialog only when it differs from the
    // last recorded value, so fills holds each step the dialog showed.
    sampler.onTick = [&] {
        const auto dialogs = window->findChildren<FileUploadProcessDialog*>();
        for (FileUploadProcessDialog* dialog : dialogs) {
            const auto items = dialog->items();
            if (!items.isEmpty() && (fills.isEmpty() || fills.back() != items.front()->fraction()))
                fills << items.front()->fraction();
        }
    };
    // The MD5 is computed first and its time kept apart; the upload size is megabytes shifted left
    // by 20, so 1024 MB gives 1073741824 bytes.
    const QString md5 = test_support::runTask(file_utils::computeMd5(path), std::chrono::minutes(10));
    const qint64 md5Ms = clock.elapsed();
    const auto outcome = test_support::runTask(
        manager.startUpload({path, QStringLiteral("big.bin"), QStringLiteral(".bin"), megabytes << 20, md5}),
        std::chrono::minutes(10));
    bool saved = false;
    // Waits for the upload list to empty, then looks in the service's file list for a file with
    // the same MD5; once found, saved stays true. The wait lasts at most 30 minutes.
    waitUntil(
        [&] {
            if (!container.get<TransferDataNotifier>().state().uploadFileList.isEmpty()) return false;
            const auto list = test_support::runTask(cloud_module::cloudUserFile());
            for (const UserFileData& file : list.data->data.value_or(QList<UserFileData>()))
                saved = saved || file.fileMd5 == md5;
            return saved;
        },
        30 * 60 * 1000);
    const qint64 totalMs = clock.elapsed();

    double largestStep = 0;
    // Finds the largest jump between consecutive fractions: fills of 0.1, 0.25 and 0.3 give 0.15,
    // printed as 15.0 %.
    for (int i = 1; i < fills.size(); ++i) largestStep = std::max(largestStep, fills[i] - fills[i - 1]);
    std::printf("file                      %lld MB\n", megabytes);
    // Prints FAILED unless the manager reported uploading and the file was found saved.
    std::printf("outcome                   %s\n",
                outcome.kind == BaiduOssSdkManager::StartOutcome::Kind::uploading && saved
                    ? "uploaded and saved"
                    : "FAILED");
    std::printf("baseline RSS growth       %.1f MB (longest event-loop gap %lld ms)\n", baselineMb,
                baselineGap);
    std::printf("upload RSS growth         %.1f MB (longest event-loop gap %lld ms)\n", sampler.growthMb(),
                sampler.longestGapMs);
    std::printf("time                      MD5 %lld ms, whole upload %lld ms\n", md5Ms, totalMs);
    std::printf("dialog fill               %lld distinct values, largest step %.1f %%\n",
                qlonglong(fills.size()), largestStep * 100);

    tokenSource.reset();
    Global::Testing::setRef(nullptr);
    service.terminate();
    service.waitForFinished(5000);
    // Exits with 0 only if the file was saved and resident growth during the upload stayed under
    // 64 MB.
    return saved && sampler.growthMb() < 64 ? 0 : 1;
}
