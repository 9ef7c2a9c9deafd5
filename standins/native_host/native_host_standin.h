#pragma once

#include "commons/native/channel_endpoint.h"

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include <optional>

class ControlFormWindow;

struct NativeHostTimings {
    int answerMs = 0;           // until a command is answered
    int connectMs = 1200;       // from status 1 to 2 (or -4)
    int frameIntervalMs = 250;  // a few frames per second per playing phone
};

// In-process stand-in of the native preview and control host behind "com.tlr.sdk_manager/methods".
// It answers every command, keeps the preview section, reports connections with the host's timing
// (1, then 2 with a texture, or -4 when the line's credentials are unusable), renders generated
// frames for its textures, opens a plain window per control form, and lets tests look at every call,
// inject events and fail calls.
class NativeHostStandin : public QObject, public ChannelEndpoint {
    Q_OBJECT
  public:
    using Timings = NativeHostTimings;

    struct RecordedCall {
        QString method;
        QVariant arguments;
    };

    struct SentEvent {
        QString method;
        QVariant arguments;
        std::optional<ChannelReply> answer;  // set once the client has answered
        quint64 serial = 0;
    };

    // What the host keeps from the commands that only set something.
    struct Settings {
        QString user;
        QString supplierCode;
        bool isLandscape = false;
        int videoQuality = 0;
        QSize formResolution;  // empty: the host's own size
        QStringList orderedIds;
        QStringList groupControlIds;
        bool groupControlSync = false;
        bool syncOperation = false;
        QStringList startupPriority;
        qint64 syncGeneration = -1;
        QStringList screenshotIds;
        bool hasZijieBatchInfo = false;
    };

    explicit NativeHostStandin(Timings timings = {}, QObject* parent = nullptr);
    ~NativeHostStandin() override;

    void invoke(const QString& method, const QVariant& arguments, ReplyCallback reply) override;

    void setTimings(const Timings& timings);
    void setScreenScale(bool result, double dpi);

    // Calls as they arrived, arguments exactly as placed.
    const QList<RecordedCall>& calls() const { return calls_; }
    QList<RecordedCall> callsOf(const QString& method) const;
    void clearCalls() { calls_.clear(); }

    // The next call of `method` is answered with this error, and has no effect.
    void failNextCall(const QString& method, const QString& code = QStringLiteral("host-error"),
                      const QString& message = QStringLiteral("The host could not carry out the command."));
    // The next call of `method` cannot even be placed: invoke throws.
    void refuseNextCall(const QString& method);

    // Sends any event to the client; the client's answer lands in sentEvents().
    void sendEvent(const QString& method, const QVariant& arguments = {});
    const QList<SentEvent>& sentEvents() const { return events_; }
    QList<SentEvent> sentEventsOf(const QString& method) const;
    void clearSentEvents() { events_.clear(); }

    const Settings& settings() const { return settings_; }

    // The preview section.
    QStringList previewIds() const { return previewOrder_; }
    std::optional<int> previewState(const QString& id) const;
    qint64 textureOf(const QString& id) const;  // -1: none
    QImage latestFrame(qint64 textureId) const { return frames_.value(textureId); }

    // The host loses a phone's stream, as a network failure would, and reports `status` (-2 closed, -4
    // failed) with the texture when it keeps it; otherwise the texture is released first.
    void dropPreview(const QString& id, int status, bool keepTexture);

    // Control forms, in opening order.
    QStringList openFormIds() const { return formOrder_; }
    QWidget* formWindow(const QString& id) const;
    // Closes a form as its user would, with the same report to the client.
    bool closeForm(const QString& id);

    static constexpr int maxForms = 10;

  Q_SIGNALS:
    void callReceived(const QString& method);
    void eventAnswered(const QString& method);
    void frameRendered(qint64 textureId);

  private:
    struct PreviewPhone {
        QVariantMap record;
        int state = -1;
        qint64 textureId = -1;
        quint64 attempt = 0;  // a newer connect or stop makes older pending steps void
    };
    struct FrameJob {
        qint64 textureId;
        QString name;
        QString line;
        QString id;
        QSize size;
    };
    struct RenderedFrame {
        QString id;
        qint64 textureId;
        QImage frame;
    };

    ChannelReply carryOut(const QString& method, const QVariant& arguments);
    void addToPreview(const QVariantList& records);
    void removeFromPreview(const QVariantList& ids);
    void clearPreview();
    void connectPhone(const QString& id);
    void stopPhone(const QString& id);
    void reportConnection(const QString& id, int status);
    bool credentialsUsable(const QVariantMap& record) const;
    QStringList previewMatches(const QVariant& ids) const;
    void releaseTexture(qint64 textureId);

    void openForm(const QVariantMap& record);
    void closeForms(const QStringList& ids);
    void tileForms(const QStringList& ids);
    void formClosed(const QString& id);
    QSize formSize() const;

    void renderFrames();
    void updateFrameTimer();

    Timings timings_;
    Settings settings_;
    QVariantMap zijieBatchInfo_;
    QVariantMap screenScale_;
    QList<RecordedCall> calls_;
    QList<SentEvent> events_;
    QHash<QString, ChannelReply> failNext_;
    QSet<QString> refuseNext_;

    QHash<QString, PreviewPhone> preview_;
    QStringList previewOrder_;
    QHash<qint64, QImage> frames_;

    QHash<QString, QPointer<ControlFormWindow>> forms_;
    QStringList formOrder_;

    QTimer frameTimer_;
    QFutureWatcher<QList<RenderedFrame>> renderWatcher_;
};
