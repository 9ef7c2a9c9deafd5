#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_overlay_widgets.h"
#include "provider/home_page_notifier.h"
#include "screen/commons/tab_buttons.h"
#include "screen/main_window.h"
#include "screen/orders/user_order_page.h"
#include "screen/payment/payment_screens.h"
#include "screen/user_center/user_center_screen.h"
#include "support/screenshot.h"
#include "support/test_client_dialogs.h"

#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;
using standin::Json;

// The orders page of the user centre as it lies in the main window: which column texts show whole and
// where the package columns start.
class UserOrderColumnsTest : public QObject {
    Q_OBJECT

    test_client::Dialogs h_;
    std::vector<Registration> screens_;

  private Q_SLOTS:
    void initTestCase() { h_.startOnce(); }
    void init() {
        h_.reset();
        h_.openSettings();
        h_.signIn();
    }
    void cleanup() {
        screens_.clear();
        h_.tearDown();
    }

    // In the window at its default size, signed in as the demo account, the orders page shows every short
    // column's text whole, in the header and in each row of both tabs ("1小时30分钟 /台" too), and the two
    // package columns start at their left edge.
    void columnsAtTheDefaultWindowSize() {
        h_.server.state().withArea("orders", [](Json& orders) {
            orders[0]["activityFreeSeconds"] = 5400;
            orders[0]["activityFreeNumber"] = 0;
        });
        screens_ = payment_screens::install(*h_.container);
        screens_.push_back(user_center_page::install(*h_.container));
        MainWindow window(*h_.container);
        window.resize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LumoDialog::setHost(&window);
        const auto backToHost = qScopeGuard([this] { LumoDialog::setHost(h_.host.get()); });
        h_.container->get<HomePageNotifier>().switchActivePage(HomePage::userCenter);
        UserCenterScreen* centre = nullptr;
        QTRY_VERIFY((centre = window.findChild<UserCenterScreen*>()) && centre->isVisible());
        QVERIFY(test_support::clickWhereShown(centre->tabs().at(1)));
        UserOrderPage* page = nullptr;
        QTRY_VERIFY((page = window.findChild<UserOrderPage*>()) && page->isVisible());
        QTRY_VERIFY(!page->orderItems().isEmpty());
        QTRY_VERIFY(test_support::visible<LumoLoadingWidget>(window).isEmpty());

        const auto checkTab = [&](const QStringList& columns, const QList<QWidget*>& rows) {
            window.grab();  // lays the rows out at their final widths
            QList<QWidget*> all{page->findChild<QWidget*>(u"orderHeader"_s)};
            all << rows;
            for (QWidget* row : all) {
                for (const QString& column : columns) {
                    auto* cell = row->findChild<OrderCell*>(column, Qt::FindDirectChildrenOnly);
                    // The package names and the order number are cut with an ellipsis when long.
                    if (!cell || column == u"云手机套餐"_s || column == u"加速包套餐"_s ||
                        column == u"订单编号"_s)
                        continue;
                    QVERIFY2(
                        cell->shownText() == cell->text(),
                        qPrintable(column + u": "_s + cell->text() + u" shown as "_s + cell->shownText()));
                }
                for (const QString& column : {u"云手机套餐"_s, u"加速包套餐"_s}) {
                    auto* cell = row->findChild<OrderCell*>(column, Qt::FindDirectChildrenOnly);
                    QVERIFY(cell);
                    if (cell->textWidth() >= cell->width() - 8) continue;  // fills the cell either way
                    const QImage image = cell->grab().toImage();
                    int ink = image.width();
                    for (int x = 0; x < image.width() && ink == image.width(); ++x)
                        for (int y = 0; y < image.height(); ++y)
                            if (qGray(image.pixel(x, y)) < 160) {
                                ink = x;
                                break;
                            }
                    QVERIFY2(ink <= 2, qPrintable(column + u" starts at "_s + QString::number(ink)));
                }
            }
        };
        const auto rowsOf = [](const auto& items) {
            QList<QWidget*> rows;
            for (QWidget* item : items) rows << item;
            return rows;
        };
        const QList<OrderItem*> items = page->orderItems();
        QVERIFY(std::any_of(items.begin(), items.end(), [](OrderItem* item) {
            return item->cell(u"赠送时长"_s)->text() == u"1小时30分钟 /台"_s;
        }));
        checkTab(UserOrderPage::allColumns, rowsOf(page->orderItems()));
        if (QTest::currentTestFailed()) return;
        QVERIFY(test_support::clickWhereShown(page->tabButton(1)));
        QTRY_VERIFY(!page->waitOrderItems().isEmpty());
        QTRY_VERIFY(test_support::visible<LumoLoadingWidget>(window).isEmpty());
        checkTab(UserOrderPage::waitColumns, rowsOf(page->waitOrderItems()));
        test_support::keepPicture(window, u"orders_page_default_size.png"_s);
    }
};

QTEST_MAIN(UserOrderColumnsTest)
#include "user_order_columns_test.moc"
