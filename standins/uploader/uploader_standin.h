#pragma once

#include "commons/native/channel_endpoint.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

// In-process stand-in of the native uploader behind "com.tlr.obs_manager/methods". Each
// "TLR_Oss_Upload_File" is queued and carried out on a thread of its own: the file is streamed in fixed
// blocks to the object store of the service stand-in, with "TLR_Upload_Progress" after blocks (at most
// about ten a second) and exactly one "TLR_Upload_Result" at the end. It never deletes a file; quitting
// stops its transfers. Tests can fail, hold or break uploads and send any event of their own.
class UploaderStandin : public QObject, public ChannelEndpoint {
    Q_OBJECT
  public:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    struct RecordedCall {
        QString method;
        QVariantMap arguments;
    };

    // `storeAddress`: scheme, host and port of the object store ("http://127.0.0.1:18620").
    explicit UploaderStandin(QString storeAddress, QObject* parent = nullptr);
    ~UploaderStandin() override;

    void invoke(const QString& method, const QVariant& arguments, ReplyCallback reply) override;

    void setStoreAddress(const QString& address);
    const QList<RecordedCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // The next upload ends at once with a failure result carrying `message`.
    void failNextUpload(const QString& message);
    // Uploads wait before their first block until released.
    void holdUploads();
    void releaseUploads();
    // The next upload breaks its connection after `bytes` bytes.
    void abortNextUploadAfter(std::uint64_t bytes);
    // A pause after every block, so that an upload takes visible time.
    void setBlockPause(std::chrono::milliseconds pause);
    // The next upload call is answered with this platform error and not carried out.
    void refuseNextCall(const QString& code);
    // Sends any event, well formed or not, to the client.
    void sendEvent(const QString& method, const QVariant& arguments);

  Q_SIGNALS:
    void eventSent(QString method, QVariantMap arguments);
    void uploadStarted(QString fileName);

  private:
    struct Job {
        QVariantMap call;
        std::optional<QString> failure;
        std::optional<std::uint64_t> abortAfter;
    };

    void run();
    void carryOut(const Job& job);
    // From the worker thread: hands the event to the client on the UI thread.
    void post(const QString& method, const QVariantMap& arguments);

    QList<RecordedCall> calls_;
    std::optional<QString> nextFailure_;
    std::optional<std::uint64_t> nextAbort_;
    std::optional<QString> nextRefusal_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    QString storeAddress_;
    bool held_ = false;
    std::chrono::milliseconds blockPause_{0};
    bool quitting_ = false;
    std::thread worker_;
};
