#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "screen/device/device_screen.h"
#include "screen/device/devices_control.h"
#include "screen/device/grid/preview_grid_view.h"
#include "screen/device/toolbar/device_toolbar_plugs.h"
#include "screen/device_operation/group_dialogs.h"
#include "support/test_client_device_state.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::child;
using test_support::runTask;

// The device page as the user sees it: the list column's width steps and their arrows, the hint
// shown without previewed phones, and the page as the home shell builds it.
class DevicePageLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DeviceState& b() { return *bench_; }
    UserDataNotifier& user() { return b().container->get<UserDataNotifier>(); }

    DeviceScreen* makePage() {
        auto* page = new DeviceScreen(*b().container, b().window.get());
        page->resize(1400, 800);
        page->show();
        return page;
    }
    void stepTo(int step) {
        while (user().state().deviceListWidthStatus < step) user().expandDeviceList(true);
        while (user().state().deviceListWidthStatus > step) user().expandDeviceList(false);
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() { b().tearDown(); }

    void widthSteps_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("widen");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("hidden list") << -1 << 0 << true << false;
        QTest::newRow("normal list") << 0 << 300 << true << true;
        QTest::newRow("wide list") << 1 << 520 << false << true;
    }
    // The column animates to the step's width; the list shows only while the column is at least 300
    // wide, so it never lays out narrower while the column grows or shrinks.
    void widthSteps() {
        QFETCH(int, step);
        QFETCH(int, width);
        QFETCH(bool, widen);
        QFETCH(bool, narrow);
        std::unique_ptr<DeviceScreen> page(makePage());
        QCOMPARE(child<QWidget>(page.get(), u"deviceListColumn"_s)->width(), 300);
        // Widths of the column as it animates, and of the list whenever it is laid out while shown.
        QList<int> columnWidths, listWidths;
        QWidget* list = page->findChild<QWidget*>(u"devicesLeftList"_s);
        struct Watch : QObject {
            QWidget* column;
            QWidget* list;
            QList<int>* columnWidths;
            QList<int>* listWidths;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() != QEvent::Resize) return false;
                if (watched == column)
                    *columnWidths << column->width();
                else if (list->isVisible())
                    *listWidths << list->width();
                return false;
            }
        } watch;
        watch.column = child<QWidget>(page.get(), u"deviceListColumn"_s);
        watch.list = list;
        watch.columnWidths = &columnWidths;
        watch.listWidths = &listWidths;
        child<QWidget>(page.get(), u"deviceListColumn"_s)->installEventFilter(&watch);
        list->installEventFilter(&watch);
        // From the hidden list to the step, so every step is reached by an animation.
        stepTo(-1);
        QTRY_COMPARE(child<QWidget>(page.get(), u"deviceListColumn"_s)->width(), 0);
        QVERIFY(!page->listShown());
        stepTo(step);
        QTRY_COMPARE(child<QWidget>(page.get(), u"deviceListColumn"_s)->width(), width);
        QVERIFY(columnWidths.size() > 4);  // animated, not jumped
        for (int listWidth : listWidths) QVERIFY(listWidth >= 300);
        QCOMPARE(page->listShown(), width >= 300);
        child<QWidget>(page.get(), u"deviceListColumn"_s)->removeEventFilter(&watch);
        list->removeEventFilter(&watch);

        auto* control = child<DevicesControl>(page.get(), u"devicesControl"_s);
        QCOMPARE(control->findChild<QWidget*>(u"widenListArrow"_s)->isVisible(), widen);
        QCOMPARE(control->findChild<QWidget*>(u"narrowListArrow"_s)->isVisible(), narrow);
        QCOMPARE(control->listWidthStatus_, step);
        child<QWidget>(page.get(), u"deviceListColumn"_s)->removeEventFilter(&watch);
    }

    // Without previewed phones the hint offers the shop's purchase page and customer service, with or
    // without a signed-in user.
    void emptyHintButtons() {
        QList<QString> subPages;
        Registration purchase = b().container->get<FramePlugs>().switchPurchaseSubPage.plug(
            [&subPages](QString page) -> QCoro::Task<> {
                subPages << page;
                co_return;
            });
        std::unique_ptr<DeviceScreen> page(makePage());
        auto* control = child<DevicesControl>(page.get(), u"devicesControl"_s);
        QTRY_VERIFY(control->findChild<QWidget*>(u"emptyPreviewHint"_s)->isVisible());
        QVERIFY(!control->grid()->isVisible());
        QCOMPARE(control->findChild<QLabel*>(u"selectedCount"_s)->text(), u"已选中 0 台"_s);

        QTest::mouseClick(control->findChild<QPushButton*>(u"phoneShopButton"_s), Qt::LeftButton);
        QCOMPARE(b().container->get<HomePageNotifier>().state().activePage, HomePage::purchase);
        QTRY_COMPARE(subPages, QList<QString>{u"purchase"_s});
        QTest::mouseClick(control->findChild<QPushButton*>(u"helpCenterButton"_s), Qt::LeftButton);
        QCOMPARE(b().container->get<HomePageNotifier>().state().activePage, HomePage::customerService);
    }

    // Ticking phones replaces the hint with their tiles; the home shell builds the page from its plug.
    void gridAndRegistration() {
        Registration installed = device_page::install(*b().container);
        std::unique_ptr<QWidget> built(
            b().container->get<FramePlugs>().pageBuilder(HomePage::devices)(b().window.get()));
        auto* page = qobject_cast<DeviceScreen*>(built.get());
        QVERIFY(page);
        page->resize(1400, 800);
        page->show();
        runTask(b().devices().syncDevicesData());
        QList<Device> some;
        for (const Device& d : runTask(b().state().getDevicesInGroup(u"all"_s)))
            if (d.freezeStatus != 1 && some.size() < 6) some << d;
        runTask(b().devices().selectDevices(some, true));
        auto* control = child<DevicesControl>(page, u"devicesControl"_s);
        QTRY_VERIFY(control->grid()->isVisible());
        QCOMPARE(control->grid()->devices().size(), qsizetype(some.size()));
        QVERIFY(!control->findChild<QWidget*>(u"emptyPreviewHint"_s)->isVisible());
        installed.reset();
        QVERIFY(!b().container->get<FramePlugs>().pageBuilder(HomePage::devices)(b().window.get()));
    }

    // The toolbar's clear button reaches the clearing question for as long as the page is installed.
    void clearQuestionPlugged() {
        auto& plugs = b().container->get<DeviceToolbarPlugs>();
        Registration installed = device_page::install(*b().container);
        plugs.openClearPreview();
        QTRY_COMPARE(test_support::visible<DevicesClearConfirmationDialog>(*b().window).size(), 1);
        LumoDialog::dismiss(DevicesClearConfirmationDialog::tag);
        QTRY_VERIFY(test_support::visible<DevicesClearConfirmationDialog>(*b().window).isEmpty());
        installed.reset();
        plugs.openClearPreview();
        QVERIFY(test_support::visible<DevicesClearConfirmationDialog>(*b().window).isEmpty());
    }
};

QTEST_MAIN(DevicePageLayoutTest)
#include "device_page_layout_test.moc"
