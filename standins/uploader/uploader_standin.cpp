/*
 * Fakes the native uploader with a single worker thread. invoke records every call, answers on the
 * object's thread through queued invocations, and queues accepted uploads under mutex_. run takes
 * the jobs one at a time, and carryOut streams each file in kBlockSize blocks through an HTTP
 * POST, posting progress and then one result event back to the object's thread. mutex_ and wake_
 * guard the queue, the hold flag, the store address, the block pause and quitting_. The destructor
 * must set quitting_ before joining, or every wait on the worker would block forever.
 */
#include "uploader_standin.h"

#include <httplib.h>

#include <QFile>
#include <QMetaObject>
#include <QUrl>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Progress reports are at least this far apart, except the report where transferred equals total,
// which always goes out.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

const QString kUploadMethod = QStringLiteral("TLR_Oss_Upload_File");

// A missing key or a non-string value gives an empty text, so an integer taskId becomes "".
QString textOf(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// What the service answered, without echoing anything of the request.
QString refusalOf(const httplib::Result& result) {
    // Takes the text from `"msg":"` up to the next quote, so a body of {"msg":"denied"} yields
    // denied; without that marker it gives, for example, "HTTP 403". An escaped quote in the
    // message cuts it short. The caller checks that the result exists first.
    const std::string& body = result->body;
    const std::string marker = "\"msg\":\"";
    const auto start = body.find(marker);
    if (start != std::string::npos) {
        const auto end = body.find('"', start + marker.size());
        if (end != std::string::npos)
            return QString::fromStdString(body.substr(start + marker.size(), end - start - marker.size()));
    }
    return QStringLiteral("HTTP %1").arg(result->status);
}

}  // namespace

UploaderStandin::UploaderStandin(QString storeAddress, QObject* parent)
    : QObject(parent), storeAddress_(std::move(storeAddress)) {
    worker_ = std::thread([this] { run(); });
}

UploaderStandin::~UploaderStandin() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the queue wait, the hold wait and the block pause all wake and
        // return; queued jobs are dropped and get no result event.
        quitting_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // Joined before any member is destroyed, since the worker uses all of them.
    worker_.join();
}

void UploaderStandin::setStoreAddress(const QString& address) {
    std::lock_guard lock(mutex_);
    storeAddress_ = address;
}

void UploaderStandin::failNextUpload(const QString& message) {
    // Taken by the next upload that invoke queues; a refused call leaves it in place.
    nextFailure_ = message;
}

void UploaderStandin::holdUploads() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void UploaderStandin::releaseUploads() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    // Wakes a carryOut that is waiting on held_.
    wake_.notify_all();
}

void UploaderStandin::setBlockPause(std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex_);
    blockPause_ = pause;
}

void UploaderStandin::abortNextUploadAfter(std::uint64_t bytes) {
    nextAbort_ = bytes;
}

void UploaderStandin::refuseNextCall(const QString& code) {
    nextRefusal_ = code;
}

// Queued, so the event arrives from the event loop; unlike post, it does not emit eventSent.
void UploaderStandin::sendEvent(const QString& method, const QVariant& arguments) {
    QMetaObject::invokeMethod(
        this, [this, method, arguments] { callClient(method, arguments, [](ChannelReply) {}); },
        Qt::QueuedConnection);
}

void UploaderStandin::invoke(const QString& method, const QVariant& arguments, ReplyCallback reply) {
    const QVariantMap call = arguments.toMap();
    // Every call is recorded, including unknown and refused ones.
    calls_.append({method, call});
    if (method != kUploadMethod) {
        QMetaObject::invokeMethod(
            this, [reply] { reply(ChannelReply::notImplemented()); }, Qt::QueuedConnection);
        return;
    }
    if (nextRefusal_) {
        // A refusal comes before the failure and abort hooks and leaves them for the next upload.
        const QString code = *std::exchange(nextRefusal_, std::nullopt);
        QMetaObject::invokeMethod(
            this, [reply, code] { reply(ChannelReply::error(code)); }, Qt::QueuedConnection);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The pending failure and abort are moved into this job, so they apply to this upload
        // only.
        jobs_.push_back(
            {call, std::exchange(nextFailure_, std::nullopt), std::exchange(nextAbort_, std::nullopt)});
    }
    wake_.notify_all();
    QMetaObject::invokeMethod(
        this, [reply] { reply(ChannelReply::success(0)); }, Qt::QueuedConnection);
}

void UploaderStandin::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quitting_ || !jobs_.empty(); });
            if (quitting_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so invoke and the setters stay responsive during a transfer.
        carryOut(job);
    }
}

void UploaderStandin::post(const QString& method, const QVariantMap& arguments) {
    QMetaObject::invokeMethod(
        this,
        [this, method, arguments] {
            callClient(method, arguments, [](ChannelReply) {});
            Q_EMIT eventSent(method, arguments);
        },
        Qt::QueuedConnection);
}

void UploaderStandin::carryOut(const Job& job) {
    const QVariantMap& call = job.call;
    const QString taskId = textOf(call, "taskId");
    const QString key = textOf(call, "fileName");
    const QString path = textOf(call, "filePath");
    // Status codes: 0 done, 1 injected failure, 2 missing file, 3 broken connection, 4 non-200
    // answer. The auto-upload fields are echoed back unchanged.
    QVariantMap result{{QStringLiteral("taskId"), taskId},
                       {QStringLiteral("status"), 0},
                       {QStringLiteral("fileName"), key},
                       {QStringLiteral("filePath"), path},
                       {QStringLiteral("message"), QString()},
                       {QStringLiteral("autoUploadStatus"), call.value(QStringLiteral("autoUpload"))},
                       {QStringLiteral("autoUploadCloudId"), call.value(QStringLiteral("cloudId"))},
                       {QStringLiteral("autoUploadFileMd5"), call.value(QStringLiteral("fileMd5"))}};
    const auto finish = [&](int status, const QString& message) {
        result[QStringLiteral("status")] = status;
        result[QStringLiteral("message")] = message;
        post(QStringLiteral("TLR_Upload_Result"), result);
    };
    // An injected failure ends before uploadStarted and ignores any hold.
    if (job.failure) return finish(1, *job.failure);

    QMetaObject::invokeMethod(
        this, [this, key] { Q_EMIT uploadStarted(key); }, Qt::QueuedConnection);
    QString address;
    {
        std::unique_lock lock(mutex_);
        // A hold begins after uploadStarted, so tests can see the start while the upload is held.
        // The address is read after release, so a change made during the hold still applies.
        wake_.wait(lock, [this] { return quitting_ || !held_; });
        if (quitting_) return;
        address = storeAddress_;
    }

    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return finish(2, QStringLiteral("本地文件不存在"));
    const std::uint64_t total = std::uint64_t(file.size());
    const QUrl store(address);
    // Only host and port are used, and the port is 80 when the address has none; the scheme is
    // ignored.
    httplib::Client client(store.host().toStdString(), store.port(80));
    client.set_connection_timeout(5);
    client.set_write_timeout(30);
    client.set_read_timeout(60);
    const httplib::Headers headers{{"x-oss-policy", textOf(call, "policy").toStdString()},
                                   {"x-oss-signature", textOf(call, "signature").toStdString()},
                                   {"x-oss-access-key-id", textOf(call, "accessKeyId").toStdString()}};

    std::vector<char> block(kBlockSize);
    // Starting at the clock's epoch lets the first report(0) pass the throttle. For an empty file,
    // report(0) is also the final report.
    Clock::time_point lastReport{};
    const auto report = [&](std::uint64_t transferred) {
        const auto now = Clock::now();
        if (transferred != total && now - lastReport < kProgressInterval) return;
        lastReport = now;
        post(QStringLiteral("TLR_Upload_Progress"),
             {{QStringLiteral("taskId"), taskId},
              {QStringLiteral("fileName"), key},
              {QStringLiteral("totalSize"), qint64(total)},
              {QStringLiteral("transferredSize"), qint64(transferred)}});
    };
    const auto provide = [&](size_t offset, size_t length, httplib::DataSink& sink) {
        {
            std::unique_lock lock(mutex_);
            // The first block (offset 0) is sent without a pause.
            if (blockPause_.count() > 0 && offset > 0)
                wake_.wait_for(lock, blockPause_, [this] { return quitting_; });
            if (quitting_) return false;
        }
        // Returning false aborts the request, which ends in status 3. With an abort at 100000
        // bytes and full 65536-byte blocks, the blocks at offsets 0 and 65536 are sent, and the
        // call at 131072 stops.
        if (job.abortAfter && offset >= *job.abortAfter) return false;
        if (!file.seek(qint64(offset))) return false;
        const qint64 read = file.read(block.data(), qint64(std::min(length, block.size())));
        if (read <= 0 || !sink.write(block.data(), size_t(read))) return false;
        report(offset + std::uint64_t(read));
        return true;
    };
    report(0);
    const httplib::Result answer = client.Post(("/oss/" + key).toStdString(), headers, size_t(total), provide,
                                               "application/octet-stream");
    {
        std::lock_guard lock(mutex_);
        // Once quitting, no result is posted.
        if (quitting_) return;
    }
    if (!answer) return finish(3, QStringLiteral("网络连接中断"));
    if (answer->status != 200) return finish(4, refusalOf(answer));
    finish(0, QString());
}
