/*
 * Drives PreviewTileActions over a real PreviewGridView on the DeviceState bench: the tests click
 * tile zones or send context-menu events, then check host calls, recorded service requests, the
 * manager's state and which dialogs and toasts appear. init() resets the bench and empties the
 * consent list. Most functions then call showGrid(), which picks four phones, clears recorded
 * calls and stream entries, and builds the grid and its actions. Tests inject stream entries with
 * setTokensCacheMap to set each tile's standing without a live stream. cleanup() waits out every
 * phone's open throttle before it deletes the grid and tears the bench down.
 */
#include "screen/device/grid/preview_tile_actions.h"
#include "commons/async/hi_defend.h"
#include "commons/settings.h"
#include "commons/state/throttler.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_manager_notifier.h"
#include "screen/device/grid/preview_grid_view.h"
#include "screen/device/toolbar/device_menu_plugs.h"
#include "screen/device_operation/device_cancel_auth_dialog.h"
#include "screen/device_operation/device_power_dialogs.h"
#include "screen/device_operation/device_question_dialogs.h"
#include "support/stream_entries.h"
#include "support/test_client_device_state.h"

#include <QClipboard>

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <set>

using test_client::DeviceState;
using test_client::kDemoMobile;
using test_client::ToastWatcher;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

// Host call that openForms() counts to tell whether a click opened the control window.
const QString kOpenForm = u"TLR-Native_OpenOperationForm"_s;
// Service path whose recorded request count shows that a reconnect asked for credentials.
const char* kCredentials = "/api/phone/connect/phone/v4Batch";

// How a phone's preview stands when its tile is clicked.
enum class Standing { rendered, noEntry, starting, closed };

}  // namespace

// Registers Standing so the openAction table can carry it through QFETCH.
Q_DECLARE_METATYPE(Standing)

// What a click on a preview tile does against the host and service stand-ins: opening the control
// window, asking for consent, reconnecting, the header's selection, the context menu's phones and
// entries, copying codes, ending a grant and a restart the host asks for.
class PreviewTileActionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    // Created in showGrid() and deleted in cleanup(); actions_ is built with grid_ as its last
    // argument, and cleanup() only nulls it.
    PreviewGridView* grid_ = nullptr;
    PreviewTileActions* actions_ = nullptr;
    // The four phones showGrid() picked, in cache order; id(i) and the click helpers index this
    // list, so tests use indices 0 to 3.
    QList<Device> phones_;

    DeviceState& b() { return *bench_; }
    DeviceManagerNotifier& manager() { return b().container->get<DeviceManagerNotifier>(); }
    QString id(int i) const { return *phones_.at(i).id; }

    // The demo account grants its phone to another account on the service.
    void grantAway(const QString& phoneId) {
        // Finds the demo account by its mobile and keeps its id as a string, or as the JSON dump
        // of a non-string id (a numeric 17 becomes "17"), then appends a grant from it with status
        // 1; with no matching account, authId stays empty.
        b().server.state().withArea("accounts", [&](Json& accounts) {
            std::string me;
            for (const Json& account : accounts)
                if (account.value("mobile", Json()) == kDemoMobile.toStdString())
                    me = account.at("id").is_string() ? account.at("id").get<std::string>()
                                                      : account.at("id").dump();
            b().server.state().withArea("grants", [&](Json& grants) {
                // A missing or non-array grants area becomes an empty array first, so push_back
                // has an array to extend.
                if (!grants.is_array()) grants = Json::array();
                // Grant ids count up from the current size: with two grants already present, the
                // new one gets "9002".
                grants.push_back({{"id", std::to_string(9000 + grants.size())},
                                  {"authId", me},
                                  {"authedId", "424242"},
                                  {"productId", json_kind::toStd(phoneId)},
                                  {"status", 1},
                                  {"repayTime", nullptr}});
            });
        });
    }

    // Four baiduyun phones in the preview area and on a grid over them; those at `grantedAway` are
    // granted to another account.
    void showGrid(const std::function<void(QList<Device>&)>& adjust = {},
                  const QList<int>& grantedAway = {}) {
        // Syncs first so the cache holds the service's phones before any are picked.
        b().synchronise();
        // Takes the first four cached baiduyun phones that have a code and a cloud id and are not
        // frozen (freezeStatus 1); the next check fails early if the fixture offers fewer.
        for (const Device& d : b().cachedOn(SupplierLine::baiduyun))
            if (phones_.size() < 4 && d.code && d.cloudId && d.freezeStatus != 1) phones_ << d;
        QCOMPARE(phones_.size(), qsizetype(4));
        if (!grantedAway.isEmpty()) {
            for (int i : grantedAway) grantAway(id(i));
            // A grant changes only the service's data, so the bench resyncs and every phone is
            // re-read from the cache; those granted away must now have authType 1.
            b().synchronise();
            for (Device& phone : phones_) phone = *b().cached(*phone.id);
            for (int i : grantedAway) QCOMPARE(phones_[i].authType, 1);
        }
        // adjust runs after the cache re-read, so its local edits (authType, a dropped code) reach
        // the grid but not the cache.
        if (adjust) adjust(phones_);
        runTask(b().devices().selectDevices(phones_, true));
        // Clears host calls, recorded requests and stream entries, so each test's counts start at
        // zero and every tile starts without a stream entry.
        b().host->clearCalls();
        b().server.recorder().clear();
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), {});
        grid_ = new PreviewGridView(b().window.get());
        // A fixed zoom of 1.0 and a 1000×700 area keep the zone rectangles stable for pointIn().
        grid_->setGeometryRule(PreviewGridGeometry::forZoom(1.0, false));
        grid_->setGeometry(0, 0, 1000, 700);
        grid_->setDevices(phones_);
        actions_ = new PreviewTileActions(*b().container, grid_, grid_);
        grid_->show();
        // Waits for the window to be exposed so synthetic mouse events reach the viewport.
        QVERIFY(QTest::qWaitForWindowExposed(b().window.get()));
    }

    // Content-zone points sit 10 pixels below the zone's centre; every other zone is hit at its
    // centre.
    QPoint pointIn(int index, PreviewGridView::TileZone zone) {
        const QRectF area = grid_->zoneRect(index, zone);
        return zone == PreviewGridView::TileZone::content ? area.center().toPoint() + QPoint(0, 10)
                                                          : area.center().toPoint();
    }
    void click(int index, PreviewGridView::TileZone zone) {
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, pointIn(index, zone));
    }
    // Counts kOpenForm calls since showGrid() cleared the host's call log.
    int openForms() const { return int(bench_->host->callsOf(kOpenForm).size()); }
    template <class W>
    bool shown() {
        // True when at least one visible W exists under the bench window.
        return !test_support::visible<W>(*b().window).isEmpty();
    }
    QStringList titles(const QList<LumoContextMenuEntry>& entries) {
        QStringList out;
        for (const LumoContextMenuEntry& entry : entries) out << entry.title;
        return out;
    }

  private Q_SLOTS:
    // One bench serves the whole test case; each function resets it through setUp() and
    // tearDown().
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        // Clears the consent list that consented rows fill with kDemoMobile, so a consent cannot
        // carry into a later function.
        settings::set(settings::authList, QStringList());
        phones_.clear();
    }
    void cleanup() {
        // Polls in 20 ms slices until no phone's open throttle is active, so the next function's
        // first click is not swallowed.
        for (const Device& phone : std::as_const(phones_))
            while (Throttler::instance().isThrottled(PreviewTileActions::openThrottlePrefix + *phone.id))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        delete grid_;
        grid_ = nullptr;
        actions_ = nullptr;
        b().tearDown();
    }

    // Rows pair a standing of phone 1 with its authType and consent: a rendered own phone opens, a
    // rendered phone of a grant (2) without consent asks, a phone granted away (1) with consent
    // opens, a missing or closed entry reconnects, and a starting one does nothing.
    void openAction_data() {
        QTest::addColumn<Standing>("standing");
        QTest::addColumn<int>("authType");
        QTest::addColumn<bool>("consented");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("asksConsent");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("rendered own phone") << Standing::rendered << 0 << false << true << false << false;
        QTest::newRow("rendered phone of a grant, no consent yet")
            << Standing::rendered << 2 << false << false << true << false;
        QTest::newRow("rendered phone granted away, consented")
            << Standing::rendered << 1 << true << true << false << false;
        QTest::newRow("no stream entry") << Standing::noEntry << 0 << false << false << false << true;
        QTest::newRow("dropped preview") << Standing::closed << 2 << false << false << false << true;
        QTest::newRow("starting") << Standing::starting << 0 << false << false << false << false;
    }
    void openAction() {
        QFETCH(Standing, standing);
        QFETCH(int, authType);
        QFETCH(bool, consented);
        QFETCH(bool, opens);
        QFETCH(bool, asksConsent);
        QFETCH(bool, reconnects);
        // Only phone 1 is changed and only phone 1 gets an entry: state 2 with texture 41 when
        // rendered, 1 when starting, -2 when closed, and none for noEntry.
        showGrid([&](QList<Device>& phones) { phones[1].authType = authType; });
        if (consented) settings::set(settings::authList, QStringList{kDemoMobile});
        QHash<QString, QVariantMap> entries;
        if (standing == Standing::rendered) entries.insert(id(1), {{u"state"_s, 2}, {u"textureId"_s, 41}});
        if (standing == Standing::starting) entries.insert(id(1), {{u"state"_s, 1}});
        if (standing == Standing::closed) entries.insert(id(1), {{u"state"_s, -2}, {u"textureId"_s, 41}});
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), test_support::streamEntries(entries));

        click(1, PreviewGridView::TileZone::content);
        // The QTRY waits cover the expected outcomes; after one more event pass, the exact
        // comparisons below prove that the other outcomes did not also happen.
        if (opens) QTRY_COMPARE(openForms(), 1);
        if (asksConsent) QTRY_VERIFY(shown<DeviceOperationConfirmationDialog>());
        if (reconnects) QTRY_COMPARE(b().server.recorder().count(kCredentials), 1u);
        QCoreApplication::processEvents();
        QCOMPARE(openForms(), opens ? 1 : 0);
        QCOMPARE(shown<DeviceOperationConfirmationDialog>(), asksConsent);
        QCOMPARE(b().server.recorder().count(kCredentials), reconnects ? 1u : 0u);
        // The selection is the header's business, not the picture's.
        QVERIFY(manager().state().selectedDeviceIds.isEmpty());
    }

    // "刷新连接" takes the preview out before it asks; when the service refuses, the tile shows the failure
    // rather than a dead picture marked as fine, and a click on it asks again.
    void aFailedRefetchLeavesTheTileFailedAndAClickRetries() {
        showGrid();
        // Builds real stream entries for all four phones and waits until phone 1's state reaches
        // 2, so the failure below starts from a rendered tile.
        runTask(manager().setTokensCache(phones_));
        runTask(manager().syncVisiblePreviewDevices({id(0), id(1), id(2), id(3)}));
        QTRY_COMPARE(manager().state().tokensCacheMap.value(id(1)).toMap().value(u"state"_s).toInt(), 2);
        b().server.recorder().clear();
        // A scripted 500 envelope makes the credential request fail; shown is cleared so the toast
        // check sees only this attempt.
        b().server.script(kCredentials, standin::ScriptedAnswer::envelope(500, "线路繁忙"));
        b().shown.clear();

        // Reconnects phone 1 alone, so phone 0's entry must stay at state 2.
        runTask(manager().setTokensCache({phones_[1]}, {.reconnect = true}));

        QTRY_VERIFY(b().shown.contains(u"toast 线路繁忙"_s));
        // After the refusal, phone 1's entry is exactly {state: -4}, with no texture left, and the
        // host stops previewing it.
        QCOMPARE(manager().state().tokensCacheMap.value(id(1)).toMap(), (QVariantMap{{u"state"_s, -4}}));
        QVERIFY(!b().host->previewIds().contains(id(1)));
        QCOMPARE(manager().state().tokensCacheMap.value(id(0)).toMap().value(u"state"_s).toInt(), 2);

        // With the scripts cleared, a click on the failed tile asks again: the count is 2 because
        // the recorder was last cleared before the failed request, and no control window opens.
        b().server.clearScripts();
        click(1, PreviewGridView::TileZone::content);
        QTRY_COMPARE(manager().state().tokensCacheMap.value(id(1)).toMap().value(u"state"_s).toInt(), 2);
        QCOMPARE(b().server.recorder().count(kCredentials), 2u);
        QCOMPARE(openForms(), 0);
        QVERIFY(b().host->previewIds().contains(id(1)));
    }

    // Clicks on one phone within the throttle's window act once; clicks on another phone are their own.
    void openIsThrottledPerPhone() {
        // Phones 0 and 2 are rendered; phone 0 is clicked twice and phone 2 once, which must give
        // two opens, not three.
        showGrid();
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries({{id(0), {{u"state"_s, 2}, {u"textureId"_s, 40}}},
                                                    {id(2), {{u"state"_s, 2}, {u"textureId"_s, 42}}}}));
        click(0, PreviewGridView::TileZone::content);
        click(0, PreviewGridView::TileZone::content);
        click(2, PreviewGridView::TileZone::content);
        QTRY_COMPARE(openForms(), 2);
        QCoreApplication::processEvents();
        QCOMPARE(openForms(), 2);
        // Once phone 0's throttle lapses, one more click gives the third open.
        QTRY_VERIFY(!Throttler::instance().isThrottled(PreviewTileActions::openThrottlePrefix + id(0)));
        click(0, PreviewGridView::TileZone::content);
        QTRY_COMPARE(openForms(), 3);
    }

    // In synchronous control a selected own phone follows a selected phone of a grant: consent first.
    void synchronousControlAsksForTheGrantsConsent() {
        // Phone 3 is granted away (authType 1); only phone 0 gets a rendered entry, so the dialog
        // comes from the sync-control rule, not from a missing stream.
        showGrid({}, {3});
        DeviceManagerNotifier::Testing::setTokensCacheMap(
            manager(), test_support::streamEntries({{id(0), {{u"state"_s, 2}, {u"textureId"_s, 40}}}}));
        runTask(manager().selectDevices({phones_[0], phones_[3]}, true));
        runTask(manager().setSyncOperation(true));
        QTRY_VERIFY(manager().state().isSyncOperation);
        click(0, PreviewGridView::TileZone::content);
        QTRY_VERIFY(shown<DeviceOperationConfirmationDialog>());
        QCOMPARE(openForms(), 0);
    }

    // The header strip toggles the phone, its check box sets the opposite of what it shows; the name
    // bar and the expiry strip do nothing.
    void headerSelects() {
        showGrid();
        // A header click selects phone 2; a check-box click on the selected phone clears it; a
        // check-box click on unselected phone 3 selects it and the tile model shows it.
        click(2, PreviewGridView::TileZone::header);
        QTRY_COMPARE(manager().state().selectedDeviceIds, QSet<QString>{id(2)});
        click(2, PreviewGridView::TileZone::checkBox);
        QTRY_VERIFY(manager().state().selectedDeviceIds.isEmpty());
        click(3, PreviewGridView::TileZone::checkBox);
        QTRY_COMPARE(manager().state().selectedDeviceIds, QSet<QString>{id(3)});
        QTRY_VERIFY(grid_->tileModel(3).selected);
        // The name bar must leave the selection and open nothing, checked after one event pass.
        click(1, PreviewGridView::TileZone::nameBar);
        QCoreApplication::processEvents();
        QCOMPARE(manager().state().selectedDeviceIds, QSet<QString>{id(3)});
        QCOMPARE(openForms(), 0);
    }

    // A right click on an unselected phone while two others are selected: the menu acts on the three,
    // the clicked one last, and the clicked phone is selected afterwards.
    void menuListTakesTheSelectionAndTheClickedPhone() {
        showGrid();
        // The phones are selected as 3 then 0, yet the menu lists id(0), id(3), id(1): the
        // selection comes in a fixed order, not the order passed, and the clicked phone comes
        // last.
        runTask(manager().selectDevices({phones_[3], phones_[0]}, true));
        QSignalSpy opened(actions_, &PreviewTileActions::menuOpened);
        const QPoint at = pointIn(1, PreviewGridView::TileZone::content);
        // The event is sent synchronously with sendEvent, so menuOpened has fired by the next
        // line.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid_->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid_->viewport(), &event);
        QCOMPARE(opened.count(), 1);
        QStringList listed;
        for (const Device& phone : actions_->menuList()) listed << *phone.id;
        QCOMPARE(listed, (QStringList{id(0), id(3), id(1)}));
        QTRY_COMPARE(manager().state().selectedDeviceIds, (QSet<QString>{id(0), id(1), id(3)}));
        // Closes the menus the first event opened so they cannot take the second event.
        for (QMenu* menu : grid_->findChildren<QMenu*>()) menu->close();
        // A right click on the header opens nothing.
        const QPoint header = pointIn(2, PreviewGridView::TileZone::header);
        QContextMenuEvent onHeader(QContextMenuEvent::Mouse, header, grid_->viewport()->mapToGlobal(header));
        QCoreApplication::sendEvent(grid_->viewport(), &onHeader);
        QCOMPARE(opened.count(), 1);
    }

    void menuEntriesFollowTheClickedPhone_data() {
        QTest::addColumn<int>("authType");
        QTest::addColumn<int>("operate");
        QTest::addColumn<QStringList>("entries");
        const QStringList common{u"移除设备"_s, u"刷新连接"_s};
        // The view-only row (authType 2, operate 0) gets only the common and naming entries; the
        // operate right adds the device actions; only a phone granted away (authType 1) gets
        // "取消授权".
        QTest::newRow("view only") << 2 << 0
                                   << QStringList{u"移除设备"_s, u"刷新连接"_s, u"复制ID"_s, u"重命名"_s,
                                                  u"移动到分组"_s};
        QTest::newRow("granted with the operate right")
            << 2 << 1
            << QStringList{u"移除设备"_s,   u"刷新连接"_s,   u"重启云手机"_s, u"一键新机"_s, u"查看剪贴板"_s,
                           u"授权云手机"_s, u"转移云手机"_s, u"复制ID"_s,     u"重命名"_s,   u"移动到分组"_s};
        QTest::newRow("own, granted away")
            << 1 << 1 << QStringList{u"移除设备"_s,   u"刷新连接"_s,   u"重启云手机"_s, u"一键新机"_s,
                                     u"查看剪贴板"_s, u"授权云手机"_s, u"取消授权"_s,   u"转移云手机"_s,
                                     u"复制ID"_s,     u"重命名"_s,     u"移动到分组"_s};
    }
    void menuEntriesFollowTheClickedPhone() {
        QFETCH(int, authType);
        QFETCH(int, operate);
        showGrid([&](QList<Device>& phones) {
            phones[0].authType = authType;
            phones[0].isAuthorizedOperate = operate;
        });
        // QTEST compares the titles in order, so an entry's position matters as well as its
        // presence.
        QTEST(titles(actions_->menuFor(phones_[0])), "entries");
    }

    // Codes of the menu's phones, in its order, blank-separated; a phone without a code is left out of
    // the text and of the count.
    void copyCodesSkipsPhonesWithoutOne() {
        // Phone 2 loses its code only in the grid's copy.
        showGrid([](QList<Device>& phones) { phones[2].code.reset(); });
        runTask(manager().selectDevices({phones_[0], phones_[2], phones_[3]}, true));
        // menuFor(phones_[1]) fixes the list that copyCodes() uses: selected 0, 2, 3 plus clicked
        // 1; phone 2 has no code, so the text holds three codes and the notice counts 3.
        actions_->menuFor(phones_[1]);
        actions_->copyCodes();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringList({*phones_[0].code, *phones_[3].code, *phones_[1].code}).join(u' '));
        QTRY_VERIFY(b().shown.contains(u"notice 已复制3台云手机ID"_s));
    }

    // The submenu lists the line's groups, each name cut before a "*".
    void groupSubmenuNames() {
        // Renames group "2002" to contain "*", so the names must come back cut before it.
        b().server.state().withArea("groups", [](Json& groups) {
            for (Json& group : groups)
                if (group.value("id", Json()) == "2002") group["name"] = "直播组*备用";
        });
        showGrid();
        const QStringList names = titles(runTask(actions_->groupEntries()));
        QVERIFY(names.contains(u"直播组"_s));
        QVERIFY(names.contains(u"默认分组"_s));
        for (const QString& name : names) QVERIFY(!name.contains(u'*'));
    }

    void moveToGroup_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast");  // empty: none
        QTest::newRow("moved") << 200 << QString() << QString();
        QTest::newRow("refused") << 500 << u"分组不存在"_s << u"toast 分组不存在"_s;
        QTest::newRow("refused without a message") << 500 << QString() << u"toast 未定义错误"_s;
    }
    // The control selection moves under the loading overlay; the lists are reloaded after a success, a
    // refusal is told (never as an empty toast), and the overlay closes either way.
    void moveToGroup() {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, toast);
        showGrid();
        runTask(manager().selectDevices({phones_[1], phones_[2]}, true));
        if (code != 200)
            b().server.script("/api/mobileGroup/move",
                              standin::ScriptedAnswer::envelope(code, message.toStdString()));
        b().server.recorder().clear();
        b().shown.clear();
        runTask(actions_->moveToGroup(u"2002"_s));
        const auto moves = b().server.recorder().requests("/api/mobileGroup/move");
        QCOMPARE(moves.size(), std::size_t(1));
        // userProductIds is compared as a set because the order of the selected ids is not fixed.
        QCOMPARE(moves.front().param("userMobileGroupId"), std::optional<std::string>("2002"));
        const std::vector<std::string> sent = moves.front().params("userProductIds");
        QCOMPARE((std::set<std::string>(sent.begin(), sent.end())),
                 (std::set<std::string>{json_kind::toStd(id(1)), json_kind::toStd(id(2))}));
        // The loading overlay must be the first thing shown, before any toast.
        QCOMPARE(b().shown.first(), u"loading 正在移动云机..."_s);
        QTRY_VERIFY(!b().loadingShown());
        // The lists are reloaded (rewShiftList) only when the move succeeded.
        QCOMPARE(b().server.recorder().count("/api/userProduct/rewShiftList") > 0, code == 200);
        const QStringList toasts = b().shown.filter(u"toast "_s);
        QCOMPARE(toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
    }

    void cancelAuthorisation_data() {
        QTest::addColumn<QString>("phoneId");
        QTest::addColumn<bool>("opens");
        // The first two rows refuse with a toast; the third row's "first" is never sent, because
        // that branch grants away a real cached phone and uses its id.
        QTest::newRow("no id") << QString() << false;
        QTest::newRow("blank id") << u"  "_s << false;
        QTest::newRow("phone granted away") << u"first"_s << true;
    }
    void cancelAuthorisation() {
        QFETCH(QString, phoneId);
        QFETCH(bool, opens);
        b().synchronise();
        Device phone = b().cachedOn(SupplierLine::baiduyun).first();
        if (opens) {
            grantAway(*phone.id);
            b().synchronise();
            phone = *b().cached(*phone.id);
            QCOMPARE(phone.authType, 1);
        } else {
            // A null QString becomes an absent id; the blank row keeps its two spaces as the id.
            phone.id = phoneId.isNull() ? std::nullopt : std::optional(phoneId);
        }
        b().server.recorder().clear();
        // What the cache said of the phone when the success toast appeared.
        std::optional<std::size_t> listsLoadedAtToast;
        ToastWatcher watcher;
        // Records the reload count at the moment the success toast appears, to prove that the
        // reload came before it.
        watcher.onToast = [&](const QString& text) {
            if (text == device_cancel_auth::cancelledToast)
                listsLoadedAtToast = b().server.recorder().count("/api/userProduct/rewShiftList");
        };
        qApp->installEventFilter(&watcher);
        bool done = false;
        // The coroutine lambda captures nothing and takes pointers as parameters, because the
        // captures of a temporary lambda would be gone once it suspends; done is set when the
        // dialog flow ends.
        HiDefend::spawn([](StateContainer* c, Device d, bool* finished) -> QCoro::Task<> {
            auto shown = device_cancel_auth::showDeviceCancelAuthDialog(*c, d);
            co_await std::move(shown);
            *finished = true;
        }(b().container.get(), phone, &done));
        if (!opens) {
            QTRY_VERIFY(done);
            // Without a usable id, the flow ends with exactly one toast and no dialog.
            QCOMPARE(b().shown, QStringList{u"toast 未找到云机ID，无法取消授权"_s});
            QVERIFY(!shown<DeviceCancelAuthDialog>());
            return;
        }
        QTRY_VERIFY(shown<DeviceCancelAuthDialog>());
        auto* dialog = test_support::visible<DeviceCancelAuthDialog>(*b().window).first();
        QCOMPARE(dialog->dialogTag(), u"DeviceCancelAuthDialog"_s);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        const auto requests = b().server.recorder().requests("/api/userProduct/cancelAuthorizeBatchByUpid");
        QCOMPARE(requests.size(), std::size_t(1));
        // One batch request carries just this phone's id as a JSON array.
        QCOMPARE(requests.front().json->at("userProductIds"), Json::array({json_kind::toStd(*phone.id)}));
        // The lists were reloaded before the dialog closed and the toast appeared: the phone is no longer
        // granted away.
        QVERIFY(b().shown.contains(u"loading 正在结束授权..."_s));
        QTRY_VERIFY(listsLoadedAtToast.has_value());
        QVERIFY(*listsLoadedAtToast >= 1);
        // After the reload, the cached phone reads authType 0, so it is no longer shown as granted
        // away.
        QCOMPARE(b().cached(*phone.id)->authType, 0);
        QVERIFY(!shown<DeviceCancelAuthDialog>());
        qApp->removeEventFilter(&watcher);
    }

    // A restart the host asks for a previewed phone: refused for a phone this account may not operate
    // or a frozen one, the confirmation otherwise.
    void hostAskedRestart_data() {
        QTest::addColumn<int>("authType");
        QTest::addColumn<int>("operate");
        QTest::addColumn<int>("frozen");
        QTest::addColumn<bool>("confirms");
        QTest::newRow("own") << 0 << 1 << 0 << true;
        QTest::newRow("view only") << 2 << 0 << 0 << false;
        QTest::newRow("frozen") << 0 << 1 << 1 << false;
    }
    void hostAskedRestart() {
        QFETCH(int, authType);
        QFETCH(int, operate);
        QFETCH(int, frozen);
        QFETCH(bool, confirms);
        showGrid();
        // A copy of phone 2 is edited and passed straight to openRestartDialog; the grid and the
        // cache keep the original values.
        Device phone = phones_[2];
        phone.authType = authType;
        phone.isAuthorizedOperate = operate;
        phone.freezeStatus = frozen;
        manager().openRestartDialog(phone);
        if (confirms) {
            QTRY_VERIFY(shown<DeviceRestartConfirmationDialog>());
        } else {
            QTRY_VERIFY(b().shown.contains(u"toast 请选择需允许操作的云机"_s));
            QVERIFY(!shown<DeviceRestartConfirmationDialog>());
        }
    }
};

QTEST_MAIN(PreviewTileActionsTest)
#include "preview_tile_actions_test.moc"
