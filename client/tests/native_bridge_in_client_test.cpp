/*
 * Sends host events through the channel the client installs and checks what the running client
 * shows and sends in answer. NativeHostStandin sends the events. An application-wide event filter
 * records every loading overlay and toast as it is shown, and the account's server recorder holds
 * the requests sent. init builds a fresh host, window, dialog host and client container for each
 * test, and cleanup drops them again.
 */
#include "commons/native/baidu_sdk_manager.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "native_host_standin.h"
#include "provider/native_bridge_requests.h"
#include "support/test_client.h"

#include <QTest>

using namespace test_client;
using namespace Qt::StringLiterals;

// The host's events as the running client answers them: the overlay and toasts on the window, the
// input-method request to the service.
class NativeBridgeInClientTest : public QObject {
    Q_OBJECT

    Account h_;
    // Short toast and notice times, with no open or fade delay, keep the waits in each test short.
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> timings_;
    std::unique_ptr<NativeHostStandin> host_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<StateContainer> client_;  // the running client's holders, fresh for each test
    QStringList shown_;  // overlays and toasts as they appear: "loading <text>", "toast <text>"

    // Installed on qApp, so it sees the Show event of every object; it returns false, so every
    // event is still delivered.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* loading = qobject_cast<LumoLoadingWidget*>(watched))
                shown_ << u"loading "_s + loading->text();
            if (auto* toast = qobject_cast<LumoToastWidget*>(watched)) shown_ << u"toast "_s + toast->text();
        }
        return false;
    }

    // Raw bodies of the input-method requests, in the order they were sent.
    QList<QString> inputMethodBodies() {
        QList<QString> bodies;
        for (const auto& request : h_.server.recorder().requests())
            if (request.path == "/api/phone/inputMethod") bodies << QString::fromStdString(request.body);
        return bodies;
    }

  private Q_SLOTS:
    void initTestCase() {
        timings_ = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 30, .noticeMs = 60, .dialogOpenMs = 0, .fadeMs = 0});
        qApp->installEventFilter(this);
    }

    void init() {
        h_.reset();
        shown_.clear();
        host_ = std::make_unique<NativeHostStandin>(NativeHostStandin::Timings{0, 1, 1000});
        native_endpoints::install(BaiduSdkManager::channelName, host_.get());
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 600);
        window_->show();
        LumoDialog::setHost(window_.get());
        client_ = std::make_unique<StateContainer>();
        // Fetching NativeBridgeRequests creates it inside this container, and from then on it
        // answers the bridge's requests.
        client_->get<NativeBridgeRequests>();
    }

    // The client is dropped first, then the dialog host is cleared before the window it points at
    // is destroyed, and the host goes last.
    void cleanup() {
        client_.reset();
        LumoDialog::setHost(nullptr);
        window_.reset();
        host_.reset();
    }

    void inputMethodSwitch_data() {
        QTest::addColumn<QVariant>("inputLabel");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("switched on") << QVariant(0) << 200 << u"ok"_s
                                     << uR"({"codeList":["c7"],"inputLabel":0})"_s
                                     << QStringList{u"loading 正在开启输入法..."_s,
                                                    u"toast 开启输入法成功"_s};
        // The label arrives as the text "1" and the refusal message is padded; the body must still
        // carry 1 as a number, and the toast shows the message trimmed.
        QTest::newRow("switched off, refused")
            << QVariant(u"1"_s) << 500 << u" 设备忙 "_s << uR"({"codeList":["c7"],"inputLabel":1})"_s
            << QStringList{u"loading 正在关闭输入法..."_s, u"toast 关闭输入法失败：设备忙"_s};
    }
    void inputMethodSwitch() {
        QFETCH(QVariant, inputLabel);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, body);
        QFETCH(QStringList, expected);
        h_.signIn();
        h_.server.script("/api/phone/inputMethod",
                         standin::ScriptedAnswer::envelope(code, message.toStdString()));

        host_->sendEvent(
            u"TLR-Flutter_ToggleIme"_s,
            QVariantMap{{u"deviceId"_s, u"7"_s}, {u"cloudId"_s, u"c7"_s}, {u"inputLabel"_s, inputLabel}});

        // The loading overlay must appear before the toast, and nothing else may be shown.
        QTRY_COMPARE(shown_, expected);
        QCOMPARE(inputMethodBodies(), QList<QString>{body});
        // The loading overlay must also be gone from the window afterwards.
        QTRY_VERIFY(window_->findChildren<LumoLoadingWidget*>().isEmpty());
    }

    void aKickedPhoneIsToldToTheUser() {
        host_->sendEvent(u"TLR-Flutter_DeviceKickOut"_s,
                         QVariantMap{{u"deviceId"_s, u"7"_s}, {u"deviceName"_s, u"A01"_s}});

        // A kicked phone is reported with a single toast carrying its device name.
        QTRY_COMPARE(shown_, QStringList{u"toast 云机A01不支持多路流，被占用！"_s});
    }

    void withoutTheClientNothingIsShown() {
        // The log file is written under this directory for the rest of the test.
        test_support::ScopedExecutableDirectory directory;
        // Another container takes over the requests and goes: the bridge is left without any.
        {
            StateContainer other;
            other.get<NativeBridgeRequests>();
        }

        host_->sendEvent(u"TLR-Flutter_DeviceKickOut"_s,
                         QVariantMap{{u"deviceId"_s, u"7"_s}, {u"deviceName"_s, u"A01"_s}});

        // The host must still get an answer even though nothing serves the bridge's requests.
        QTRY_VERIFY(!host_->sentEvents().isEmpty() && host_->sentEvents().last().answer.has_value());
        QFile log(TlrLogs::filePath());
        QTRY_VERIFY(log.exists());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log must record that no requests were available, and the user sees nothing.
        QVERIFY(
            QString::fromUtf8(log.readAll()).contains(u"The native bridge's requests is not available"_s));
        QVERIFY(shown_.isEmpty());
    }
};

QTEST_MAIN(NativeBridgeInClientTest)
#include "native_bridge_in_client_test.moc"
