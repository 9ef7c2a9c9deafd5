/*
 * Acts as the native side of a method channel. It records the calls it takes, answers each after a
 * delay, runs preview and control-window commands on in-memory state, and reports changes back to
 * the client as events. Preview phones live in preview_ by id, while previewOrder_ keeps the order
 * they were added in. Each connect, stop or drop bumps a phone's attempt counter, so timers left
 * from earlier attempts do nothing. Phones in state 2 are painted on a worker thread on each frame
 * tick, then stored in frames_, published to the frame sink and shown in any open control form.
 */
#include "native_host_standin.h"

#include "control_form_window.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cmath>

namespace {

const QString kConnectionChanged = QStringLiteral("TLR-Flutter_ConnectionChanged");
const QString kControllerVisible = QStringLiteral("TLR-Flutter_OnControllerVisible");

// Texture ids stay unique in the process, so frames of a host that went away never pass for
// frames of another one.
std::atomic<qint64> nextTextureId{1};

// Strings pass through, and Int or LongLong values become decimal text, e.g. 42 gives "42". Any
// other type, such as a double or a bool, gives an empty string.
QString textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) return value.toString();
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return QString::number(value.toLongLong());
    return {};
}

// True only when the value is a non-empty string or an integer, so a bool or double counts as
// missing.
bool present(const QVariantMap& record, const char* key) {
    return !textOf(record.value(QString::fromLatin1(key))).isEmpty();
}

// A value that is not a list gives an empty list. Items that are not text or integers stay in
// their place as empty strings.
QStringList textsOf(const QVariant& list) {
    QStringList texts;
    for (const QVariant& item : list.toList()) texts.append(textOf(item));
    return texts;
}

// States 1, 2 and 3 count as active. The -1 and -4 that this code sets do not.
bool isActive(int state) {
    return state == 1 || state == 2 || state == 3;
}

QImage paintFrame(const QString& id, const QString& name, const QString& line, QSize size,
                  const QString& time, int tick) {
    QImage image(size, QImage::Format_RGB32);
    // The hue comes from a hash of the id, so each phone keeps its colour from frame to frame.
    const QColor base = QColor::fromHsv(static_cast<int>(qHash(id) % 360), 110, 120);
    image.fill(base);
    QPainter painter(&image);
    // a band that moves from frame to frame, so a still picture is easy to tell from a live one
    painter.fillRect(0, (tick * 9) % size.height(), size.width(), 6, base.lighter(160));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // One twelfth of the width, but at least 10: a 320-wide frame gets 26 px and a 180-wide one
    // gets 15 px.
    font.setPixelSize(std::max(10, size.width() / 12));
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size).adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     name + QLatin1Char('\n') + line + QLatin1Char('\n') + time);
    return image;
}

}  // namespace

// screenScale_ starts as result false and dpi 1.0 until setScreenScale changes it.
NativeHostStandin::NativeHostStandin(Timings timings, QObject* parent)
    : QObject(parent),
      timings_(timings),
      screenScale_{{QStringLiteral("result"), false}, {QStringLiteral("dpi"), 1.0}} {
    frameTimer_.setInterval(timings_.frameIntervalMs);
    connect(&frameTimer_, &QTimer::timeout, this, &NativeHostStandin::renderFrames);
    // Runs on this object's thread once a round of painting ends, so all shared state is touched
    // only here.
    connect(&renderWatcher_, &QFutureWatcher<QList<RenderedFrame>>::finished, this, [this] {
        const QList<RenderedFrame> rendered = renderWatcher_.result();
        FrameSink* sink = native_endpoints::frameSink();
        for (const RenderedFrame& result : rendered) {
            const auto phone = preview_.constFind(result.id);
            // stopped, removed or given another texture while painting
            if (phone == preview_.cend() || phone->textureId != result.textureId || phone->state != 2)
                continue;
            // frames_ keeps only the newest frame of each texture, so a form opened later can show
            // it at once.
            frames_.insert(result.textureId, result.frame);
            if (sink) sink->publishFrame(result.textureId, result.frame);
            if (auto form = forms_.value(result.id)) form->showFrame(result.frame);
            Q_EMIT frameRendered(result.textureId);
        }
    });
}

NativeHostStandin::~NativeHostStandin() {
    // Disconnecting first keeps a round that ends during destruction from touching state that is
    // being torn down.
    renderWatcher_.disconnect();
    renderWatcher_.waitForFinished();
    // Windows go quietly: whoever listened to this host may be gone already.
    for (const auto& form : std::as_const(forms_)) delete form.data();
    FrameSink* sink = native_endpoints::frameSink();
    if (sink) {
        for (const PreviewPhone& phone : std::as_const(preview_)) {
            if (phone.textureId >= 0) sink->releaseTexture(phone.textureId);
        }
    }
}

// The new frame interval applies at once, but timers already pending keep the delays they were
// started with.
void NativeHostStandin::setTimings(const Timings& timings) {
    timings_ = timings;
    frameTimer_.setInterval(timings_.frameIntervalMs);
}

void NativeHostStandin::setScreenScale(bool result, double dpi) {
    screenScale_ = {{QStringLiteral("result"), result}, {QStringLiteral("dpi"), dpi}};
}

// Matching calls come back in the order they were received.
QList<NativeHostStandin::RecordedCall> NativeHostStandin::callsOf(const QString& method) const {
    QList<RecordedCall> matching;
    for (const RecordedCall& call : calls_) {
        if (call.method == method) matching.append(call);
    }
    return matching;
}

QList<NativeHostStandin::SentEvent> NativeHostStandin::sentEventsOf(const QString& method) const {
    QList<SentEvent> matching;
    for (const SentEvent& event : events_) {
        if (event.method == method) matching.append(event);
    }
    return matching;
}

// Each method holds one failure for its next call. A second failure set before that call replaces
// the first.
void NativeHostStandin::failNextCall(const QString& method, const QString& code, const QString& message) {
    failNext_.insert(method, ChannelReply::error(code, message));
}

void NativeHostStandin::refuseNextCall(const QString& method) {
    refuseNext_.insert(method);
}

// A refused call throws before it is recorded, so callsOf never sees it and no answer is sent.
void NativeHostStandin::invoke(const QString& method, const QVariant& arguments, ReplyCallback reply) {
    if (refuseNext_.remove(method)) {
        throw PlatformException(QStringLiteral("channel-error"),
                                QStringLiteral("The host did not take the call."));
    }
    calls_.append({method, arguments});
    Q_EMIT callReceived(method);

    // The answer is queued before anything the command sets off, as the host answers first.
    auto answer = std::make_shared<ChannelReply>();
    // The answer is shared, so the timer delivers whatever carryOut or the failure writes into it
    // after this line. The timer is started before carryOut, so any event that carryOut sends is
    // queued behind it.
    QTimer::singleShot(timings_.answerMs, this, [reply = std::move(reply), answer] {
        if (reply) reply(*answer);
    });
    if (auto failure = failNext_.find(method); failure != failNext_.end()) {
        *answer = *failure;
        failNext_.erase(failure);
        return;
    }
    *answer = carryOut(method, arguments);
}

void NativeHostStandin::sendEvent(const QString& method, const QVariant& arguments) {
    // The serial is static, so it is shared by every host and never repeats in the process.
    static quint64 lastSerial = 0;
    const quint64 serial = ++lastSerial;
    events_.append({method, arguments, std::nullopt, serial});
    QPointer<NativeHostStandin> self(this);
    // Delivered from the event loop, never from inside a command the client is placing.
    QTimer::singleShot(0, this, [this, self, method, arguments, serial] {
        // The timer is bound to this object and so never fires after it is gone. The reply,
        // however, may come later, which is why it checks self.
        callClient(method, arguments, [self, method, serial](ChannelReply reply) {
            if (!self) return;
            // Matching on the serial keeps answers apart when the same method is sent many times.
            for (SentEvent& event : self->events_) {
                if (event.serial == serial) event.answer = reply;
            }
            Q_EMIT self->eventAnswered(method);
        });
    });
}

// Arguments that are not a map give an empty map, so ids is empty and the commands that filter by
// id match nothing. Methods not listed here get notImplemented. Every other method succeeds unless
// its argument type is checked below.
ChannelReply NativeHostStandin::carryOut(const QString& method, const QVariant& arguments) {
    const QVariantMap map = arguments.toMap();
    const QVariant ids = map.value(QStringLiteral("ids"));
    if (method == QLatin1String("TLR-Native_getScreenIsScale")) return ChannelReply::success(screenScale_);
    if (method == QLatin1String("TLR-Native_SwitchUser")) {
        if (arguments.typeId() != QMetaType::QString)
            return ChannelReply::error(QStringLiteral("bad-arguments"));
        settings_.user = arguments.toString();
    } else if (method == QLatin1String("TLR-Native_SetSupplier")) {
        settings_.supplierCode = textOf(map.value(QStringLiteral("supplierCode")));
    } else if (method == QLatin1String("TLR-Native_ClearPreviewSection")) {
        clearPreview();
    } else if (method == QLatin1String("TLR-Native_SetOrderedDevicesInfo")) {
        settings_.orderedIds = textsOf(ids);
    } else if (method == QLatin1String("TLR-Native_AddToPreviewSection")) {
        if (arguments.typeId() != QMetaType::QVariantList)
            return ChannelReply::error(QStringLiteral("bad-arguments"));
        addToPreview(arguments.toList());
    } else if (method == QLatin1String("TLR-Native_RemoveFromPreviewSection")) {
        removeFromPreview(ids.toList());
    } else if (method == QLatin1String("TLR-Native_SetPreviewPlayState")) {
        // A playType of 1 plays the listed phones; any other value stops them.
        const bool play = map.value(QStringLiteral("playType")).toLongLong() == 1;
        for (const QString& id : previewMatches(ids)) {
            // Playing leaves an active phone alone so that it is not reconnected.
            if (play && !isActive(preview_.value(id).state)) connectPhone(id);
            if (!play) stopPhone(id);
        }
    } else if (method == QLatin1String("TLR-Native_SetPreviewStartupPriority")) {
        settings_.startupPriority = textsOf(ids);
    } else if (method == QLatin1String("TLR-Native_SyncPreviewState")) {
        settings_.syncGeneration = map.value(QStringLiteral("generation")).toLongLong();
        // Listed phones that are not active are connected, and unlisted active ones are stopped.
        // Phones already in the wanted condition are not touched.
        const QStringList desired = previewMatches(ids);
        for (const QString& id : std::as_const(previewOrder_)) {
            const bool active = isActive(preview_.value(id).state);
            if (desired.contains(id) && !active) connectPhone(id);
            if (!desired.contains(id) && active) stopPhone(id);
        }
    } else if (method == QLatin1String("TLR-Native_RetryStreamsPreviewSection") ||
               method == QLatin1String("RestartPhone")) {
        // Unlike SetPreviewPlayState, this reconnects even active phones, which starts a new
        // attempt.
        for (const QString& id : previewMatches(ids)) connectPhone(id);
    } else if (method == QLatin1String("TLR-Native_SetGroupCtrlInfo")) {
        settings_.groupControlIds = textsOf(ids);
        settings_.groupControlSync = map.value(QStringLiteral("sync")).toBool();
    } else if (method == QLatin1String("TLR-Native_CloseControllers")) {
        // Forms are matched by device id or cloud id, so both lists are merged.
        closeForms(textsOf(ids) + textsOf(map.value(QStringLiteral("cloudIds"))));
    } else if (method == QLatin1String("TLR-Native_OpenOperationForm")) {
        openForm(map);
    } else if (method == QLatin1String("TLR-Native_setMultiPhoneWindows")) {
        // Given a list, any record not yet open gets a form, and then only the listed forms are
        // tiled in the given order. Otherwise all open forms are tiled in the order they were
        // opened.
        if (arguments.typeId() == QMetaType::QVariantList) {
            QStringList listed;
            for (const QVariant& record : arguments.toList()) {
                const QString id = textOf(record.toMap().value(QStringLiteral("id")));
                if (!forms_.value(id)) openForm(record.toMap());
                listed.append(id);
            }
            tileForms(listed);
        } else {
            tileForms(formOrder_);
        }
    } else if (method == QLatin1String("TLR-Native_closeMultiPhoneWindows")) {
        closeForms(formOrder_);
    } else if (method == QLatin1String("TLR-Native_SetSyncOperation")) {
        settings_.syncOperation = map.value(QStringLiteral("isGroup")).toBool();
    } else if (method == QLatin1String("TLR-Native_SetFormResolutionRatio")) {
        const int cx = map.value(QStringLiteral("cx")).toInt();
        const int cy = map.value(QStringLiteral("cy")).toInt();
        // Any dimension of zero or less clears the size, and formSize falls back to its default.
        settings_.formResolution = cx > 0 && cy > 0 ? QSize(cx, cy) : QSize();
        for (const auto& form : std::as_const(forms_)) {
            if (form) form->resize(formSize());
        }
    } else if (method == QLatin1String("TLR-Native_SetPreviewVideoQuality")) {
        settings_.videoQuality = map.value(QStringLiteral("quality")).toInt();
    } else if (method == QLatin1String("TLR-Native_SetLandscapeScreen")) {
        settings_.isLandscape = map.value(QStringLiteral("isLandscape")).toBool();
        for (const auto& form : std::as_const(forms_)) {
            if (form) form->resize(formSize());
        }
    } else if (method == QLatin1String("TLR-Native_UpdateZijieBatchInfo")) {
        zijieBatchInfo_ = map;
        // The flag is set only when the map has a non-empty token. credentialsUsable checks it for
        // one supplier code.
        settings_.hasZijieBatchInfo = present(map, "token");
    } else if (method == QLatin1String("TLR-Native_batchScreenSave")) {
        settings_.screenshotIds = textsOf(ids);
    } else {
        return ChannelReply::notImplemented();
    }
    return ChannelReply::success();
}

// ---- preview section ----

std::optional<int> NativeHostStandin::previewState(const QString& id) const {
    // Unknown ids give nullopt, which sets them apart from every real state.
    const auto it = preview_.constFind(id);
    if (it == preview_.constEnd()) return std::nullopt;
    return it->state;
}

qint64 NativeHostStandin::textureOf(const QString& id) const {
    // An unknown id gives the textureId of a default-built PreviewPhone.
    return preview_.value(id).textureId;
}

// Some lines name their phones by cloud id, so a phone answers to either.
QStringList NativeHostStandin::previewMatches(const QVariant& ids) const {
    // A phone matches by its id or by its record's padCode. Results follow previewOrder_, and each
    // phone appears once even when both keys are listed.
    const QStringList wanted = textsOf(ids);
    QStringList matches;
    for (const QString& id : previewOrder_) {
        const PreviewPhone& phone = preview_[id];
        if (wanted.contains(id) || wanted.contains(textOf(phone.record.value(QStringLiteral("padCode"))))) {
            matches.append(id);
        }
    }
    return matches;
}

// Adding an id that is already present replaces its record but keeps its place and texture. It
// also bumps the attempt, so a connect pending from before is dropped.
void NativeHostStandin::addToPreview(const QVariantList& records) {
    for (const QVariant& item : records) {
        const QVariantMap record = item.toMap();
        const QString id = textOf(record.value(QStringLiteral("id")));
        if (id.isEmpty()) continue;
        if (!preview_.contains(id)) previewOrder_.append(id);
        PreviewPhone& phone = preview_[id];
        phone.record = record;
        ++phone.attempt;
        // Lines added as starting connect at once; paused ones wait to be played.
        if (record.value(QStringLiteral("state")).toLongLong() == 1) {
            connectPhone(id);
        } else {
            // A paused line stays at -1 and sends no event until it is played.
            phone.state = -1;
        }
    }
    updateFrameTimer();
}

void NativeHostStandin::removeFromPreview(const QVariantList& ids) {
    for (const QString& id : previewMatches(ids)) {
        // A pending connect timer finds the id gone and returns.
        releaseTexture(preview_.value(id).textureId);
        preview_.remove(id);
        previewOrder_.removeAll(id);
    }
    updateFrameTimer();
}

void NativeHostStandin::clearPreview() {
    for (const PreviewPhone& phone : std::as_const(preview_)) releaseTexture(phone.textureId);
    preview_.clear();
    previewOrder_.clear();
    updateFrameTimer();
}

void NativeHostStandin::releaseTexture(qint64 textureId) {
    // A negative id means the phone has no texture, so there is nothing to release.
    if (textureId < 0) return;
    frames_.remove(textureId);
    if (FrameSink* sink = native_endpoints::frameSink()) sink->releaseTexture(textureId);
}

void NativeHostStandin::connectPhone(const QString& id) {
    PreviewPhone& phone = preview_[id];
    // The timer checks this attempt. For example, a connect at attempt 3 that is followed by a
    // stop moves the counter to 4, so the timer sees 4 ≠ 3 and leaves the phone stopped.
    const quint64 attempt = ++phone.attempt;
    phone.state = 1;
    reportConnection(id, 1);
    QTimer::singleShot(timings_.connectMs, this, [this, id, attempt] {
        auto it = preview_.find(id);
        if (it == preview_.end() || it->attempt != attempt) return;
        // Unusable credentials end in state -4 with no texture handed out.
        if (!credentialsUsable(it->record)) {
            it->state = -4;
        } else {
            // A texture id is handed out only once per phone, so a reconnect reuses it.
            if (it->textureId < 0) it->textureId = nextTextureId++;
            it->state = 2;
        }
        reportConnection(id, it->state);
        updateFrameTimer();
    });
    // Connecting leaves the phone at state 1, which is not rendered, so this may stop the frame
    // timer.
    updateFrameTimer();
}

void NativeHostStandin::stopPhone(const QString& id) {
    PreviewPhone& phone = preview_[id];
    // The attempt is bumped even when the phone is already stopped, but only a change away from -1
    // sends an event.
    ++phone.attempt;
    if (phone.state == -1) return;
    phone.state = -1;  // the texture stays, so a replay can show it again
    // Its frame does not: a stopped preview costs no picture memory here, whatever the client keeps.
    if (phone.textureId >= 0) {
        frames_.remove(phone.textureId);
        if (FrameSink* sink = native_endpoints::frameSink()) sink->textureStopped(phone.textureId);
    }
    reportConnection(id, -1);
    updateFrameTimer();
}

// Sets any status the caller gives. Without keepTexture, the texture is released and the id reset
// to -1, so the next successful connect hands out a new one.
void NativeHostStandin::dropPreview(const QString& id, int status, bool keepTexture) {
    const auto it = preview_.find(id);
    if (it == preview_.end()) return;
    ++it->attempt;
    it->state = status;
    if (!keepTexture) {
        releaseTexture(it->textureId);
        it->textureId = -1;
    }
    reportConnection(id, status);
    updateFrameTimer();
}

void NativeHostStandin::reportConnection(const QString& id, int status) {
    const PreviewPhone& phone = preview_[id];
    // The textureId is always sent, including -1 when the phone has none.
    QVariantMap event{{QStringLiteral("deviceId"), id},
                      {QStringLiteral("status"), qint64(status)},
                      {QStringLiteral("textureId"), phone.textureId}};
    const QString line = textOf(phone.record.value(QStringLiteral("supplierCode")));
    // The phone's own supplierCode wins, and the last one set by SetSupplier is the fallback. Only
    // one code gets the extra previewInvalidated key.
    if ((line.isEmpty() ? settings_.supplierCode : line) == QLatin1String("zebyun")) {
        event.insert(QStringLiteral("previewInvalidated"), false);
    }
    sendEvent(kConnectionChanged, event);
}

bool NativeHostStandin::credentialsUsable(const QVariantMap& record) const {
    // Each known supplier code requires its own set of non-empty record fields. An empty or
    // unknown code gives false, so the connect ends in state -4.
    QString line = textOf(record.value(QStringLiteral("supplierCode")));
    if (line.isEmpty()) line = settings_.supplierCode;
    if (line == QLatin1String("baiduyun"))
        return present(record, "connectUrl") && present(record, "connectToken");
    if (line == QLatin1String("zebyun")) {
        return present(record, "connectToken") &&
               (present(record, "connectUrl") || present(record, "screenConnectUrl"));
    }
    if (line == QLatin1String("huaweiyun")) {
        return present(record, "ip") && present(record, "port") && present(record, "session_id");
    }
    if (line == QLatin1String("aliyun")) return present(record, "instanceId") && present(record, "ticket");
    if (line == QLatin1String("zijieyun")) return present(record, "padCode") && settings_.hasZijieBatchInfo;
    return false;
}

// ---- frames ----

void NativeHostStandin::updateFrameTimer() {
    // The timer runs only while at least one phone is at state 2.
    const bool anyRendered = std::any_of(preview_.cbegin(), preview_.cend(),
                                         [](const PreviewPhone& phone) { return phone.state == 2; });
    if (anyRendered && !frameTimer_.isActive()) frameTimer_.start();
    if (!anyRendered) frameTimer_.stop();
}

void NativeHostStandin::renderFrames() {
    // A slow round makes ticks skip instead of queuing more rounds.
    if (renderWatcher_.isRunning()) return;  // a slow round skips ticks rather than piling up
    QList<FrameJob> jobs;
    for (auto it = preview_.cbegin(); it != preview_.cend(); ++it) {
        if (it->state != 2 || it->textureId < 0) continue;
        const QVariant landscape = it->record.value(QStringLiteral("isLandscape"));
        // The record's own bool isLandscape wins. A missing value or any other type falls back to
        // the last SetLandscapeScreen.
        const bool wide = landscape.typeId() == QMetaType::Bool ? landscape.toBool() : settings_.isLandscape;
        jobs.append({it->textureId, textOf(it->record.value(QStringLiteral("name"))),
                     textOf(it->record.value(QStringLiteral("supplierCode"))), it.key(),
                     wide ? QSize(320, 180) : QSize(180, 320)});
    }
    if (jobs.isEmpty()) return;
    // The tick is shared by all hosts and counts only rounds that actually paint.
    static int tick = 0;
    const int thisTick = ++tick;
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    // Jobs and the time are copied into the worker, which paints only QImages. Results are applied
    // by the finished handler on this object's thread.
    renderWatcher_.setFuture(QtConcurrent::run([jobs, time, thisTick] {
        QList<RenderedFrame> rendered;
        rendered.reserve(jobs.size());
        for (const FrameJob& job : jobs) {
            rendered.append(
                {job.id, job.textureId, paintFrame(job.id, job.name, job.line, job.size, time, thisTick)});
        }
        return rendered;
    }));
}

// ---- control forms ----

QSize NativeHostStandin::formSize() const {
    // The default is 360x640, and landscape swaps the sides, so 360x640 becomes 640x360.
    const QSize size = settings_.formResolution.isEmpty() ? QSize(360, 640) : settings_.formResolution;
    return settings_.isLandscape ? size.transposed() : size;
}

QWidget* NativeHostStandin::formWindow(const QString& id) const {
    return forms_.value(id).data();
}

bool NativeHostStandin::closeForm(const QString& id) {
    ControlFormWindow* form = forms_.value(id).data();
    // closeEvent always accepts, so a found form closes, reports through formClosed and deletes
    // itself.
    return form && form->close();
}

// An id that already has a form raises that form and reports it shown again. When maxForms forms
// are open, only TLR-Flutter_FormNumOver is sent. A new form starts with the last stored frame of
// the phone's texture, if there is one.
void NativeHostStandin::openForm(const QVariantMap& record) {
    const QString id = textOf(record.value(QStringLiteral("id")));
    if (id.isEmpty()) return;
    if (ControlFormWindow* open = forms_.value(id).data()) {
        open->raise();
        open->activateWindow();
        sendEvent(kControllerVisible,
                  QVariantMap{{QStringLiteral("deviceId"), id}, {QStringLiteral("shown"), true}});
        return;
    }
    if (formOrder_.size() >= maxForms) {
        sendEvent(QStringLiteral("TLR-Flutter_FormNumOver"));
        return;
    }
    QPointer<NativeHostStandin> self(this);
    auto* form =
        new ControlFormWindow(id, textOf(record.value(QStringLiteral("padCode"))),
                              textOf(record.value(QStringLiteral("name"))), [self](const QString& closedId) {
                                  // The guard keeps a form that closes after this host is gone
                                  // from calling into it.
                                  if (self) self->formClosed(closedId);
                              });
    form->resize(formSize());
    const qint64 textureId = preview_.value(id).textureId;
    if (frames_.contains(textureId)) form->showFrame(frames_.value(textureId));
    forms_.insert(id, form);
    formOrder_.append(id);
    form->show();
    sendEvent(kControllerVisible,
              QVariantMap{{QStringLiteral("deviceId"), id}, {QStringLiteral("shown"), true}});
}

void NativeHostStandin::formClosed(const QString& id) {
    forms_.remove(id);
    formOrder_.removeAll(id);
    QVariantMap event{{QStringLiteral("deviceId"), id}, {QStringLiteral("shown"), false}};
    // the state the tile is to show now; unknown phones get none
    if (const auto state = previewState(id)) event.insert(QStringLiteral("status"), qint64(*state));
    sendEvent(kControllerVisible, event);
}

void NativeHostStandin::closeForms(const QStringList& idsOrCloudIds) {
    // Closing runs formClosed, which edits formOrder_, so the loop walks over a copy.
    const QStringList open = formOrder_;
    for (const QString& id : open) {
        ControlFormWindow* form = forms_.value(id).data();
        if (form && (idsOrCloudIds.contains(id) ||
                     (!form->cloudId().isEmpty() && idsOrCloudIds.contains(form->cloudId())))) {
            form->close();
        }
    }
}

// Forms are laid out in a grid with columns = ceil(sqrt(n)) and rows = ceil(n / columns), filled
// row by row. For example, 5 forms give 3 columns and 2 rows, each a third of the width and half
// the height. Unknown ids and repeated forms are skipped.
void NativeHostStandin::tileForms(const QStringList& ids) {
    QList<ControlFormWindow*> tiled;
    for (const QString& id : ids) {
        if (ControlFormWindow* form = forms_.value(id).data(); form && !tiled.contains(form))
            tiled.append(form);
    }
    if (tiled.isEmpty()) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1920x1080 area at the origin is assumed.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(tiled.size()))));
    const int rows = (static_cast<int>(tiled.size()) + columns - 1) / columns;
    const int width = area.width() / columns;
    const int height = area.height() / rows;
    for (int i = 0; i < tiled.size(); ++i) {
        tiled[i]->setGeometry(area.x() + (i % columns) * width, area.y() + (i / columns) * height, width,
                              height);
    }
}
