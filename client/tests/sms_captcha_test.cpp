/*
 * Tests the image captcha the service can demand before it sends an SMS code: the sms_captcha
 * decoding and drawing functions, the SmsCaptchaController holder, code_request::run and the
 * SmsCaptchaField widget. Every test runs against a ServiceStandin whose base URL is installed
 * once, with its scripts and request recorder cleared before each test. Challenges are JSON maps
 * of a uuid and an img text, where img is Base64 of a PNG made in memory. A test usually makes the
 * holder take a challenge through consume. It then checks the changed signals, the toasts visible
 * in the dialog host and the parameters the recorder saw on the code or picture path.
 */
#include "screen/account/sms_captcha.h"

#include "commons/network/request/utils/user_module.h"
#include "commons/network/service_addresses.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "commons/widgets/lumo_text_field.h"
#include "support/kit_events.h"
#include "support/test_support.h"

#include <service_standin.h>

#include <QBuffer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using standin::ScriptedAnswer;
using test_support::child;
using test_support::runTask;
using namespace Qt::StringLiterals;

// Registers std::optional<QByteArray> with the meta-type system, so decoding_data can use it as a
// column type and a null optional can mean "no picture".
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// A real picture, as the service would send it.
QByteArray pngBytes(QColor colour = Qt::darkBlue) {
    // Fills a 120×40 image with one colour and encodes it as PNG into the returned array, through
    // a QBuffer that must be open for writing before save writes anything.
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Plain Base64 with no data-URL prefix, as std::string for the Json builders.
std::string base64Of(const QByteArray& bytes) {
    return bytes.toBase64().toStdString();
}

// The data a refused code request carries: a uuid key and an img text, the two fields
// readChallenge and consume look at.
Json challenge(const std::string& uuid, const std::string& img) {
    return Json{{"uuid", uuid}, {"img", img}};
}

const char* const kCodePath = "/api/mobile/securityCodeV1";
const char* const kPicturePath = "/api/sms/captchaImage";

// Gives getMobileSecurityCode the send signature code_request::run expects, passing the typed code
// and the token on with a first argument of 0.
QCoro::Task<ApiResponse<BaseResponse>> askForCode(QString captchaCode, QString captchaToken) {
    return user_module::getMobileSecurityCode(0, std::move(captchaCode), std::move(captchaToken));
}

}  // namespace

// The image captcha the service asks for before it sends a code: reading its picture, the holder's
// behaviour and the one sequence every page runs for "获取验证码".
class SmsCaptchaTest : public QObject {
    Q_OBJECT

    standin::ServiceStandin server_;
    // Held in a unique_ptr so it can be built after the server has started and knows its base URL;
    // it lasts for the whole test case.
    std::unique_ptr<ScopedServiceAddresses> addresses_;
    // Rebuilt in every init and dropped in cleanup, so each test runs under the same dialog
    // timings.
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> timings_;
    // The window whose visible toasts toasts() reads; it is rebuilt per test so toasts left by one
    // test never reach the next.
    test_support::DialogHost host_;

    // Collects the text of each visible LumoToastWidget in the host, in the order visible()
    // returns them.
    QStringList toasts() {
        QStringList texts;
        for (auto* toast : test_support::visible<LumoToastWidget>(*host_)) texts << toast->text();
        return texts;
    }

    // Holds the service's challenge, as a refused code request leaves it.
    void hold(SmsCaptchaController& captcha, const std::string& uuid = "k1") {
        // QVERIFY here returns from hold only, not from the calling test: a failed consume is
        // reported, but the caller carries on.
        QVERIFY(captcha.consume(challenge(uuid, base64Of(pngBytes()))));
    }

  private Q_SLOTS:
    void initTestCase() {
        // The server has to be running before baseUrl() can give the address the client is pointed
        // at.
        server_.start();
        addresses_ = std::make_unique<ScopedServiceAddresses>(QString::fromStdString(server_.baseUrl()));
    }

    void init() {
        // Scripts and recorded requests are cleared, so counts such as
        // recorder().count(kPicturePath) == 1 only see the current test's requests.
        server_.clearScripts();
        server_.recorder().clear();
        // Long toast and notice times with no open or fade delay, so a toast is already shown when
        // a test reads it.
        timings_ = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 5000, .noticeMs = 5000, .dialogOpenMs = 0, .fadeMs = 0});
        // The host has to be exposed before toasts placed in it can count as visible.
        host_ = test_support::dialogHost({900, 620});
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
    }

    void cleanup() {
        // The host is destroyed first, while the timings it was built under still apply.
        host_.reset();
        timings_.reset();
    }

    // Each row pairs an img text with the bytes decodePicture must return, or a null optional when
    // the text must be refused.
    void decoding_data() {
        QTest::addColumn<QString>("img");
        QTest::addColumn<std::optional<QByteArray>>("bytes");

        const QByteArray png = pngBytes();
        const QString b64 = QString::fromLatin1(png.toBase64());
        QTest::newRow("plain Base64") << b64 << std::optional(png);
        // A data-URL prefix is dropped up to its comma, and the rest decodes to the same PNG.
        QTest::newRow("data URL") << u"data:image/png;base64,"_s + b64 << std::optional(png);
        // Spaces after the prefix and a trailing newline are trimmed away before decoding.
        QTest::newRow("spaces around the text")
            << u"data:image/png;base64,  "_s + b64 + u"\n"_s << std::optional(png);
        // "data:a," is dropped as the prefix, which leaves b64 followed by a comma; that comma is
        // not Base64, so the whole text is refused.
        QTest::newRow("only the first comma ends the prefix")
            << u"data:a,"_s + b64 + u","_s << std::optional<QByteArray>();
        QTest::newRow("empty") << QString() << std::optional<QByteArray>();
        QTest::newRow("prefix without picture") << u"data:image/png;base64,"_s << std::optional<QByteArray>();
        QTest::newRow("not Base64") << u"data:image/png;base64,iVBO*w0K!!"_s << std::optional<QByteArray>();
        // Whitespace inside the Base64 body is not skipped; it makes the text invalid.
        QTest::newRow("spaces inside") << b64.left(8) + u" "_s + b64.mid(8) << std::optional<QByteArray>();
        QTest::newRow("characters outside Latin-1") << u"图片图片"_s << std::optional<QByteArray>();
        // "====" is valid padding that decodes to zero bytes, and an empty result counts as no
        // picture.
        QTest::newRow("zero bytes") << u"===="_s << std::optional<QByteArray>();
        // The text is refused on its length alone, four characters past maxPictureText.
        QTest::newRow("oversized text")
            << QString(sms_captcha::maxPictureText + 4, u'A') << std::optional<QByteArray>();
        // The decoded picture would be three bytes over maxPictureBytes. The next row, at exactly
        // maxPictureBytes, is accepted, so the bound includes its limit.
        const QByteArray big(sms_captcha::maxPictureBytes + 3, 'x');
        QTest::newRow("oversized picture")
            << QString::fromLatin1(big.toBase64()) << std::optional<QByteArray>();
        const QByteArray largest(sms_captcha::maxPictureBytes, 'x');
        QTest::newRow("largest picture") << QString::fromLatin1(largest.toBase64()) << std::optional(largest);
    }
    // The same img is also wrapped in a challenge, so readChallenge has to accept exactly the
    // texts decodePicture decodes.
    void decoding() {
        QFETCH(QString, img);
        QFETCH(std::optional<QByteArray>, bytes);
        QCOMPARE(sms_captcha::decodePicture(img), bytes);
        // The same rules decide whether a refusal holds a challenge.
        QCOMPARE(sms_captcha::readChallenge(challenge("k", img.toStdString())).has_value(),
                 bytes.has_value());
    }

    // Each row lacks a non-empty text key or a picture, or is not a map at all.
    void challengeNeedsKeyAndMap_data() {
        QTest::addColumn<Json>("data");
        const std::string img = base64Of(pngBytes());
        QTest::newRow("no key") << Json{{"img", img}};
        QTest::newRow("empty key") << challenge("", img);
        QTest::newRow("key not a text") << Json{{"uuid", 7}, {"img", img}};
        QTest::newRow("no picture") << Json{{"uuid", "k"}};
        QTest::newRow("a list") << Json::array({"k", img});
        QTest::newRow("null") << Json();
    }
    // A refused consume must leave the holder empty and emit no changed signal.
    void challengeNeedsKeyAndMap() {
        QFETCH(Json, data);
        SmsCaptchaController captcha;
        QSignalSpy changed(&captcha, &SmsCaptchaController::changed);
        QVERIFY(!captcha.consume(data));
        QVERIFY(!captcha.hasCaptcha());
        QCOMPARE(changed.size(), 0);
    }

    // A picture that claims to be enormous is not drawn; a real one is drawn to the box's height.
    void pictureDrawing() {
        // A real picture is scaled to the requested height of 34.
        QCOMPARE(sms_captcha::pictureAt(pngBytes(), 34).height(), 34);
        // A one-bit 4000×30 image compresses to a small PNG but declares a large width, so
        // pictureAt must return a null result for it.
        QImage huge(4000, 30, QImage::Format_Mono);
        huge.fill(0);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        huge.save(&buffer, "PNG");
        QVERIFY(sms_captcha::pictureAt(bytes, 34).isNull());
        // Bytes that are no image also give a null result, not a crash.
        QVERIFY(sms_captcha::pictureAt("not a picture", 34).isNull());
    }

    // Walks one holder through empty, held, typed, replaced, cleared and disposed, counting
    // changed signals along the way.
    void holderLifecycle() {
        SmsCaptchaController captcha;
        QSignalSpy changed(&captcha, &SmsCaptchaController::changed);
        QVERIFY(captcha.validate());  // nothing asked for yet
        QCOMPARE(captcha.codeParam(), std::nullopt);
        QCOMPARE(captcha.tokenParam(), std::nullopt);
        captcha.clear();
        QCOMPARE(changed.size(), 0);  // nothing held, nothing to tell

        // The first consume emits once and makes version 1. codeParam is now present as an empty
        // string, unlike the nullopt given before any challenge.
        hold(captcha, "k1");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(captcha.version(), 1);
        QCOMPARE(captcha.tokenParam(), std::optional(u"k1"_s));
        QCOMPARE(captcha.codeParam(), std::optional(QString()));

        // An untyped held captcha fails validate and shows the prompt as a toast.
        QVERIFY(!captcha.validate());
        QCOMPARE(toasts(), QStringList{u"请输入图形验证码"_s});
        // The typed text is trimmed, as codeParam shows ("ab12"), and typing emits no changed
        // signal.
        captcha.setTypedCode(u"  ab12 "_s);
        QCOMPARE(changed.size(), 1);  // typing tells nobody
        QVERIFY(captcha.validate());
        QCOMPARE(captcha.codeParam(), std::optional(u"ab12"_s));

        hold(captcha, "k2");  // a new picture asks for new characters
        QCOMPARE(captcha.version(), 2);
        QCOMPARE(captcha.typedCode(), QString());
        QCOMPARE(captcha.tokenParam(), std::optional(u"k2"_s));

        // Three signals by now: two consumes and one clear.
        captcha.clear();
        QCOMPARE(changed.size(), 3);
        QVERIFY(!captcha.hasCaptcha());
        QCOMPARE(captcha.tokenParam(), std::nullopt);
        QVERIFY(captcha.validate());

        // After dispose, consume is refused and clear leaves the held key "k3" in place, with no
        // signal.
        hold(captcha, "k3");
        captcha.dispose();
        const int told = changed.size();
        QVERIFY(!captcha.consume(challenge("k4", base64Of(pngBytes()))));
        captcha.clear();
        QCOMPARE(captcha.tokenParam(), std::optional(u"k3"_s));  // a disposed holder changes nothing
        QCOMPARE(changed.size(), told);
    }

    // Each row scripts the picture request and gives the uuid held afterwards and the expected
    // toast, where an empty toast means none.
    void refresh_data() {
        QTest::addColumn<ScriptedAnswer>("answer");  // of the picture request
        QTest::addColumn<QString>("uuid");           // held afterwards
        QTest::addColumn<QString>("toast");

        QTest::newRow("new picture") << ScriptedAnswer::delayed(std::chrono::milliseconds(0))
                                     << u"captcha-1"_s << QString();
        // A refusal with a message shows that message and keeps the old challenge.
        QTest::newRow("refused with a message")
            << ScriptedAnswer::envelope(500, "请求过于频繁") << u"old"_s << u"请求过于频繁"_s;
        // A refusal without a message shows the holder's fallback text.
        QTest::newRow("refused without a message")
            << ScriptedAnswer::json(Json{{"code", 500}}) << u"old"_s << u"刷新图形验证码失败"_s;
        // An accepted answer whose img is empty is not a usable picture: its message becomes the
        // toast, and "old" stays held.
        QTest::newRow("accepted without a picture")
            << ScriptedAnswer::envelope(200, "操作成功", challenge("k", "")) << u"old"_s << u"操作成功"_s;
        // An answer that never comes gives the same fallback toast as a refusal without a message.
        QTest::newRow("service not reached") << ScriptedAnswer::drop() << u"old"_s << u"刷新图形验证码失败"_s;
    }
    void refresh() {
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, uuid);
        QFETCH(QString, toast);
        server_.state().clear();
        server_.script(kPicturePath, answer, standin::Times::Sticky);
        SmsCaptchaController captcha;
        hold(captcha, "old");
        QList<bool> refreshing;
        // refreshing() is recorded at each changed signal: a refresh emits once with it true as it
        // starts and once with it false when it ends.
        connect(&captcha, &SmsCaptchaController::changed, this, [&] { refreshing << captcha.refreshing(); });

        runTask(captcha.refresh());

        QCOMPARE(captcha.uuid(), uuid);
        QVERIFY(captcha.hasCaptcha());  // a failed refresh keeps the old picture
        QCOMPARE(refreshing.first(), true);
        QCOMPARE(refreshing.last(), false);
        QCOMPARE(toasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
    }

    void refreshIsSingleFlight() {
        server_.script(kPicturePath, ScriptedAnswer::delayed(std::chrono::milliseconds(50)));
        SmsCaptchaController captcha;
        auto first = captcha.refresh();
        QVERIFY(captcha.refreshing());
        runTask(captcha.refresh());  // ignored: returns at once
        runTask(std::move(first));
        QCOMPARE(server_.recorder().count(kPicturePath), 1u);
        QVERIFY(!captcha.refreshing());
        QVERIFY(captcha.hasCaptcha());
    }

    // The refresh emits its start signal, then dispose makes the holder ignore the late answer: no
    // picture, no toast, no second signal. A later refresh sends no request.
    void disposedHolderDropsALateAnswer() {
        server_.script(kPicturePath, ScriptedAnswer::delayed(std::chrono::milliseconds(50)));
        SmsCaptchaController captcha;
        QSignalSpy changed(&captcha, &SmsCaptchaController::changed);
        auto refreshing = captcha.refresh();
        captcha.dispose();
        runTask(std::move(refreshing));
        QCOMPARE(changed.size(), 1);  // only the start of the refresh
        QVERIFY(!captcha.hasCaptcha());
        QVERIFY(toasts().isEmpty());
        runTask(captcha.refresh());
        QCOMPARE(server_.recorder().count(kPicturePath), 1u);
    }

    // Every outcome runs twice, once with a held and typed captcha and once without. The columns
    // say whether the send counts down, whether the onSent callback runs, and whether a captcha is
    // held afterwards.
    void codeRequest_data() {
        QTest::addColumn<bool>("captchaFirst");  // a captcha is held (and typed) before the request
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<bool>("countdown");
        QTest::addColumn<bool>("sentHandled");
        QTest::addColumn<bool>("captchaAfter");
        QTest::addColumn<QString>("toast");

        const std::string img = "data:image/png;base64," + base64Of(pngBytes());
        for (bool held : {false, true}) {
            const QByteArray name = held ? "with a captcha" : "without a captcha";
            // A sent code counts down, calls onSent once and drops any held captcha.
            QTest::addRow("%s: sent", name.constData())
                << held << ScriptedAnswer::envelope(200, "操作成功") << true << true << false << QString();
            // A refusal with a valid challenge holds the "fresh" challenge, even when none was
            // held before, and shows no toast, since the field itself asks for input.
            QTest::addRow("%s: refused with a challenge", name.constData())
                << held << ScriptedAnswer::envelope(4001, "请输入图形验证码", challenge("fresh", img))
                << false << false << true << QString();
            // "!!" does not decode, so the challenge is refused. The message is shown, and a
            // captcha is held afterwards only if one was held before.
            QTest::addRow("%s: refused with a broken challenge", name.constData())
                << held << ScriptedAnswer::envelope(4001, "需要图形验证码", challenge("fresh", "!!")) << false
                << false << held << u"需要图形验证码"_s;
            // A refusal without a message shows the generic error text.
            QTest::addRow("%s: refused without a message", name.constData())
                << held << ScriptedAnswer::json(Json{{"code", 500}}) << false << false << held
                << u"未定义错误"_s;
            // A dropped connection shows the connection error text and leaves the held state
            // unchanged.
            QTest::addRow("%s: service not reached", name.constData())
                << held << ScriptedAnswer::drop() << false << false << held << u"连接异常"_s;
        }
    }
    void codeRequest() {
        QFETCH(bool, captchaFirst);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(bool, countdown);
        QFETCH(bool, sentHandled);
        QFETCH(bool, captchaAfter);
        QFETCH(QString, toast);
        server_.script(kCodePath, answer, standin::Times::Sticky);
        SmsCaptchaController captcha;
        if (captchaFirst) {
            hold(captcha, "k1");
            captcha.setTypedCode(u" x7y2 "_s);
        }
        int sent = 0;

        // QVERIFY inside the callback returns only from the lambda; the sent counter catches the
        // case where the callback never ran.
        const auto result = runTask(code_request::run(captcha, askForCode, [&](const BaseResponse& a) {
            QVERIFY(a.isSuccess());
            QVERIFY(!captcha.hasCaptcha());  // dropped before the page hears of it
            ++sent;
        }));

        // result is an optional<bool>, and comparing it with false holds only when it carries
        // false. So each refusal must yield false, not nullopt.
        QCOMPARE(result == false, !countdown);
        QCOMPARE(sent, sentHandled ? 1 : 0);
        QCOMPARE(captcha.hasCaptcha(), captchaAfter);
        // Only an accepted challenge leaves "fresh" held without a toast; a broken one keeps the
        // earlier "k1".
        if (captchaAfter && toast.isEmpty()) QCOMPARE(captcha.uuid(), u"fresh"_s);
        QCOMPARE(toasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        const auto request = server_.recorder().last(kCodePath);
        QVERIFY(request);
        // The token and the trimmed code ("x7y2" from " x7y2 ") are sent only when a captcha was
        // held. Without one, both parameters are absent rather than empty.
        QCOMPARE(request->param("captchaToken"),
                 captchaFirst ? std::optional<std::string>("k1") : std::nullopt);
        QCOMPARE(request->param("captchaCode"),
                 captchaFirst ? std::optional<std::string>("x7y2") : std::nullopt);
    }

    // run validates before sending: an untyped captcha yields false, never calls send, and only
    // shows the prompt toast.
    void untypedCaptchaSendsNothing() {
        SmsCaptchaController captcha;
        hold(captcha);
        bool sendCalled = false;
        const auto result = runTask(code_request::run(captcha, [&](QString, QString) {
            sendCalled = true;
            return askForCode({}, {});
        }));
        QCOMPARE(result, std::optional<bool>(false));
        QVERIFY(!sendCalled);
        QCOMPARE(server_.recorder().count(kCodePath), 0u);
        QCOMPARE(toasts(), QStringList{u"请输入图形验证码"_s});
    }

    // A page closed while its request was on the way still tells the user that the code went out.
    void holderGoneBeforeTheAnswer() {
        server_.script(kCodePath,
                       ScriptedAnswer::envelope(200, "操作成功").after(std::chrono::milliseconds(50)));
        // Kept in a unique_ptr so the holder can be destroyed while the delayed answer is still on
        // its way.
        auto captcha = std::make_unique<SmsCaptchaController>();
        int sent = 0;
        auto running = code_request::run(*captcha, askForCode, [&](const BaseResponse&) { ++sent; });
        captcha.reset();
        // With the holder gone, run yields nullopt, yet onSent still runs once for the sent code.
        QCOMPARE(runTask(std::move(running)), std::nullopt);
        QCOMPARE(sent, 1);
    }

    // With no challenge, the field is hidden and zero high.
    void fieldFollowsItsHolder() {
        SmsCaptchaController captcha;
        kit_events::Window window;
        auto* field = new SmsCaptchaField(captcha, 60);
        window.layout->addWidget(field);
        window.show();
        QVERIFY(!field->isVisible());
        QCOMPARE(field->height(), 0);

        // A challenge shows the field, which reaches its height of 60 only through later event
        // processing, hence QTRY.
        hold(captcha, "k1");
        QVERIFY(field->isVisible());
        QTRY_COMPARE(field->height(), 60);
        QCOMPARE(child<QWidget>(field, u"smsCaptchaPicture"_s)->size(), QSize(86, 36));
        QCOMPARE(child<NormalLumoTextField>(field, u"smsCaptchaInput"_s)->editor()->placeholderText(),
                 u"请输入图形验证码"_s);
        // Typing in the input is copied into the holder's typed code.
        kit_events::userEdit(child<NormalLumoTextField>(field, u"smsCaptchaInput"_s)->editor(), u"ab"_s);
        QCOMPARE(captcha.typedCode(), u"ab"_s);

        // A new challenge empties the input along with the holder's typed code.
        hold(captcha, "k2");
        QCOMPARE(child<NormalLumoTextField>(field, u"smsCaptchaInput"_s)->text(), QString());

        // A click on the picture asks for a new one.
        QTest::mouseClick(child<QWidget>(field, u"smsCaptchaPicture"_s), Qt::LeftButton);
        QTRY_COMPARE(captcha.uuid().startsWith(u"captcha-"_s), true);
        QCOMPARE(server_.recorder().count(kPicturePath), 1u);

        // Clearing the holder hides the field again.
        captcha.clear();
        QVERIFY(!field->isVisible());
    }
};

// Generates a main function that runs SmsCaptchaTest.
QTEST_MAIN(SmsCaptchaTest)
#include "sms_captcha_test.moc"
