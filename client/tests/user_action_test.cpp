/*
 * Exercises user_action's run, accepted, failureOf and LoadingGuard against a scripted HTTP
 * server, checking what the user sees: the loading overlay while a call is pending, and the toast
 * or record afterwards. Each case scripts an answer for a notice path on server_, drives the
 * action to completion with runTask, then inspects the visible LumoLoadingWidget and
 * LumoToastWidget children of the dialog host. The watched/watch wrappers sit between run and the
 * network call, so they see the overlay after the answer has arrived but before run goes on to
 * close it. initTestCase starts the server once and points the service addresses at it; init
 * clears scripts and rebuilds the host and short dialog timings for each case, and cleanup drops
 * them again.
 */
#include "provider/user_action.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/network/service_addresses.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "support/recording_overlay.h"
#include "support/test_support.h"

#include <service_standin.h>

#include <QCoro/QCoroTimer>
#include <QTest>

#include <stdexcept>

using standin::ScriptedAnswer;
using test_support::runTask;

// Registers both types with Qt's meta-type system so QTest data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(ScriptedAnswer)
Q_DECLARE_METATYPE(Json)

namespace {

// Leaves through the way the case names, under a guard that is still open.
QCoro::Task<bool> guarded(QString way, bool* overlayInside, test_support::DialogHost* host) {
    // The guard is opened before any exit point, so its lifetime covers the early return, the
    // throw and the normal end alike.
    user_action::LoadingGuard loading(QStringLiteral("正在同步..."));
    // Exactly one loading widget with the guard's own text must be on the host while the guard is
    // alive.
    const auto shown = test_support::visible<LumoLoadingWidget>(**host);
    *overlayInside = shown.size() == 1 && shown.first()->text() == QStringLiteral("正在同步...");
    // Leaves before any suspension, so the guard is destroyed in the coroutine's first synchronous
    // run.
    if (way == QStringLiteral("early return")) co_return false;
    // A zero-length sleep still suspends, so the throw below happens after a resumption from the
    // event loop rather than in the first synchronous part.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (way == QStringLiteral("throws after a wait")) throw std::runtime_error("设备离线");
    // The guard is closed by hand and then destroyed on return; the case still expects no overlay
    // afterwards, so a close followed by destruction must not leave one up.
    if (way == QStringLiteral("closed early")) loading.close();
    co_return true;
}

// Turns an exception thrown out of the awaited task into its message, so runTask receives a value
// instead of the exception; a task that ends normally gives nullopt, even when it returned false.
QCoro::Task<std::optional<std::string>> caught(QCoro::Task<bool> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    }
    co_return std::nullopt;
}

}  // namespace

// A user action against the service stand-in, in both result shapes: the envelope (the unread count) and
// a record of its own (the notice list).
class UserActionTest : public QObject {
    Q_OBJECT

    standin::ServiceStandin server_;
    // Created only in initTestCase, after server_ has started and its base URL is known.
    std::unique_ptr<ScopedServiceAddresses> addresses_;
    test_support::DialogHost host_;
    // Rebuilt by init for every case and released in cleanup; actionOutlivesItsContainer swaps in
    // a longer toast time.
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> timings_;
    // Written by watch; init resets it so a value from an earlier case never carries over.
    bool overlayDuringCall_ = false;

    // Notes whether the overlay was up once the answer had come.
    template <class R>
    std::function<QCoro::Task<ApiResponse<R>>()> watched(std::function<QCoro::Task<ApiResponse<R>>()> call) {
        // The returned function captures this, so it must not be called after the test object is
        // gone.
        return [this, call]() { return watch<R>(call()); };
    }
    template <class R>
    QCoro::Task<ApiResponse<R>> watch(QCoro::Task<ApiResponse<R>> call) {
        // The real call is awaited first, so the check below runs once the answer is in, before
        // run's own continuation gets to close the overlay.
        auto answer = co_await std::move(call);
        const auto loading = test_support::visible<LumoLoadingWidget>(*host_);
        // Only the "正在保存..." text counts, the loading text every watched case passes to run.
        overlayDuringCall_ = loading.size() == 1 && loading.first()->text() == QStringLiteral("正在保存...");
        co_return answer;
    }

  private slots:
    void initTestCase() {
        server_.start();
        // Every request of the client goes to the scripted server from here on.
        addresses_ = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server_.baseUrl()));
    }

    void init() {
        // Clears scripts so a Sticky answer from an earlier row cannot answer this one.
        server_.clearScripts();
        timings_ = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 30, .noticeMs = 400, .dialogOpenMs = 0, .fadeMs = 0});
        host_ = test_support::dialogHost({900, 620});
        // Visibility checks are only meaningful once the host window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
        overlayDuringCall_ = false;
    }

    void cleanup() {
        // The host and its overlay widgets go before the timings they were shown with.
        host_.reset();
        timings_.reset();
    }

    void sequence_data() {
        QTest::addColumn<QString>("shape");  // "envelope" or "record"
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<bool>("followUpThrows");
        QTest::addColumn<QString>("toast");  // empty: the action succeeded

        // Each row is added once per result shape, with the shape as a name prefix.
        for (const QString shape : {QStringLiteral("envelope"), QStringLiteral("record")}) {
            const QByteArray name = shape.toUtf8();
            QTest::addRow("%s: success", name.constData())
                << shape << ScriptedAnswer::envelope(200, "操作成功", Json::array()) << false << QString();
            QTest::addRow("%s: refused with the service's message", name.constData())
                << shape << ScriptedAnswer::envelope(500, "服务器繁忙") << false
                << QStringLiteral("服务器繁忙");
            // A failure code with no msg shows "未定义错误", the same text envelopeFailure expects for
            // a blank message.
            QTest::addRow("%s: refused without a message", name.constData())
                << shape << ScriptedAnswer::json(Json{{"code", 1002}}) << false
                << QStringLiteral("未定义错误");
            // Only the plain envelope takes a code of any kind; a record's code of the wrong kind fails its
            // reading (see wronglyKindedAnswerIsTheServicesFault).
            if (shape == QStringLiteral("envelope"))
                QTest::addRow("%s: a code that is no integer", name.constData())
                    << shape << ScriptedAnswer::json(Json{{"code", "200"}, {"msg", "服务器繁忙"}}) << false
                    << QStringLiteral("服务器繁忙");
            // A dropped connection shows "连接异常" instead of any service text.
            QTest::addRow("%s: the service not reached", name.constData())
                << shape << ScriptedAnswer::drop() << false << QStringLiteral("连接异常");
            // The call succeeds but the follow-up throws; the toast prefixes "内部错误: " to the
            // exception's message.
            QTest::addRow("%s: the follow-up fails", name.constData())
                << shape << ScriptedAnswer::envelope(200, "操作成功", Json::array()) << true
                << QStringLiteral("内部错误: 设备离线");
        }
    }

    void sequence() {
        QFETCH(QString, shape);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(bool, followUpThrows);
        QFETCH(QString, toast);
        // The envelope shape uses the statistics path read as BaseResponse; the record shape uses
        // the list path read as NoticeListResponse.
        const bool envelope = shape == QStringLiteral("envelope");
        // Sticky: the HTTP client repeats a GET when the connection is dropped.
        server_.script(envelope ? "/api/userNotice/statistics" : "/api/userNotice/list", answer,
                       standin::Times::Sticky);

        int followUps = 0;
        // Counts its calls and, in the throwing row, fails after being counted; the auto parameter
        // accepts either result type.
        const auto followUp = [&](const auto&) -> QCoro::Task<> {
            ++followUps;
            if (followUpThrows) throw std::runtime_error("设备离线");
            co_return;
        };
        bool succeeded = false;
        if (envelope) {
            succeeded = runTask(user_action::run<BaseResponse>(
                                    QStringLiteral("正在保存..."),
                                    watched<BaseResponse>([] { return device_module::getNoticeAllRead(); }),
                                    followUp))
                            .has_value();
        } else {
            succeeded = runTask(user_action::run<NoticeListResponse>(
                                    QStringLiteral("正在保存..."),
                                    watched<NoticeListResponse>([] { return device_module::noticeList(2); }),
                                    followUp))
                            .has_value();
        }

        // The action yields a record exactly in the rows that expect no toast.
        QCOMPARE(succeeded, toast.isEmpty());
        // The follow-up runs once when the call succeeds, including the row where it throws; a
        // refused or dropped call never reaches it, e.g. the refused row has a toast and no throw,
        // so 0.
        QCOMPARE(followUps, toast.isEmpty() || followUpThrows ? 1 : 0);
        // Every row, the dropped connection too, must have had the overlay up while the call was
        // pending.
        QVERIFY(overlayDuringCall_);
        // QTRY_COMPARE keeps running the event loop until the count reaches zero or it times out,
        // so a close that lands a little later still passes.
        QTRY_COMPARE(test_support::visible<LumoLoadingWidget>(*host_).size(), 0);  // closed on every path
        const auto toasts = test_support::visible<LumoToastWidget>(*host_);
        // Only the first visible toast is compared, and no toast reads as an empty text.
        QCOMPARE(toasts.isEmpty() ? QString() : toasts.first()->text(), toast);
        if (!toast.isEmpty())
            QCOMPARE(toasts.first()->iconResource(), QStringLiteral(":/icons/toast_failure.svg"));
    }

    // A record holding a value of the wrong kind: the reader's words name keys and kinds in English, so the
    // user reads the service's fault instead.
    void wronglyKindedAnswerIsTheServicesFault() {
        server_.script("/api/userNotice/list",
                       ScriptedAnswer::envelope(200, "操作成功", Json::array({Json{{"title", 7}}})));
        // The overload without a follow-up and without watched.
        const auto record = runTask(user_action::run<NoticeListResponse>(
            QStringLiteral("正在保存..."), [] { return device_module::noticeList(2); }));
        QVERIFY(!record);
        QTRY_COMPARE(test_support::visible<LumoLoadingWidget>(*host_).size(), 0);
        const auto toasts = test_support::visible<LumoToastWidget>(*host_);
        // The user sees "响应数据格式错误" instead of the reader's own words.
        QCOMPARE(toasts.isEmpty() ? QString() : toasts.first()->text(), QStringLiteral("响应数据格式错误"));
    }

    // accepted throws the call's failure as an AppException, and a dropped connection must keep
    // its network kind through it; Sticky because the HTTP client repeats the GET.
    void failureKeepsItsKind() {
        server_.script("/api/userNotice/statistics", ScriptedAnswer::drop(), standin::Times::Sticky);
        try {
            user_action::accepted(runTask(device_module::getNoticeAllRead()));
            QFAIL("a failed call is no record");
        } catch (const AppException& failure) {
            QVERIFY(failure.isNetwork());
        }
    }

    void loadingGuardClosesOnEveryPath_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("throws");
        QTest::newRow("to the end") << QStringLiteral("to the end") << false;
        QTest::newRow("early return") << QStringLiteral("early return") << false;
        QTest::newRow("throws after a wait") << QStringLiteral("throws after a wait") << true;
        QTest::newRow("closed early") << QStringLiteral("closed early") << false;
    }

    void loadingGuardClosesOnEveryPath() {
        QFETCH(QString, way);
        QFETCH(bool, throws);
        bool overlayInside = false;
        // The guard's text is checked inside guarded against the same host the later checks read.
        const auto error = runTask(caught(guarded(way, &overlayInside, &host_)));
        // The overlay was seen in all four ways of leaving.
        QVERIFY(overlayInside);
        // Only the throwing way leaves a message behind.
        QCOMPARE(error.has_value(), throws);
        QTRY_COMPARE(test_support::visible<LumoLoadingWidget>(*host_).size(), 0);
    }

    // Every shape of envelope code gives the same failure: an integer or a whole number is kept as the
    // code, any other is none, and a blank message is shown as "未定义错误".
    void envelopeFailure_data() {
        QTest::addColumn<Json>("body");
        // -1 marks no code, compared through value_or(-1).
        QTest::addColumn<qint64>("code");  // -1: none
        QTest::addColumn<QString>("shown");
        QTest::newRow("code and message")
            << Json{{"code", 500}, {"msg", "服务器繁忙"}} << qint64(500) << QStringLiteral("服务器繁忙");
        QTest::newRow("blank message")
            << Json{{"code", 1002}, {"msg", ""}} << qint64(1002) << QStringLiteral("未定义错误");
        QTest::newRow("no message") << Json{{"code", 1002}} << qint64(1002) << QStringLiteral("未定义错误");
        QTest::newRow("code as text")
            << Json{{"code", "500"}, {"msg", "失败"}} << qint64(-1) << QStringLiteral("失败");
        // A real with no fraction, 500.0, is kept as 500, while 500.5 below gives no code.
        QTest::newRow("code as a whole real")
            << Json{{"code", 500.0}, {"msg", "失败"}} << qint64(500) << QStringLiteral("失败");
        QTest::newRow("code a fraction")
            << Json{{"code", 500.5}, {"msg", "失败"}} << qint64(-1) << QStringLiteral("失败");
        QTest::newRow("code null") << Json{{"code", nullptr}} << qint64(-1) << QStringLiteral("未定义错误");
    }

    void envelopeFailure() {
        QFETCH(Json, body);
        QFETCH(qint64, code);
        QFETCH(QString, shown);
        // Not Sticky: this call is not dropped, so it is made once.
        server_.script("/api/userNotice/statistics", ScriptedAnswer::json(body));
        const auto answer = runTask(device_module::getNoticeAllRead());
        // The answer did arrive; the failure is read from the envelope's body.
        QVERIFY(answer.isCompleted());
        const AppException failure = user_action::failureOf(answer);
        QCOMPARE(failure.code().value_or(-1), code);
        QCOMPARE(failure.shownText(), shown);
        // An envelope refusal carries no failure kind, unlike the dropped call in
        // failureKeepsItsKind.
        QVERIFY(!failure.failureKind());
    }

    // A holder's action shows through its container's overlay, not through the window.
    void holderActionShowsThroughItsContainer_data() {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QStringList>("toasts");
        // A success envelope whose data is 3.
        QTest::newRow("success") << ScriptedAnswer::envelope(200, "操作成功", 3) << QStringList();
        QTest::newRow("refused") << ScriptedAnswer::envelope(500, "服务器繁忙")
                                 << QStringList{QStringLiteral("服务器繁忙")};
    }

    void holderActionShowsThroughItsContainer() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QStringList, toasts);
        server_.script("/api/userNotice/statistics", answer);
        StateContainer container;
        // Puts a recording overlay into the container and returns it, so what the action showed
        // through the container can be read back below.
        auto& overlay = test_support::RecordingOverlay::into(container);
        // The overload taking an overlay first sends the loading and the toast through the
        // container's overlay.
        const auto record = runTask(user_action::run<BaseResponse>(
            actionOverlay(container), QStringLiteral("正在保存..."),
            watched<BaseResponse>([] { return device_module::getNoticeAllRead(); })));
        QCOMPARE(record.has_value(), toasts.isEmpty());
        // The loading went to the recording overlay, so the host never showed one.
        QVERIFY(!overlayDuringCall_);
        // One loading opened, with the text given to run, and closed again.
        QCOMPARE(overlay.loadings, QStringList{QStringLiteral("正在保存...")});
        QVERIFY(!overlay.loadingOpen);
        QCOMPARE(overlay.toasts, toasts);
        // Nothing leaked to the window's own overlay.
        QVERIFY(test_support::visible<LumoToastWidget>(*host_).isEmpty());
    }

    // An action that outlives its holders' container falls back to the window's overlay for what is left.
    void actionOutlivesItsContainer() {
        // A 60 s toast stays up long enough for the fallback toast to be found.
        timings_ = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 60000, .noticeMs = 400, .dialogOpenMs = 0, .fadeMs = 0});
        server_.script("/api/userNotice/statistics", ScriptedAnswer::envelope(500, "服务器繁忙"));
        auto container = std::make_unique<StateContainer>();
        const auto& overlay = test_support::RecordingOverlay::into(*container);
        // The task begins at once, so the check below already sees its loading open before runTask
        // drives it.
        auto action = user_action::run<BaseResponse>(actionOverlay(*container), QStringLiteral("正在保存..."),
                                                     [] { return device_module::getNoticeAllRead(); });
        QVERIFY(overlay.loadingOpen);
        // The container and its overlay are destroyed while the action still waits for its answer.
        container.reset();
        // The refusal gives no record, and its toast must land on the window instead.
        QVERIFY(!runTask(std::move(action)));
        QTRY_COMPARE(test_support::visible<LumoToastWidget>(*host_).size(), 1);
        QCOMPARE(test_support::visible<LumoToastWidget>(*host_).first()->text(),
                 QStringLiteral("服务器繁忙"));
    }

    void noOverlayWithoutLoadingText() {
        server_.script("/api/userNotice/statistics", ScriptedAnswer::envelope(200, "操作成功", 3));
        // An empty loading text means run shows no overlay at all.
        const auto record = runTask(user_action::run<BaseResponse>(
            QString(), watched<BaseResponse>([] { return device_module::getNoticeAllRead(); })));
        QVERIFY(record);
        QVERIFY(!overlayDuringCall_);
    }
};

QTEST_MAIN(UserActionTest)
#include "user_action_test.moc"
