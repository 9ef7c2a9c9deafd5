/*
 * Checks that each GET routine which changes something on the service sends its request at most
 * once when the connection drops before the answer. A static table pairs each routine with a row
 * name, the path it reaches and a coroutine that runs it and returns the failure text the caller
 * would see. The two `failureOf` overloads turn both return shapes into that text. The data
 * function makes one row per table index. The test scripts a sticky drop on the row's path, opens
 * a kept-alive connection, clears the recorder, runs the call, and then counts what reached the
 * path.
 */
#include "commons/network/request/utils/device_command_module.h"
#include "commons/network/request/utils/device_settings_module.h"
#include "commons/network/request/utils/notice_module.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/network/request/utils/proxy_module.h"
#include "commons/network/request/utils/user_module.h"
#include "support/test_client.h"

#include <QTest>

using namespace test_client;
using standin::ScriptedAnswer;
using standin::Times;
using namespace Qt::StringLiterals;

namespace {

// What the caller learns of a failed call: the failure's message, or the envelope's for the routines
// that answer with one.
QCoro::Task<QString> failureOf(QCoro::Task<ApiResponse<BaseResponse>> call) {
    // The task is moved in because a `QCoro::Task` is awaited once; a routine that unexpectedly
    // succeeds yields "completed", so the comparison with the failure text fails visibly.
    const ApiResponse<BaseResponse> answer = co_await std::move(call);
    if (answer.isCompleted()) co_return u"completed"_s;
    // Without a message, or with a message lacking `msg`, the result is the empty string and the
    // comparison with "连接异常" fails.
    co_return answer.message ? answer.message->msg().value_or(QString()) : QString();
}
QCoro::Task<QString> failureOf(QCoro::Task<BaseResponse> call) {
    // Routines that answer with a bare envelope report their failure through `msg`; an absent one
    // becomes the empty string.
    const BaseResponse answer = co_await std::move(call);
    co_return answer.msg.value_or(QString());
}

// A GET whose routine changes something on the service, and the path it goes to.
struct ActingGet {
    // Also used as the data row's name, so each row is reported under the routine it drives.
    const char* name;
    std::string path;
    // Each lambda builds a fresh coroutine on every call, so a row can run its routine any number
    // of times.
    std::function<QCoro::Task<QString>()> call;
    // A step that only reads goes first on the same path (the random models): it is answered.
    std::optional<Json> readFirst = std::nullopt;
};

// Shared captcha inputs for every routine that sends a code; the dropped answer makes their values
// irrelevant to the outcome.
const QString kCaptcha = u"a7k2"_s, kCaptchaToken = u"cap-1"_s;

// A function-local static built on first use: the data function and the test both index this one
// table, so a row's index always names the same entry.
const std::vector<ActingGet>& actingGets() {
    static const std::vector<ActingGet> table = {
        {"removeDaemonPlan", "/api/guardPlan/deleteGuardPlan",
         [] {
             return failureOf(device_module::removeDaemonPlan({{u"planId"_s, u"9001"_s}}));
         }},
        {"orderCancel", "/api/order/cancel/7788",
         [] { return failureOf(payment_module::orderCancel(u"7788"_s)); }},
        {"replaceDevices", "/api/phone/newPhone3",
         [] { return failureOf(device_module::replaceDevices(u"100001"_s, 1)); }},
        {"changeDeviceBrandZeb", "/api/userProduct/cloud/zeb/randomMobile",
         [] {
             // Both zeb entries go to the same path; the test scripts the brand list these
             // routines consult (see the path check in the test), so that both actually send their
             // request.
             return failureOf(
                 device_module::changeDeviceBrandZeb({{u"podIds"_s, u"zeb-1"_s}, {u"brandId"_s, u"31"_s}}));
         }},
        {"changeDeviceBrandZebRandom", "/api/userProduct/cloud/zeb/randomMobile",
         [] {
             return failureOf(
                 device_module::changeDeviceBrandZebRandom({QStringList{u"zeb-1"_s}, std::nullopt}));
         }},
        {"batchManger random model", "/api/userProduct/randomMobile",
         [] {
             // The only entry with `readFirst`: the service answers the first GET on the path with
             // the model data, and the acting GET that follows is dropped, so two requests are
             // expected.
             return failureOf(device_module::batchManger({QStringList{u"100001"_s}, std::nullopt},
                                                         BatchOperation::randomModel, u"huaweiyun"_s));
         },
         Json{{"code", 200}, {"msg", "ok"}, {"data", {{"mbId", 12}}}}},
        {"smsLoginCode", "/api/public/sms/send/login/v4",
         [] { return failureOf(user_module::smsLoginCode(kDemoMobile, kCaptcha, kCaptchaToken)); }},
        {"getVerificationCode e-mail", "/api/public/email/send/thirdLoginV1",
         [] {
             return failureOf(
                 user_module::getVerificationCode(1, kCaptcha, kCaptchaToken, kDemoEmail, kDemoMobile));
         }},
        {"getVerificationCode SMS", "/api/public/mobile/newDeviceV1",
         [] {
             return failureOf(
                 user_module::getVerificationCode(2, kCaptcha, kCaptchaToken, std::nullopt, kDemoMobile));
         }},
        {"getResetCode", "/api/public/reset/pwd/codeV1",
         [] { return failureOf(user_module::getResetCode(kDemoMobile, kCaptcha, kCaptchaToken)); }},
        {"getForgetCode e-mail", "/api/update/pwd/email/codeV1",
         [] { return failureOf(user_module::getForgetCode(1, kDemoMobile, kCaptchaToken, kCaptcha)); }},
        {"getEmailBindCode unbind", "/api/email/unbind/codeV1",
         [] { return failureOf(user_module::getEmailBindCode(1, kCaptcha, kCaptchaToken, std::nullopt)); }},
        {"getEmailBindCode bind", "/api/email/binding/codeV1",
         [] { return failureOf(user_module::getEmailBindCode(2, kCaptcha, kCaptchaToken, kDemoEmail)); }},
        {"getMobileSecurityCode e-mail", "/api/email/securityCodeV1",
         [] { return failureOf(user_module::getMobileSecurityCode(1, kCaptcha, kCaptchaToken)); }},
        {"getMobileSecurityCode SMS", "/api/mobile/securityCodeV1",
         [] { return failureOf(user_module::getMobileSecurityCode(2, kCaptcha, kCaptchaToken)); }},
        {"getSetVerificationCode e-mail close", "/api/email/second/verify/close/codeV1",
         [] { return failureOf(user_module::getSetVerificationCode(1, 1, kCaptcha, kCaptchaToken)); }},
        {"getSetVerificationCode e-mail open", "/api/email/second/verify/open/codeV1",
         [] { return failureOf(user_module::getSetVerificationCode(1, 0, kCaptcha, kCaptchaToken)); }},
        {"getSetVerificationCode SMS close", "/api/sms/second/verify/close/codeV1",
         [] { return failureOf(user_module::getSetVerificationCode(2, 1, kCaptcha, kCaptchaToken)); }},
        {"getSetVerificationCode SMS open", "/api/sms/second/verify/open/codeV1",
         [] { return failureOf(user_module::getSetVerificationCode(2, 0, kCaptcha, kCaptchaToken)); }},
        {"logout", "/api/logout", [] { return failureOf(user_module::logout()); }},
        {"getAnnouncementDetail marks a notice read", "/api/userNotice/getNotice",
         [] { return failureOf(device_module::getAnnouncementDetail(u"501"_s)); }},
    };
    return table;
}

}  // namespace

// GETs that change something on the service (delete, cancel, replace, change a model, send a code, sign
// out, mark read) reach it once at most: a connection that closes before the answer is a failure the user
// sees, never a second deletion or a second text message.
class ActingRequestsTest : public QObject {
    Q_OBJECT

    Account account_;

  private Q_SLOTS:
    // Resetting before signing in gives every data row a fresh account and a fresh scripted
    // service.
    void init() {
        account_.reset();
        account_.signIn();
    }

    void reachesTheServiceOnce_data() {
        QTest::addColumn<int>("index");
        // The table's name labels the row, and the index stored as an int is looked up again in
        // the test.
        for (std::size_t i = 0; i < actingGets().size(); ++i) QTest::newRow(actingGets()[i].name) << int(i);
    }
    void reachesTheServiceOnce() {
        QFETCH(int, index);
        const ActingGet& acting = actingGets()[std::size_t(index)];
        auto& server = account_.server;
        // The zeb routines read the brand list first; the scripted list offers brand "31", the id
        // both entries name.
        if (acting.path == "/api/userProduct/cloud/zeb/randomMobile") {
            server.script(
                "/api/mobileBrand/zeb/list",
                ScriptedAnswer::json(Json{{"code", 200}, {"data", {{{"children", {{{"brandId", "31"}}}}}}}}));
        }
        // Scripted ahead of the sticky drop, so the reading step is answered before the drop
        // applies.
        if (acting.readFirst) server.script(acting.path, ScriptedAnswer::json(*acting.readFirst));
        // `Times::Sticky` keeps the drop for every later request on the path, so a retry would
        // also fail and be recorded, raising the count.
        server.script(acting.path, ScriptedAnswer::drop(), Times::Sticky);
        // A kept-alive connection to the service, as any earlier call leaves behind.
        QVERIFY(run(device_module::getNoticeAllRead()).isCompleted());
        // Clearing after the warm-up call means only the acting call's requests are counted.
        server.recorder().clear();

        const QString failure = run(acting.call());

        QCOMPARE(failure, u"连接异常"_s);
        // One request, or two for the entry that reads first: any resend on a dropped connection
        // raises this count.
        QCOMPARE(server.recorder().count(acting.path), std::size_t(acting.readFirst ? 2 : 1));
        // The last request is still a GET, so the drop was not answered by repeating the call with
        // another method.
        QCOMPARE(server.recorder().last(acting.path)->method, std::string("GET"));
    }
};

QTEST_MAIN(ActingRequestsTest)
#include "acting_requests_test.moc"
