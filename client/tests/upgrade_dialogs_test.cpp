/*
 * Exercises the device upgrade flow: step one (DeviceUpgradeSelectDialog), step two
 * (DeviceUpgradeConfirmationDialog), the history and the instructions, each opened through
 * DeviceToolbarPlugs once plugDeviceMenus has registered them. One DeviceState bench lives for the
 * whole run. Before each test, init() gives the server's phones SPU ids, synchronises them into
 * the cache and reads the grouping back into spuAPhones_ and spuBPhones_. The choice being built
 * is kept in DeviceUpgradeNotifier::state(), which tests read to see what each tap reached. Server
 * answers are scripted per path, the recorder shows what the dialogs sent, and an application-wide
 * event filter notes each toast's icon.
 */
#include "commons/methods.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_cache.h"
#include "provider/device_upgrade_notifier.h"
#include "screen/device/device_menu_openers.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/device_operation/upgrade/device_upgrade_confirmation_dialog.h"
#include "screen/device_operation/upgrade/device_upgrade_select_dialog.h"
#include "screen/device_operation/upgrade/devices_upgrade_history_dialog.h"
#include "screen/device_operation/upgrade/upgrade_phone_lists.h"
#include "screen/device_operation/upgrade/upgrade_phone_query.h"
#include "support/test_client_device_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <algorithm>

using standin::ScriptedAnswer;
using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// Two SPUs of the catalogue's first provider entry, and one the catalogue does not list.
const std::string kSpuA = "1780000000001001";
// Served phones 4 and 5 carry this SPU.
const std::string kSpuB = "1780000000001028";
// Given to every served phone after the sixth, so those phones fall under no provider.
const std::string kRetiredSpu = "31";
// Asked on "下一步" and again in step two whenever the package or agreement changes.
const std::string kQueryPath = "/api/sys/upgrade/v2/queryUpgradeConfigAppUsage";
// The history table's paged query.
const std::string kHistoryPath = "/api/sys/upgrade/v2/queryVeverAverorLog";

// Clicks the widget's centre. On a null widget the failure returns from this helper only.
void click(QWidget* widget) {
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// Clicks the centre of boxRect() rather than of the whole widget.
void tick(LumoCheckbox* box) {
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->boxRect().center());
}

// A picture to look at: TLR_SCREENSHOT_DIR names the folder to keep it in.
void keepPicture(QWidget& window, const QString& name) {
    const QImage picture = window.grab().toImage();
    // The grab must cover the whole window at the screen's pixel ratio.
    QCOMPARE(picture.size(), window.size() * picture.devicePixelRatio());
    const QString folder = qEnvironmentVariable("TLR_SCREENSHOT_DIR");
    if (!folder.isEmpty()) QVERIFY(picture.save(QDir(folder).filePath(name)));
}

// Clicks the centre of the row's first cell, in viewport coordinates.
void clickPhone(DeviceUpgradeSelectDialog* dialog, int row) {
    QTableView* list = dialog->phoneList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(dialog->phoneModel()->index(row, 0)).center());
}

// Runs the cache's coroutine to completion, giving each SPU id with its phones.
QList<std::pair<QString, QList<Device>>> cachedBySeries() {
    return test_support::runTask([]() -> QCoro::Task<QList<std::pair<QString, QList<Device>>>> {
        auto reading = DeviceCache::unowned().getUpgradeDeviceListGroupBySpuId();
        co_return co_await std::move(reading);
    }());
}

// "(6)" gives 6; text with anything else left after removing the parentheses gives 0.
qsizetype countOf(const QLabel* label) {
    QString text = label->text();
    return text.remove(u'(').remove(u')').toLongLong();
}

// Turns a JSON array of strings into a QStringList, keeping its order.
QStringList texts(const Json& list) {
    QStringList out;
    for (const Json& v : list) out << QString::fromStdString(v.get<std::string>());
    return out;
}

}  // namespace

// The two upgrade steps, the history and the instructions, opened from the toolbar's entries against the
// service stand-in with the phones cached in a real database.
class UpgradeDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Registrations from plugDeviceMenus; cleared before tearDown so the menus are unplugged
    // first.
    std::vector<Registration> plugged_;
    // Of the cached phones: four on the first SPU, two on the second, in the cache's order by name.
    QStringList spuAPhones_, spuBPhones_;

    // The icon of each toast shown, by its text.
    QHash<QString, QString> toastIcons_;

    DeviceState& b() { return *bench_; }
    DeviceUpgradeNotifier& holder() { return b().container->get<DeviceUpgradeNotifier>(); }
    DeviceToolbarPlugs& toolbar() { return b().container->get<DeviceToolbarPlugs>(); }

    // The first visible widget of type W in the bench window.
    template <class W>
    W* shown() {
        return test_support::visible<W>(*b().window).value(0);
    }

    // The waits sit in a lambda so a failed QTRY returns from the lambda, not this function. The
    // caller then gets the dialog as found, which is null if it never showed. The dialog counts as
    // ready once loaded, with a first entry row and no loading overlay.
    DeviceUpgradeSelectDialog* openStepOne() {
        toolbar().openUpgradeSelect();
        DeviceUpgradeSelectDialog* dialog = nullptr;
        [&] {
            QTRY_VERIFY((dialog = shown<DeviceUpgradeSelectDialog>()));
            QTRY_VERIFY(dialog->isLoaded() && dialog->entryRow(0));
            QTRY_VERIFY(!b().loadingShown());
        }();
        return dialog;
    }

    // Ticks the first provider and presses "下一步". Step two is ready once the first package "u-12"
    // is chosen and its phone query has answered.
    DeviceUpgradeConfirmationDialog* openStepTwo() {
        DeviceUpgradeSelectDialog* first = openStepOne();
        if (!first) return nullptr;
        tick(first->entryBox(0));
        click(first->nextButton());
        DeviceUpgradeConfirmationDialog* dialog = nullptr;
        [&] {
            QTRY_VERIFY((dialog = shown<DeviceUpgradeConfirmationDialog>()));
            QTRY_COMPARE(holder().state().categoryId, u"u-12"_s);
            QTRY_COMPARE(dialog->phoneQuery().phase(), UpgradePhoneQuery::Phase::ready);
        }();
        return dialog;
    }

    DevicesUpgradeHistoryDialog* openHistory() {
        toolbar().openUpgradeHistory();
        DevicesUpgradeHistoryDialog* dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = shown<DevicesUpgradeHistoryDialog>())); }();
        return dialog;
    }

    // Replaces the whole history list. Ids are numbered from "h-1" because rows.size() is read
    // before each push.
    void serveHistory(const QList<std::pair<std::string, Json>>& records) {
        b().server.state().withArea("notices", [&](Json& notices) {
            Json rows = Json::array();
            for (const auto& [name, status] : records)
                rows.push_back(Json{{"id", "h-" + std::to_string(rows.size() + 1)},
                                    {"oldProductName", name},
                                    {"upgradeStatus", status}});
            notices["upgrade"]["history"] = rows;
        });
    }

    // The display texts of one column, top to bottom as the model holds them.
    QStringList column(DevicesUpgradeHistoryDialog* dialog, int index) {
        QStringList out;
        for (int row = 0; row < dialog->model()->rowCount(); ++row)
            out << dialog->model()->index(row, index).data().toString();
        return out;
    }

    // Clicks 20 px inside the section, in header viewport coordinates.
    void tapHeading(DevicesUpgradeHistoryDialog* dialog, int section) {
        QHeaderView* header = dialog->table()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 20, header->height() / 2));
    }

    // The JSON body of every history request, in the order sent.
    QList<Json> historyRequests() {
        QList<Json> out;
        for (const auto& r : b().server.recorder().requests(kHistoryPath)) out << *r.json;
        return out;
    }

  protected:
    // A later toast with the same text overwrites the icon. Returning false lets every event go on
    // to its target.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* toast = qobject_cast<LumoToastWidget*>(watched); toast && event->type() == QEvent::Show)
            toastIcons_.insert(toast->text(), toast->iconResource());
        return false;
    }

  private Q_SLOTS:
    // The filter is installed on the application so toasts anywhere pass through it.
    void initTestCase() {
        bench_ = std::make_unique<DeviceState>();
        qApp->installEventFilter(this);
    }
    void cleanupTestCase() {
        qApp->removeEventFilter(this);
        bench_.reset();
    }
    // SPU ids are written before synchronise() so the cache groups phones by them, and the menus
    // are plugged after the sync.
    void init() {
        b().setUp();
        toastIcons_.clear();
        spuAPhones_.clear();
        spuBPhones_.clear();
        b().server.state().withArea("devices", [&](Json& phones) {
            for (std::size_t i = 0; i < phones.size(); ++i)
                phones[i]["spuId"] = i < 4 ? kSpuA : i < 6 ? kSpuB : kRetiredSpu;
        });
        b().synchronise();
        plugged_ = device_operations::plugDeviceMenus(*b().container);
        for (const auto& [spu, phones] : cachedBySeries()) {
            for (const Device& d : phones) {
                if (spu == QString::fromStdString(kSpuA)) spuAPhones_ << *d.id;
                if (spu == QString::fromStdString(kSpuB)) spuBPhones_ << *d.id;
            }
        }
        // Guards every test's arithmetic: four phones on the first SPU, two on the second.
        QCOMPARE(spuAPhones_.size(), 4);
        QCOMPARE(spuBPhones_.size(), 2);
    }
    void cleanup() {
        plugged_.clear();
        b().tearDown();
    }

    // The catalogue is loaded on opening; the provider box, an SPU box and a phone's box all reach the
    // upgrade state, and "下一步" follows the choice.
    void ticksReachTheState() {
        auto* dialog = openStepOne();
        QVERIFY(b().shown.contains(u"loading 同步商品信息..."_s));
        // The first provider holds both SPUs, 4 + 2 = 6 phones. The second holds none, so its box
        // is disabled.
        QCOMPARE(dialog->entryCount(0)->text(), u"(6)"_s);
        QCOMPARE(dialog->entryCount(1)->text(), u"(0)"_s);
        QVERIFY(!dialog->entryBox(1)->isEnabled());
        QVERIFY(!dialog->nextButton()->isEnabled());

        // Ticking the provider chooses all six phones, opens it (goodIndex 0), selects its first
        // SPU and fills its box fully.
        tick(dialog->entryBox(0));
        QCOMPARE(holder().state().selectedDeviceIds(), spuAPhones_ + spuBPhones_);
        QCOMPARE(holder().state().goodIndex, 0);
        QCOMPARE(holder().state().spuId, QString::fromStdString(kSpuA));
        QCOMPARE(dialog->entryBox(0)->value(), std::optional<bool>(true));
        // The phone list shows only the selected SPU's four phones.
        QCOMPARE(dialog->phoneModel()->rowCount(), 4);
        QVERIFY(dialog->nextButton()->isEnabled());

        // Unticking one phone leaves the provider and its SPU partly chosen.
        clickPhone(dialog, 1);
        // With one phone unticked, both the provider box and the SPU box report a partial state
        // (nullopt).
        QCOMPARE(holder().state().selectedDeviceIds().size(), 5);
        QVERIFY(!holder().state().selectedDeviceIds().contains(spuAPhones_[1]));
        QCOMPARE(dialog->entryBox(0)->value(), std::nullopt);
        QCOMPARE(dialog->spuBox(0)->value(), std::nullopt);

        // A partial SPU box clears that SPU's phones; the other SPU's stay.
        tick(dialog->spuBox(0));
        QCOMPARE(holder().state().selectedDeviceIds(), spuBPhones_);
        // Clicking the second SPU's row switches the list to its two phones, which are still
        // chosen.
        click(dialog->spuRow(1));
        QCOMPARE(holder().state().spuId, QString::fromStdString(kSpuB));
        QCOMPARE(dialog->phoneModel()->rowCount(), 2);
        QVERIFY(dialog->phoneModel()->isChosen(0));

        // The header row opens and closes its block.
        click(dialog->entryRow(0));
        QCOMPARE(holder().state().goodIndex, -1);
        QVERIFY(!dialog->spuRow(0));
    }

    // The demo data as shipped: every provider of the catalogue has phones to upgrade, and only the one
    // phone of a series the catalogue no longer lists is in none of them.
    void demoPhonesSitUnderTheirProviders() {
        // Setting up again restores the served phones as shipped, undoing init()'s SPU assignment
        // before resyncing.
        plugged_.clear();
        b().setUp();
        b().synchronise();
        plugged_ = device_operations::plugDeviceMenus(*b().container);
        qsizetype cached = 0;
        for (const auto& series : cachedBySeries()) cached += series.second.size();
        auto* dialog = openStepOne();
        QVERIFY(dialog);
        QVERIFY(holder().state().goods.size() > 1);
        qsizetype listed = 0;
        for (int i = 0; i < holder().state().goods.size(); ++i) {
            QVERIFY2(countOf(dialog->entryCount(i)) > 0, qPrintable(dialog->entryCount(i)->text()));
            QVERIFY(dialog->entryBox(i)->isEnabled());
            listed += countOf(dialog->entryCount(i));
        }
        // Every cached phone is listed under some provider except the one whose series the
        // catalogue no longer lists.
        QCOMPARE(listed, cached - 1);
    }

    // A catalogue that cannot be loaded leaves the left column empty and says why.
    void catalogueFailures_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused with a message") << 500 << u"维护中"_s << u"同步商品信息失败：维护中"_s;
        QTest::newRow("refused without one") << 500 << u""_s << u"同步商品信息失败"_s;
        QTest::newRow("no answer") << 0 << u""_s << u"同步商品信息失败"_s;
    }
    void catalogueFailures() {
        QFETCH(int, code);
        QFETCH(QString, msg);
        QFETCH(QString, toast);
        const std::string path = "/api/goods/v3/goods/allInfoCategoryPCV2";
        // Code 0 drops the connection, sticky so every retry is dropped too. Its toast may carry
        // more after the message, hence startsWith below.
        if (code == 0)
            b().server.script(path, ScriptedAnswer::drop(), standin::Times::Sticky);
        else
            b().server.script(path, ScriptedAnswer::envelope(code, msg.toStdString(), nullptr));
        toolbar().openUpgradeSelect();
        DeviceUpgradeSelectDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = shown<DeviceUpgradeSelectDialog>()));
        QTRY_VERIFY(std::any_of(b().shown.begin(), b().shown.end(), [&](const QString& s) {
            return s == u"toast "_s + toast || (code == 0 && s.startsWith(u"toast "_s + toast));
        }));
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(!dialog->entryRow(0));
        QVERIFY(holder().state().goods.isEmpty());
    }

    // "下一步" that finds no package, or is refused, says so and leaves the choice in step 1.
    void nextWithoutPackages_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("toast");
        const QString none = u"未查询到可升级套餐数据，不可升级"_s;
        QTest::newRow("no groups") << 200 << u""_s << u"[{}]"_s << none;
        QTest::newRow("empty groups") << 200 << u""_s << u"[{\"goodsSpuUpgradeVo\":[]}]"_s << none;
        QTest::newRow("first not a record") << 200 << u""_s << u"[3]"_s << none;
        QTest::newRow("refused") << 500 << u"不可升级"_s << u"null"_s << u"不可升级"_s;
        QTest::newRow("refused without a message") << 500 << u""_s << u"null"_s << u"未定义错误"_s;
    }
    void nextWithoutPackages() {
        QFETCH(int, code);
        QFETCH(QString, msg);
        QFETCH(QString, data);
        QFETCH(QString, toast);
        auto* dialog = openStepOne();
        tick(dialog->entryBox(0));
        // Scripted after step one loads, so only the package query gets this answer.
        b().server.script(kQueryPath,
                          ScriptedAnswer::envelope(code, msg.toStdString(), Json::parse(data.toStdString())));
        // Cleared so the checks below see only what "下一步" showed.
        b().shown.clear();
        click(dialog->nextButton());
        QTRY_VERIFY(b().shown.contains(u"toast "_s + toast));
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(b().shown.contains(u"loading 正在查询可升级套餐数据..."_s));
        QVERIFY(dialog->isVisible());
        QVERIFY(!shown<DeviceUpgradeConfirmationDialog>());
        // The failed query leaves the step-one selection untouched.
        QCOMPARE(holder().state().selectedDeviceIds(), spuAPhones_ + spuBPhones_);
    }

    void cancellingClearsTheChoice() {
        auto* dialog = openStepOne();
        tick(dialog->entryBox(0));
        click(dialog->cancelButton());
        QTRY_VERIFY(!shown<DeviceUpgradeSelectDialog>());
        // Cancel empties the chosen phones and closes the open provider.
        QVERIFY(holder().state().selectedDevices.isEmpty());
        QCOMPARE(holder().state().goodIndex, -1);
    }

    // The instructions open over the first step and close alone.
    void instructionsOverStepOne() {
        auto* dialog = openStepOne();
        QTest::mouseClick(dialog->instructionsLink(), Qt::LeftButton);
        DevicesUpgradeInstructionsDialog* rules = nullptr;
        QTRY_VERIFY((rules = shown<DevicesUpgradeInstructionsDialog>()));
        click(rules->closeButton());
        QTRY_VERIFY(!shown<DevicesUpgradeInstructionsDialog>());
        QVERIFY(dialog->isVisible());
    }

    // The first group offers no package: the second is opened with its first package, the phones the
    // service lists for it are shown, and "确定" waits for the agreement.
    void stepTwoOpensTheFirstGroupWithPackages() {
        auto* dialog = openStepTwo();
        QVERIFY(!shown<DeviceUpgradeSelectDialog>());
        // Index 1 is the second group, the first with packages.
        QCOMPARE(holder().state().spuIndex, 1);
        QCOMPARE(dialog->packageRows().size(), 2);
        // The first group's query may reach the service after the second's: the one for "u-12" is looked for.
        const auto queries = b().server.recorder().requests(kQueryPath);
        // The last query for "u-12" is searched for from the end, since queries may arrive out of
        // order.
        const auto forPackage = std::find_if(queries.rbegin(), queries.rend(), [](const auto& query) {
            return query.json && query.json->value("upgradeCategoryId", Json()) == Json("u-12");
        });
        QVERIFY(forPackage != queries.rend());
        const Json asked = *forPackage->json;
        // The phones chosen in step one are sent, in cache order.
        QCOMPARE(texts(asked.at("userProductIds")), spuAPhones_ + spuBPhones_);
        QCOMPARE(dialog->listedModel()->rowCount(), 6);
        // "确定" stays disabled until the agreement is ticked.
        QVERIFY(!dialog->confirmButton()->isEnabled());
        tick(dialog->agreementBox());
        // Ticking the agreement asks again, so the query is awaited before the button is checked.
        QTRY_COMPARE(dialog->phoneQuery().phase(), UpgradePhoneQuery::Phase::ready);
        QVERIFY(dialog->confirmButton()->isEnabled());
    }

    // A tap on a group's header: switching to another group chooses its first package; closing the open
    // group, or opening one while none is open, keeps the chosen package.
    void groupHeaders() {
        auto* dialog = openStepTwo();
        struct Step {
            int group;
            int spuIndex;
            QString categoryId;
        };
        // From group 1 open: tapping 2 switches and picks its first package "u-14"; tapping 2
        // again closes it (-1), keeping "u-14". Tapping 1 with none open keeps "u-14". Tapping 0,
        // a group with no package, keeps it too.
        const QList<Step> steps{{2, 2, u"u-14"_s}, {2, -1, u"u-14"_s}, {1, 1, u"u-14"_s}, {0, 0, u"u-14"_s}};
        for (const Step& step : steps) {
            click(dialog->groupRow(step.group));
            QCOMPARE(holder().state().spuIndex, step.spuIndex);
            QCOMPARE(holder().state().categoryId, step.categoryId);
        }
        // The package stays chosen while its group is closed, and is what the phone list was asked for.
        QTRY_COMPARE(dialog->phoneQuery().phase(), UpgradePhoneQuery::Phase::ready);
        // The last package query asked for "u-14".
        QCOMPARE(b().server.recorder().requests(kQueryPath).back().json->at("upgradeCategoryId"),
                 Json("u-14"));
        // Group 0 is open and offers no package, so no package rows are shown.
        QVERIFY(dialog->packageRows().isEmpty());
    }

    // The agreement link opens the user agreement in the external browser.
    void agreementLinkOpensTheAgreement() {
        auto* dialog = openStepTwo();
        std::vector<QUrl> opened;
        // URLs are recorded instead of opened, and the substitute reports success. The
        // Registration undoes it at the end of the test.
        const Registration opener = methods::substituteUrlOpenerForTesting(
            [&](const QUrl& url) { return opened.push_back(url), true; });
        QTest::mouseClick(dialog->agreementLink(), Qt::LeftButton);
        QTRY_COMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened.front(), QUrl(ServiceAddresses::current().agreementPages + u"vipagreement.html"_s));
    }

    // With no phone listed for the package, the agreement alone does not enable "确定".
    void nothingListedKeepsConfirmDisabled() {
        auto* dialog = openStepTwo();
        // Sticky, so every repeated query gets an empty phone list.
        b().server.script(
            kQueryPath,
            ScriptedAnswer::envelope(200, "", Json::array({Json{{"userProductList", Json::array()}}})),
            standin::Times::Sticky);
        tick(dialog->agreementBox());
        QCOMPARE(dialog->phoneArea()->currentIndex(), 0);  // the spinner while it asks again
        QTRY_COMPARE(dialog->phoneQuery().phase(), UpgradePhoneQuery::Phase::ready);
        QCOMPARE(dialog->listedModel()->rowCount(), 0);
        QVERIFY(!dialog->confirmButton()->isEnabled());
    }

    // "确定" sends the phones the service listed for the chosen package, not those chosen in step 1; the
    // success resets the choice, closes the step and opens the history.
    void confirmSendsTheListedPhones() {
        auto* dialog = openStepTwo();
        const QString listed = spuAPhones_[2];
        // Every query now lists only the third SPU-A phone, so "确定" must send that one phone.
        b().server.script(
            kQueryPath,
            ScriptedAnswer::envelope(
                200, "",
                Json::array({Json{{"goodsSpuUpgradeVo", Json::array()},
                                  {"userProductList",
                                   Json::array({Json{{"id", listed.toStdString()}, {"name", "listed"}}})}}})),
            standin::Times::Sticky);
        // The second package row chooses "u-12p".
        click(dialog->packageRows().at(1));
        QCOMPARE(holder().state().categoryId, u"u-12p"_s);
        tick(dialog->agreementBox());
        QTRY_VERIFY(dialog->confirmButton()->isEnabled());
        QCOMPARE(dialog->listedModel()->rowCount(), 1);
        // Cleared so the checks below see only what "确定" caused.
        b().server.recorder().clear();
        b().shown.clear();
        click(dialog->confirmButton());
        QTRY_VERIFY(shown<DevicesUpgradeHistoryDialog>());
        QTRY_VERIFY(!shown<DeviceUpgradeConfirmationDialog>());
        QTRY_VERIFY(!b().loadingShown());

        const auto sent = b().server.recorder().requests("/api/order/batch/upgradeV2");
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(texts(sent.front().json->at("userProductIds")), QStringList{listed});
        QCOMPARE(sent.front().json->at("upgradeCategoryId"), Json("u-12p"));
        QVERIFY(b().shown.contains(u"loading 正在升级云机..."_s));
        QVERIFY(b().shown.contains(u"toast 请升级成功后主动刷新设备列表更新数据"_s));
        // The test expects the success message to be shown with the failure icon.
        QCOMPARE(toastIcons_.value(u"请升级成功后主动刷新设备列表更新数据"_s),
                 u":/icons/toast_failure.svg"_s);
        QVERIFY(holder().state().selectedDevices.isEmpty());
        QCOMPARE(holder().state().categoryId, QString());
        QCOMPARE(holder().state().spuIndex, -1);
        // The success sends no further package query.
        QCOMPARE(b().server.recorder().requests(kQueryPath).size(), 0u);
    }

    void refusedUpgradeKeepsTheStep() {
        auto* dialog = openStepTwo();
        tick(dialog->agreementBox());
        QTRY_VERIFY(dialog->confirmButton()->isEnabled());
        // A one-off refusal for the upgrade order.
        b().server.script("/api/order/batch/upgradeV2", ScriptedAnswer::envelope(500, "库存不足", nullptr));
        b().shown.clear();
        click(dialog->confirmButton());
        QTRY_VERIFY(b().shown.contains(u"toast 库存不足"_s));
        QTRY_VERIFY(!b().loadingShown());
        QVERIFY(dialog->isVisible());
        // The refusal keeps the chosen package and the open step.
        QCOMPARE(holder().state().categoryId, u"u-12"_s);
        QVERIFY(!shown<DevicesUpgradeHistoryDialog>());
    }

    // The page the table shows, as the service is asked for it.
    void historyPages_data() {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageNum");
        QTest::newRow("opening") << 10 << 1 << 1;
        QTest::newRow("third of twenty") << 20 << 3 << 3;
        QTest::newRow("second of fifty") << 50 << 2 << 2;
    }
    void historyPages() {
        QFETCH(int, pageSize);
        QFETCH(int, page);
        QFETCH(int, pageNum);
        QList<std::pair<std::string, Json>> records;
        // 130 records are enough for the third page of twenty and the second of fifty.
        for (int i = 0; i < 130; ++i) records.push_back({"phone-" + std::to_string(i), 0});
        serveHistory(records);
        auto* dialog = openHistory();
        QTRY_COMPARE(dialog->model()->rowCount(), 10);
        QCOMPARE(historyRequests().size(), 1);
        // The first request always asks for page 1 of 10.
        QCOMPARE(historyRequests().back(), (Json{{"pageNum", 1}, {"pageSize", 10}}));
        QComboBox* sizes = dialog->pager()->pageSizeBox();
        if (pageSize != 10) {
            // setCurrentIndex alone does not emit activated, so the signal is raised by hand as a
            // user choice would.
            sizes->setCurrentIndex(int(DevicesUpgradeHistoryDialog::pageSizes.indexOf(pageSize)));
            Q_EMIT sizes->activated(sizes->currentIndex());
            QTRY_COMPARE(dialog->model()->rowCount(), pageSize);
        }
        // The paginator counts from 0: page 3 is navigateToPage(2) and is sent as pageNum 3.
        if (page != 1) dialog->pager()->paginator()->navigateToPage(page - 1);
        QTRY_COMPARE(historyRequests().back(), (Json{{"pageNum", pageNum}, {"pageSize", pageSize}}));
        // The first row is record (pageNum - 1) × pageSize; page 3 of 20 starts at "phone-40".
        QTRY_COMPARE(column(dialog, 0).value(0), u"phone-"_s + QString::number((pageNum - 1) * pageSize));
        QCOMPARE(dialog->model()->rowCount(), pageSize);
    }

    // Heading taps order the page on screen without asking the service; a page move drops the order.
    void sortingSendsNothing() {
        // The first page holds b, a, c and seven z's. The ten z's also fill the second page with
        // the last three.
        QList<std::pair<std::string, Json>> records{{"b", 1}, {"a", 0}, {"c", -1}};
        for (int i = 0; i < 10; ++i) records.push_back({"z", 2});
        serveHistory(records);
        auto* dialog = openHistory();
        QTRY_COMPARE(dialog->model()->rowCount(), 10);
        b().server.recorder().clear();

        // Ascending puts a, b, c first; a second tap makes it descending, with the z's first and
        // c, b, a in the last three rows.
        tapHeading(dialog, 0);
        QCOMPARE(column(dialog, 0).mid(0, 3), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(dialog->model()->sortPicture(0), u":/svg/auth_sort_asc.svg"_s);
        tapHeading(dialog, 0);
        QCOMPARE(column(dialog, 0).mid(0, 3), (QStringList{u"z"_s, u"z"_s, u"z"_s}));
        QCOMPARE(column(dialog, 0).mid(7), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
        QCOMPARE(dialog->model()->sortPicture(0), u":/svg/auth_sort_desc.svg"_s);
        // Tapping the status column re-sorts by it and resets the name column's sort picture.
        tapHeading(dialog, 1);
        QCOMPARE(column(dialog, 1).mid(0, 4), (QStringList{u"失败"_s, u"成功"_s, u"升级中"_s, u"未知"_s}));
        QCOMPARE(dialog->model()->sortPicture(0), u":/svg/auth_sort_init.svg"_s);
        QCOMPARE(historyRequests().size(), 0);

        // Page index 1 is the second page: the three remaining z's, fetched with no order applied.
        dialog->pager()->paginator()->navigateToPage(1);
        QTRY_COMPARE(historyRequests().size(), 1);
        QCOMPARE(dialog->model()->sortPicture(1), u":/svg/auth_sort_init.svg"_s);
        QTRY_COMPARE(column(dialog, 0), (QStringList{u"z"_s, u"z"_s, u"z"_s}));
    }

    void emptyAndErrorViews() {
        serveHistory({});
        // A one-off refusal, so the retry gets the empty list and shows the empty view.
        b().server.script(kHistoryPath, ScriptedAnswer::envelope(500, "busy", nullptr));
        auto* dialog = openHistory();
        QTRY_VERIFY(dialog->errorView()->isVisible());
        QVERIFY(!dialog->emptyView()->isVisible());
        click(dialog->retryButton());
        QTRY_VERIFY(dialog->emptyView()->isVisible());
        QVERIFY(!dialog->errorView()->isVisible());
        QCOMPARE(historyRequests().size(), 2);
    }

    // Pictures of the two steps, the rules and the history for a person to judge.
    void screenshots() {
        // A fixed size keeps the pictures comparable between runs.
        b().window->resize(1280, 760);
        auto* first = openStepOne();
        tick(first->entryBox(0));
        clickPhone(first, 3);
        keepPicture(*b().window, u"upgrade_select.png"_s);
        QTest::mouseClick(first->instructionsLink(), Qt::LeftButton);
        DevicesUpgradeInstructionsDialog* rules = nullptr;
        QTRY_VERIFY((rules = shown<DevicesUpgradeInstructionsDialog>()));
        keepPicture(*b().window, u"upgrade_instructions.png"_s);
        click(rules->closeButton());
        QTRY_VERIFY(!shown<DevicesUpgradeInstructionsDialog>());
        click(first->nextButton());
        DeviceUpgradeConfirmationDialog* second = nullptr;
        QTRY_VERIFY((second = shown<DeviceUpgradeConfirmationDialog>()));
        QTRY_COMPARE(second->phoneQuery().phase(), UpgradePhoneQuery::Phase::ready);
        QTRY_COMPARE(holder().state().categoryId, u"u-12"_s);
        tick(second->agreementBox());
        QTRY_VERIFY(second->confirmButton()->isEnabled());
        keepPicture(*b().window, u"upgrade_confirm.png"_s);
        // Served before cancelling, so the history opened below reads these four rows.
        serveHistory({{"云手机-01", 0}, {"云手机-02", -1}, {"云手机-03", 1}, {"云手机-04", 7}});
        click(second->cancelButton());
        QTRY_VERIFY(!shown<DeviceUpgradeConfirmationDialog>());
        auto* history = openHistory();
        QTRY_COMPARE(history->model()->rowCount(), 4);
        keepPicture(*b().window, u"upgrade_history.png"_s);
    }
};

// QTEST_MAIN supplies main() for this test object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(UpgradeDialogsTest)
#include "upgrade_dialogs_test.moc"
