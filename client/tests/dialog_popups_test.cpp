#include "commons/async/hi_defend.h"
#include "commons/secret/protected_value.h"
#include "commons/settings.h"
#include "commons/widgets/lumo_combo_box.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/daemon_plan_notifier.h"
#include "screen/account/account_correlation_dialog.h"
#include "screen/account/account_login.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/device/device_menu_openers.h"
#include "screen/keep_alive/app_daemon_dialog.h"
#include "screen/keep_alive/daemon_plan_create.h"
#include "screen/proxy_lines/agent_add_dialogs.h"
#include "screen/proxy_lines/agent_services_table.h"
#include "screen/proxy_lines/bind_agents_to_devices_dialog.h"
#include "screen/proxy_lines/bind_devices_info_dialog.h"
#include "support/picker_dialog_harness.h"
#include "support/screen_pointer.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

using test_client::DeviceState;
using namespace Qt::StringLiterals;

namespace {

// A control of a dialog that drops a list, whatever its kind, as the user works it.
class Dropping {
  public:
    // Null when `widget` drops no list or has nothing to choose.
    static std::unique_ptr<Dropping> of(QWidget* widget) {
        if (!widget->isVisible() || !widget->isEnabled()) return nullptr;
        if (auto* menu = qobject_cast<LumoPopupMenu*>(widget))
            return std::unique_ptr<Dropping>(new Dropping(menu));
        if (auto* combo = qobject_cast<LumoComboBox*>(widget); combo && !combo->items().isEmpty())
            return std::unique_ptr<Dropping>(new Dropping(combo));
        if (auto* box = qobject_cast<QComboBox*>(widget); box && box->count() > 0)
            return std::unique_ptr<Dropping>(new Dropping(box));
        return nullptr;
    }

    QWidget* widget() const { return widget_; }
    const QString& name() const { return name_; }

    // Where the user clicks to open it.
    QWidget* button() const {
        if (menu_) return menu_->anchor();
        return combo_ ? static_cast<QWidget*>(combo_->arrowButton()) : widget_.data();
    }
    // Whether the shown list hangs right under the control, as the kit drops it (Qt places its own
    // drop-downs where the screen has room).
    bool hangsUnder() const {
        if (box_) return true;
        QWidget* shown = list();
        const QWidget* from = menu_ ? menu_->anchor() : static_cast<QWidget*>(combo_->field()->box());
        const QRect control(from->mapToGlobal(QPoint(0, 0)), from->size());
        const QRect dropped(shown->mapToGlobal(QPoint(0, 0)), shown->size());
        // The menu's list has a margin of shadow around its box.
        return std::abs(dropped.top() - control.bottom()) <= 10 && dropped.left() <= control.right() &&
               dropped.right() >= control.left();
    }

    // The shown list; null while closed.
    QWidget* list() const {
        if (menu_) return menu_->isShowing() ? menu_->popup() : nullptr;
        if (combo_) return combo_->listPanel();
        return box_->view()->isVisible() ? box_->view() : nullptr;
    }

    // The entry the user picks: the first, or for a drop-down showing it already, the next one.
    int pickedIndex() const {
        if (box_ && box_->currentIndex() == 0 && box_->count() > 1) return 1;
        return 0;
    }

    // Where the entry shows, in the coordinates of `*on`.
    QPoint entryPlace(int index, QWidget** on) const {
        if (menu_) {
            *on = menu_->entryButtons().value(index);
            return *on ? (*on)->rect().center() : QPoint();
        }
        if (combo_) {
            *on = combo_->rows().value(index);
            return *on ? (*on)->rect().center() : QPoint();
        }
        *on = box_->view()->viewport();
        return box_->view()->visualRect(box_->model()->index(index, box_->modelColumn())).center();
    }

    // Watches what picking `index` is to do.
    void expect(int index) {
        if (menu_) {
            spy_ = std::make_unique<QSignalSpy>(menu_.data(), &LumoPopupMenu::triggered);
        } else if (combo_) {
            expectedText_ = combo_->items().value(index);
        } else {
            spy_ = std::make_unique<QSignalSpy>(box_.data(), &QComboBox::activated);
        }
    }
    // Whether picking `index` did it. A menu may go with its entry's action (the screen that held it is
    // built anew): its signal stays on record.
    bool ran(int index) const {
        if (kind_ == Kind::combo) return combo_ && combo_->field()->text() == expectedText_;
        const bool signalled = spy_ && spy_->size() == 1 && spy_->at(0).at(0).toInt() == index;
        return kind_ == Kind::menu ? signalled : signalled && box_ && box_->currentIndex() == index;
    }
    bool isMenu() const { return kind_ == Kind::menu; }

  private:
    enum class Kind { menu, combo, box };

    explicit Dropping(LumoPopupMenu* menu)
        : kind_(Kind::menu), widget_(menu), menu_(menu), name_(nameOf(menu)) {}
    explicit Dropping(LumoComboBox* combo)
        : kind_(Kind::combo), widget_(combo), combo_(combo), name_(nameOf(combo)) {}
    explicit Dropping(QComboBox* box) : kind_(Kind::box), widget_(box), box_(box), name_(nameOf(box)) {}

    static QString nameOf(const QWidget* widget) {
        return QString::fromLatin1(widget->metaObject()->className()) + u" "_s + widget->objectName();
    }

    Kind kind_;
    QPointer<QWidget> widget_;
    QPointer<LumoPopupMenu> menu_;
    QPointer<LumoComboBox> combo_;
    QPointer<QComboBox> box_;
    QString name_;
    std::unique_ptr<QSignalSpy> spy_;
    QString expectedText_;
};

// Every control under `dialog` that drops a list, in the order the dialog holds them.
std::vector<std::unique_ptr<Dropping>> droppingsIn(QWidget* dialog) {
    std::vector<std::unique_ptr<Dropping>> found;
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (auto dropping = Dropping::of(widget)) found.push_back(std::move(dropping));
    }
    return found;
}

enum class Opened { daemonEditor, proxyManager, batchBind, singleAdd, login };

}  // namespace

Q_DECLARE_METATYPE(Opened)

// Every pop-up button and drop-down of the dialogs below, found by kind, opened with the pointer at its
// place on a shown window: the screen shows the list at its entry, and a click there does what the entry
// says. Nothing here names a control, so one added later is covered as well.
class DialogPopupsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    std::vector<Registration> plugged_;
    QTemporaryDir keyDir_;
    DeviceState& b() { return *bench_; }

    template <class W>
    W* shown() {
        return test_support::visible<W>(*b().window).value(0);
    }
    void waitSettled() { QTRY_VERIFY(!b().loadingShown()); }

    // Opens the dialog as its opener does and waits until it has loaded what it shows.
    QWidget* open(Opened which) {
        QWidget* dialog = nullptr;
        StateContainer& container = *b().container;
        switch (which) {
            case Opened::daemonEditor: {
                HiDefend::spawn([](QCoro::Task<bool> shown) -> QCoro::Task<> {
                    co_await std::move(shown);
                }(AppDaemonDialog::show(container, {})));
                auto* daemon = picker_dialog_harness::shownDialog<AppDaemonDialog>(*b().window);
                auto* editor = daemon ? qobject_cast<DaemonPlanCreate*>(daemon->page()) : nullptr;
                [&] { QTRY_VERIFY(editor && editor->picker()->isLoaded()); }();
                dialog = daemon;
                break;
            }
            case Opened::proxyManager: {
                HiDefend::spawn([](QCoro::Task<std::optional<bool>> shown) -> QCoro::Task<> {
                    co_await std::move(shown);
                }(BindDevicesInfoDialog::show(container)));
                BindDevicesInfoDialog* manager = nullptr;
                [&] {
                    QTRY_VERIFY((manager = shown<BindDevicesInfoDialog>()));
                    QTRY_COMPARE(manager->tableView()->controller()->phase(),
                                 RecordTableController::Phase::ready);
                }();
                dialog = manager;
                break;
            }
            case Opened::batchBind: {
                HiDefend::spawn([](QCoro::Task<std::optional<bool>> shown) -> QCoro::Task<> {
                    co_await std::move(shown);
                }(BindAgentsToDevicesDialog::show(container, SupplierLine::baiduyun, {})));
                auto* bind = picker_dialog_harness::shownDialog<BindAgentsToDevicesDialog>(*b().window);
                [&] {
                    QVERIFY(bind);
                    QTRY_COMPARE(bind->table()->controller()->phase(), RecordTableController::Phase::ready);
                }();
                dialog = bind;
                break;
            }
            case Opened::singleAdd: {
                HiDefend::spawn(SingleAddAgentServicesDialog::show());
                SingleAddAgentServicesDialog* add = nullptr;
                [&] {
                    QTRY_VERIFY((add = shown<SingleAddAgentServicesDialog>()));
                    QTRY_VERIFY(add->typesLoaded());
                }();
                dialog = add;
                break;
            }
            case Opened::login: {
                // Two remembered accounts fill the account list.
                for (const auto& [account, password] :
                     {std::pair{test_client::kDemoMobile, u"pw-demo"_s},
                      std::pair{test_client::kPartnerMobile, u"pw-partner"_s}})
                    container.get<GlobalDataNotifier>().update(
                        [&] { return settings::storeUserPassword(account, password); });
                account_dialogs::openLogin(container);
                AccountLogin* login = nullptr;
                [&] { QTRY_VERIFY((login = shown<AccountLogin>())); }();
                dialog = login;
                break;
            }
        }
        if (dialog) {
            // Fields take their first texts on the next turn; loading overlays would take the clicks.
            QCoreApplication::processEvents();
            [&] { waitSettled(); }();
        }
        return dialog;
    }

    // What the first entry of the dialog's pop-up menus is to lead to, checked once it was clicked.
    std::function<bool()> menuLeadsTo(Opened which) {
        switch (which) {
            case Opened::daemonEditor: {
                DaemonPlanNotifier& plans = daemon_plan::daemonPlanProvider(*b().container);
                const DaemonType first = plans.state().availableTypes().value(0);
                return [&plans, first] { return !plans.state().availableTypes().contains(first); };
            }
            case Opened::proxyManager:
            case Opened::batchBind:
                return [this] { return shown<SingleAddAgentServicesDialog>() != nullptr; };
            default:
                return [] { return true; };
        }
    }

    // Opens the list with the pointer on its button; the screen must show the list at the entry.
    void openAndSee(Dropping& dropping, int index) {
        QVERIFY2(screen_pointer::showsAt(dropping.button(), dropping.button()),
                 qPrintable(dropping.name() + u": its button is covered"_s));
        screen_pointer::approach(dropping.button());
        screen_pointer::click(dropping.button());
        QTRY_VERIFY2(dropping.list(), qPrintable(dropping.name() + u" opened no list"_s));
        QVERIFY2(dropping.hangsUnder(),
                 qPrintable(dropping.name() + u": the list is not under its button"_s));
        QWidget* on = nullptr;
        const QPoint place = dropping.entryPlace(index, &on);
        QVERIFY2(on, qPrintable(dropping.name() + u" shows no entry"_s));
        screen_pointer::moveTo(on, place);
        QTRY_VERIFY2(screen_pointer::belongsTo(screen_pointer::under(on, place), dropping.list()),
                     qPrintable(dropping.name() + u": the screen does not show its list at the entry"_s));
    }

  public:
    static void initMain() { screen_pointer::useWideScreen(); }

  private slots:
    void initTestCase() {
        protected_value::setKeyDirectoryForTesting(keyDir_.path());
        bench_ = std::make_unique<DeviceState>();
    }
    void init() {
        b().setUp();
        b().window->resize(1400, 860);
        plugged_ = device_operations::plugDeviceMenus(*b().container);
    }
    void cleanup() {
        plugged_.clear();
        b().tearDown();
    }
    void cleanupTestCase() {
        bench_.reset();
        protected_value::setKeyDirectoryForTesting({});
    }

    void everyListOpensOverItsDialog_data() {
        QTest::addColumn<Opened>("which");
        QTest::addColumn<QString>("picture");  // where the open lists are kept for a person to look at
        QTest::newRow("keep-alive editor") << Opened::daemonEditor << u"keep_alive_editor"_s;
        QTest::newRow("IP列表") << Opened::proxyManager << u"proxy_manager"_s;
        QTest::newRow("批量绑定") << Opened::batchBind << u"batch_bind"_s;
        QTest::newRow("添加代理") << Opened::singleAdd << u"single_add"_s;
        QTest::newRow("登录") << Opened::login << u"login"_s;
    }
    void everyListOpensOverItsDialog() {
        QFETCH(Opened, which);
        QFETCH(QString, picture);
        ScopedTimings<PopupMenuTimings> fastMenus(PopupMenuTimings{40, 120, 120, 40});
        size_t count = 0;
        // Each control on a freshly opened dialog: what an entry does may close or cover the dialog.
        for (size_t k = 0; k == 0 || k < count; ++k) {
            if (k > 0) {
                cleanup();
                init();
            }
            const QPointer<QWidget> dialog = open(which);
            QVERIFY(dialog);
            auto droppings = droppingsIn(dialog);
            if (k == 0) count = droppings.size();
            QVERIFY2(count > 0, "the dialog drops no list");
            QCOMPARE(droppings.size(), count);
            Dropping& dropping = *droppings[k];
            const std::function<bool()> leadsTo = menuLeadsTo(which);

            const int index = dropping.pickedIndex();
            openAndSee(dropping, index);
            if (QTest::currentTestFailed()) return;
            // Qt's own drop-downs are windows of their own, which a picture of the window leaves out.
            if (!qobject_cast<QComboBox*>(dropping.widget()))
                test_support::keepPicture(*b().window, u"dialog_popup_%1_%2.png"_s.arg(picture).arg(k));
            dropping.expect(index);
            QWidget* on = nullptr;
            const QPoint place = dropping.entryPlace(index, &on);
            screen_pointer::click(on, place);
            QTRY_VERIFY2(dropping.ran(index), qPrintable(dropping.name() + u": the entry did nothing"_s));
            if (dropping.isMenu())
                QTRY_VERIFY2(leadsTo(), qPrintable(dropping.name() + u": the entry led nowhere"_s));

            // Where the dialog still shows it (a menu may be built anew), it opens again and Esc closes it.
            waitSettled();
            if (!dialog) continue;
            auto again = droppingsIn(dialog);
            if (k < again.size() && screen_pointer::showsAt(again[k]->button(), again[k]->button())) {
                openAndSee(*again[k], 0);
                if (QTest::currentTestFailed()) return;
                screen_pointer::key(again[k]->widget(), Qt::Key_Escape);
                QTRY_VERIFY2(!again[k]->list(), qPrintable(again[k]->name() + u" stays open on Esc"_s));
            }
        }
    }
};

QTEST_MAIN(DialogPopupsTest)
#include "dialog_popups_test.moc"
