/*
 * Tests the expiry pay-type dialog that expiration_pay_type::choose opens. Each test starts the
 * choice as a coroutine through HiDefend::spawn and finds the dialog under the dialog host. It
 * then taps tiles and buttons with QTest and checks which tiles are selected and which code the
 * awaited choice resolved to. The shared Outcome records whether the coroutine finished and what
 * it returned, so a test can assert that nothing is chosen before the next button is tapped. Pay
 * types of the service are loaded into DevicePayTypeNotifier either before the dialog opens or
 * while it is open.
 */
#include "support/test_client.h"

#include "commons/async/hi_defend.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_pay_type_notifier.h"
#include "screen/payment/expiration_pay_type_dialog.h"
#include "screen/shop_kit/pay_type_items.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

using namespace test_client;
using namespace Qt::StringLiterals;

namespace {

// done turns true only after code is stored, so a finished choice with an empty code means the
// dialog ended without a choice, as endsWithoutAChoice expects.
struct Outcome {
    bool done = false;
    std::optional<int> code;
};

// Clicks the middle of the widget so the press lands inside it whatever its size.
void tap(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Gives one flag per tile in tile order, e.g. {true, false} while the first of two tiles is
// selected.
QList<bool> selection(const ExpirationPayTypeDialog& dialog) {
    QList<bool> selected;
    for (PayTypeTile* tile : dialog.tiles()) selected << tile->isSelected();
    return selected;
}

// Builds one service record; the name serves as both id and payName, and a nullptr code gives a
// pay type without a code.
Json payType(const char* name, Json code, const std::string& icon, const char* alias) {
    return Json{{"id", name},     {"payName", name}, {"payType", code},
                {"alias", alias}, {"pcIcon", icon},  {"showTerminal", "pc_client"},
                {"isStart", 1}};
}

}  // namespace

class ExpirationPayTypeDialogTest : public QObject {
    Q_OBJECT

    Account h_;
    // Recreated in each init, so notifier state such as loaded pay types never carries over
    // between tests.
    std::unique_ptr<StateContainer> container_;
    test_support::DialogHost host_;
    // Shared with the coroutine so the record outlives a later open that replaces this pointer.
    std::shared_ptr<Outcome> outcome_;
    // Overlays open at once and toasts stay while the test looks at them.
    ScopedTimings<LumoDialogTimings> dialogTimings_{
        LumoDialogTimings{.toastMs = 60000, .noticeMs = 60000, .dialogOpenMs = 0, .fadeMs = 0}};

    // Opens the dialog as the expiry renewal does and returns it once shown.
    ExpirationPayTypeDialog* open(int initialCode) {
        // A fresh record per open, so done and code never come from an earlier choice.
        outcome_ = std::make_shared<Outcome>();
        // Container, code and outcome are passed as parameters rather than captured: parameters
        // are copied into the coroutine frame, while captures of this temporary lambda would
        // dangle after its first suspension.
        HiDefend::spawn([](StateContainer& container, int code, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
            auto choice = expiration_pay_type::choose(container, code);
            o->code = co_await std::move(choice);
            o->done = true;
        }(*container_, initialCode, outcome_));
        // Looked up right after spawn, so the dialog must exist by then; a null result makes every
        // caller's QVERIFY fail.
        auto* dialog = host_->findChild<ExpirationPayTypeDialog*>();
        if (dialog) dialog->window()->grab();  // lays the frame out before anything is tapped
        return dialog;
    }

    // The service offers: a pay type with code 13, one without a code, one with code 12 whose picture
    // is no web address.
    void offerThreeTypes() {
        h_.server.state().setArea(
            "pay_types", Json::array({payType("聚合支付宝", 13, "/pay_icons/alipay.svg", "alipay"),
                                      payType("聚合微信", nullptr, "/pay_icons/wechat.svg", "wechat"),
                                      payType("本地微信", 12, "file:///tmp/wechat.png", "wechat")}));
        // Waits for the fetch so the notifier holds the three types before the dialog reads them.
        run(container_->get<DevicePayTypeNotifier>().getPayTypeInfo());
        QCOMPARE(container_->get<DevicePayTypeNotifier>().state().payTypes.size(), 3);
    }

  private Q_SLOTS:
    void init() {
        h_.reset();
        container_ = std::make_unique<StateContainer>();
        // The host is 1000 by 700, large enough that its corner lies outside the dialog box used
        // in endsWithoutAChoice.
        host_ = test_support::dialogHost({1000, 700});
        QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
    }
    void cleanup() {
        // The host goes first, so the dialog's widgets are gone before the container they read
        // from.
        host_.reset();
        container_.reset();
    }

    void builtInTypes_data() {
        QTest::addColumn<int>("initialCode");
        QTest::addColumn<QList<int>>("taps");  // tile indexes, in order
        QTest::addColumn<int>("result");
        // Tile 0 is Alipay with code 2 and tile 1 is WeChat with code 1, so initial code 2
        // preselects Alipay.
        QTest::newRow("Alipay as given") << 2 << QList<int>{} << 2;
        QTest::newRow("WeChat tapped") << 2 << QList<int>{1} << 1;
        QTest::newRow("WeChat, then Alipay again") << 2 << QList<int>{1, 0} << 2;
        QTest::newRow("WeChat given") << 1 << QList<int>{} << 1;
    }
    // Without pay types of the service the two built-in ones are offered, Alipay first.
    void builtInTypes() {
        QFETCH(int, initialCode);
        QFETCH(QList<int>, taps);
        QFETCH(int, result);

        ExpirationPayTypeDialog* dialog = open(initialCode);
        QVERIFY(dialog);
        QCOMPARE(dialog->tiles().size(), 2);
        auto* alipay = qobject_cast<PayTypeItem*>(dialog->tiles()[0]);
        auto* wechat = qobject_cast<PayTypeItem*>(dialog->tiles()[1]);
        QVERIFY(alipay && wechat);
        QCOMPARE(alipay->payType(), PayType::aliPay);
        QCOMPARE(wechat->payType(), PayType::wxPay);
        // Initial code 2 gives {true, false}; initial code 1 gives {false, true}.
        QCOMPARE(selection(*dialog), QList<bool>({initialCode == 2, initialCode == 1}));
        auto* box = qobject_cast<LumoDialogBox*>(dialog->parentWidget());
        QVERIFY(box);
        QCOMPARE(box->shownTitle(), u"请选择支付方式"_s);

        // Each tap leaves only that tile selected; taps {1, 0} end at {true, false} and give
        // result 2.
        for (int index : taps) {
            tap(dialog->tiles()[index]);
            QCOMPARE(selection(*dialog), QList<bool>({index == 0, index == 1}));
        }
        // Selecting a tile alone does not finish the choice; only the next button does.
        QVERIFY(!outcome_->done);
        tap(dialog->nextButton());
        // QTRY because the outcome is written only when the coroutine resumes after the dialog
        // closes.
        QTRY_VERIFY(outcome_->done);
        QCOMPARE(outcome_->code, std::optional<int>(result));
    }

    void serviceTypes_data() {
        QTest::addColumn<int>("tapped");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<bool>>("selected");
        QTest::newRow("code 13") << 0 << 13 << QList<bool>{true, false, false};
        // The service type without a code resolves to 1.
        QTest::newRow("no code chooses 1") << 1 << 1 << QList<bool>{false, true, false};
        QTest::newRow("code 12") << 2 << 12 << QList<bool>{false, false, true};
    }
    // The service's pay types in its order; none of them is chosen while the given code is none of theirs.
    void serviceTypes() {
        QFETCH(int, tapped);
        QFETCH(int, result);
        QFETCH(QList<bool>, selected);
        offerThreeTypes();

        ExpirationPayTypeDialog* dialog = open(2);
        QVERIFY(dialog);
        QStringList names;
        for (PayTypeTile* tile : dialog->tiles()) {
            QVERIFY(qobject_cast<PayTypeItemNet*>(tile));
            names << tile->accessibleName();
        }
        QCOMPARE(names, QStringList({u"聚合支付宝"_s, u"聚合微信"_s, u"本地微信"_s}));
        // The given code 2 matches none of 13, no code and 12, so no tile starts selected.
        QCOMPARE(selection(*dialog), QList<bool>({false, false, false}));

        tap(dialog->tiles()[tapped]);
        QCOMPARE(selection(*dialog), selected);
        tap(dialog->nextButton());
        QTRY_VERIFY(outcome_->done);
        QCOMPARE(outcome_->code, std::optional<int>(result));
    }

    // Pictures come from web addresses only.
    void serviceTypePictures() {
        offerThreeTypes();
        ExpirationPayTypeDialog* dialog = open(1);
        QVERIFY(dialog);
        auto* web = qobject_cast<PayTypeItemNet*>(dialog->tiles()[0]);
        auto* local = qobject_cast<PayTypeItemNet*>(dialog->tiles()[2]);
        // Pictures load asynchronously, so the test waits until one arrives.
        QTRY_VERIFY(!web->picture().isNull());
        QTRY_VERIFY(!qobject_cast<PayTypeItemNet*>(dialog->tiles()[1])->picture().isNull());
        QVERIFY(local->picture().isNull());
        QVERIFY(!h_.server.recorder().requests().empty());
        // No request made to the server carries the local file's path.
        for (const auto& request : h_.server.recorder().requests())
            QVERIFY(QString::fromStdString(request.path).indexOf(u"tmp"_s) < 0);
    }

    // Pay types that arrive while the dialog is open replace the built-in ones; the code chosen so far
    // stays chosen where a pay type of the service has it.
    void followsPayTypesArrivingLater() {
        ExpirationPayTypeDialog* dialog = open(2);
        QVERIFY(dialog);
        QCOMPARE(dialog->tiles().size(), 2);
        // The fetch runs while the dialog is open; here the second of the three arriving tiles
        // carries code 13.
        run(container_->get<DevicePayTypeNotifier>().getPayTypeInfo());
        QTRY_COMPARE(test_support::visible<PayTypeItemNet>(*dialog).size(), 3);
        QCOMPARE(test_support::visible<PayTypeItem>(*dialog).size(), 0);
        // The earlier code 2 belongs to none of the arriving types, so nothing stays selected.
        QCOMPARE(selection(*dialog), QList<bool>({false, false, false}));
        tap(dialog->tiles()[1]);
        tap(dialog->nextButton());
        QTRY_VERIFY(outcome_->done);
        QCOMPARE(outcome_->code, std::optional<int>(13));
    }

    void endsWithoutAChoice_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "cancel";
        QTest::newRow("close mark") << "close";
    }
    // A tap beside the dialog keeps it open; cancelling or closing it ends it without a code.
    void endsWithoutAChoice() {
        QFETCH(QString, how);
        ExpirationPayTypeDialog* dialog = open(2);
        QVERIFY(dialog);
        tap(dialog->tiles()[1]);

        auto* box = qobject_cast<LumoDialogBox*>(dialog->parentWidget());
        // Point (5, 5) of the host is outside the box, so the click lands beside the dialog.
        QWidget* beside = host_->childAt(5, 5);
        QVERIFY(beside && beside != box && !box->isAncestorOf(beside));
        QTest::mouseClick(beside, Qt::LeftButton, {}, beside->mapFrom(host_.get(), QPoint(5, 5)));
        // Lets any queued reaction to the outside click run before checking that the choice is
        // still open.
        QCoreApplication::processEvents();
        QVERIFY(!outcome_->done);

        // The cast gives both branches of the conditional one common pointer type.
        tap(how == u"cancel" ? static_cast<QWidget*>(dialog->cancelButton()) : box->closeButton());
        QTRY_VERIFY(outcome_->done);
        QCOMPARE(outcome_->code, std::nullopt);
    }

    // A picture to look at: TLR_SCREENSHOT_DIR names the folder to keep it in.
    void screenshot_data() {
        QTest::addColumn<bool>("serviceTypes");
        QTest::newRow("built-in") << false;
        QTest::newRow("service") << true;
    }
    void screenshot() {
        QFETCH(bool, serviceTypes);
        // Service types are loaded first, and open then passes 13 as the initial code.
        if (serviceTypes) run(container_->get<DevicePayTypeNotifier>().getPayTypeInfo());
        ExpirationPayTypeDialog* dialog = open(serviceTypes ? 13 : 2);
        QVERIFY(dialog);
        for (PayTypeTile* tile : dialog->tiles()) {
            if (auto* net = qobject_cast<PayTypeItemNet*>(tile)) QTRY_VERIFY(!net->picture().isNull());
        }
        const QImage picture = host_->grab().toImage();
        QVERIFY(!picture.isNull());
        // The picture is saved only when the variable names a folder; otherwise the test only
        // checks that the grab is not null.
        const QString folder = qEnvironmentVariable("TLR_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(picture.save(QDir(folder).filePath(serviceTypes ? u"expiration_pay_type_service.png"_s
                                                                    : u"expiration_pay_type_builtin.png"_s)));
    }
};

QTEST_MAIN(ExpirationPayTypeDialogTest)
#include "expiration_pay_type_dialog_test.moc"
