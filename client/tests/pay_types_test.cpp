/*
 * Fetches pay types through DevicePayTypeNotifier from the scripted test server. A first fetch
 * loads the demo types, and a second fetch meets a scripted answer. The test then checks the kept
 * codes, how many changes the holder publishes and which failure toast reaches the container's
 * recording overlay. Other slots check the offered types' icon URLs, the built-in PayType
 * constants and the exact JSON body that payment_module::orderRenew sends for an expiry-reminder
 * renewal. init resets the Account h_ before each slot.
 */
#include "support/test_client.h"

#include "commons/network/request/utils/payment_module.h"
#include "provider/device_pay_type_notifier.h"
#include "support/recording_overlay.h"

#include <QFile>
#include <QTest>

using namespace test_client;
using standin::ScriptedAnswer;
using namespace Qt::StringLiterals;

namespace {

// Maps each type to its code, with -1 for a type that has none, so whole lists compare in one
// QCOMPARE.
QList<qint64> codesOf(const DevicePayTypeState& state) {
    QList<qint64> codes;
    for (const PayTypeData& type : state.payTypes) codes << type.payType.value_or(-1);
    return codes;
}

}  // namespace

class PayTypesTest : public QObject {
    Q_OBJECT

    Account h_;

  private Q_SLOTS:
    void init() { h_.reset(); }

    // The holder first holds the demo service's pay types, then asks again and meets `answer`.
    void secondFetch_data() {
        // secondFetch reads this column as follows. "none offered" empties the server's pay_types
        // area, "drop" scripts a dropped connection and "number" scripts a bare JSON number.
        // "normal" scripts nothing, and any other value is split at its first space into an
        // envelope code and message.
        QTest::addColumn<QString>(
            "answer");  // "normal", "none offered", "drop", or an envelope code and message
        QTest::addColumn<QList<qint64>>("codes");
        QTest::addColumn<QString>("toast");  // how the toast begins; empty: no toast
        // These are the codes the first fetch yields, and every failing second fetch must leave
        // them in place.
        const QList<qint64> demo{12, 13, 1};
        QTest::newRow("offered again") << "normal" << demo << "";
        QTest::newRow("none offered any more") << "none offered" << QList<qint64>{} << "";
        // An envelope of 200 with an empty message and no list clears the held types, just as an
        // empty list does.
        QTest::newRow("answer without a list") << "200" << QList<qint64>{} << "";
        QTest::newRow("refused with a message")
            << "500 支付通道维护中" << demo << "获取支付方式失败：支付通道维护中";
        QTest::newRow("refused without a message") << "500" << demo << "获取支付方式失败";
        QTest::newRow("transport failure") << "drop" << demo << "获取支付方式失败";
        // A toast ending in ": " is matched as a prefix and must have more text after it; see the
        // check at the end of secondFetch.
        QTest::newRow("answer of the wrong shape") << "number" << demo << "获取支付方式失败: ";
    }
    void secondFetch() {
        QFETCH(QString, answer);
        QFETCH(QList<qint64>, codes);
        QFETCH(QString, toast);

        // No window: the holder's toasts go to the recording overlay of its container.
        StateContainer container;
        const auto& overlay = test_support::RecordingOverlay::into(container);
        auto& holder = container.get<DevicePayTypeNotifier>();
        QVERIFY(holder.state().payTypes.isEmpty());
        run(holder.getPayTypeInfo());
        QCOMPARE(codesOf(holder.state()), QList<qint64>({12, 13, 1}));
        QCOMPARE(overlay.toasts, QStringList());

        const QString path = QStringLiteral("/api/paymentMethod/getPayType");
        if (answer == u"none offered") {
            h_.server.state().setArea("pay_types", Json::array());
        } else if (answer == u"drop") {
            // Sticky: the network stack resends a GET once when a kept-alive connection is dropped.
            h_.server.script(path.toStdString(), ScriptedAnswer::drop(), standin::Times::Sticky);
        } else if (answer == u"number") {
            // A plain JSON number where an envelope object is expected.
            h_.server.script(path.toStdString(), ScriptedAnswer::json(Json(200)));
        } else if (answer != u"normal") {
            // For "500 支付通道维护中", section(' ', 1) gives the message and section(' ', 0, 0) gives
            // the code 500. For "500" alone, the message is empty.
            const QString message = answer.section(u' ', 1);
            h_.server.script(path.toStdString(), ScriptedAnswer::envelope(answer.section(u' ', 0, 0).toInt(),
                                                                          message.toStdString()));
        }
        int published = 0;
        connect(&holder, &NotifierBase::changed, this, [&] { ++published; });
        run(holder.getPayTypeInfo());

        QCOMPARE(codesOf(holder.state()), codes);
        // An answer that empties the list publishes exactly one change. One that keeps the demo
        // codes publishes none, and that includes every failure row.
        QCOMPARE(published, codes.isEmpty() ? 1 : 0);
        const QStringList& toasts = overlay.toasts;
        if (toast.isEmpty()) {
            QCOMPARE(toasts, QStringList());
        } else {
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(overlay.toastSuccess, QList<std::optional<bool>>({false}));
            // A trailing ": " selects a prefix match: the toast must start with the expected text
            // and be longer than it. Otherwise the toast must match exactly.
            QVERIFY2(toast.endsWith(u": ") ? toasts.first().startsWith(toast) && toasts.first() != toast
                                           : toasts.first() == toast,
                     qPrintable(toasts.first()));
        }
    }

    // Only the pay types the service started for this client, in its order, with their pictures on
    // the service's own address.
    void offeredTypesAndTheirPictures() {
        StateContainer container;
        auto& holder = container.get<DevicePayTypeNotifier>();
        run(holder.getPayTypeInfo());
        const QList<PayTypeData>& offered = holder.state().payTypes;
        // Three types, the same count as the demo codes 12, 13 and 1 in secondFetch.
        QCOMPARE(offered.size(), 3);
        QCOMPARE(offered[0].payName, std::optional<QString>(u"微信支付"_s));
        for (const PayTypeData& type : offered) {
            const QUrl icon(type.pcIcon.value_or(QString()));
            QCOMPARE(icon.scheme(), u"http"_s);
            // Each icon must use http and the test server's host, whatever path it has.
            QCOMPARE(icon.host(), QUrl(QString::fromStdString(h_.server.baseUrl())).host());
        }
    }

    void builtInPayTypes() {
        QCOMPARE(PayType::builtIns(), QList<PayType>({PayType::aliPay, PayType::wxPay}));
        QCOMPARE(PayType::aliPay.code, 2);
        QCOMPARE(PayType::wxPay.code, 1);
        // wxPay (code 1) orders before aliPay (code 2), even though builtIns lists aliPay first.
        QVERIFY(PayType::wxPay < PayType::aliPay);
        QCOMPARE(PayType::aliPay.toString(), u"PayType(2, 支付宝支付)"_s);
        for (const PayType& type : PayType::builtIns())
            QVERIFY2(QFile::exists(type.icon), qPrintable(type.icon));
    }

    // The renewal an expiry reminder orders: its one phone with the accelerator, every key in the
    // service's order, the unused ones null.
    void expiryRenewalOrderBody() {
        // Cleared first, so the one recorded request is the renewal order itself.
        h_.server.recorder().clear();
        const auto request =
            RequestOrderRenew::forExpiryReminder(u"1782000000001007"_s, u"ER88"_s, u"5000123"_s);
        run(payment_module::orderRenew(request));
        const auto requests = h_.server.recorder().requests();
        QCOMPARE(requests.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(requests.front().path), u"/api/v2/order/submitRenewal"_s);
        // Compared as exact text: the key order is fixed, and unused keys appear as null rather
        // than being left out.
        QCOMPARE(QString::fromStdString(requests.front().body),
                 u"{\"skuId\":\"1782000000001007\",\"expirationReminderId\":\"ER88\",\"activityId\":null,"
                 u"\"collectId\":null,\"ladderId\":null,\"userProductIds\":[\"5000123\"],"
                 u"\"renewalSeconds\":null,\"isBuyAccelerator\":1}"_s);
    }
};

QTEST_MAIN(PayTypesTest)
#include "pay_types_test.moc"
