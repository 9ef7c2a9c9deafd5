// Building a tile's context menu (what a right-click costs) and, with --gallery FILE, a picture of the pager,
// the menu bar with an open cascade, a popup menu, a context menu and the small controls for a looks check.
#include "commons/widgets/lumo_bubble_container.h"
#include "commons/widgets/lumo_checkbox.h"
#include "commons/widgets/lumo_data_table_pager.h"
#include "commons/widgets/lumo_desktop_menu.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "commons/widgets/lumo_scroller_button.h"
#include "commons/widgets/lumo_switch.h"
#include "commons/widgets/lumo_tondo_menu_bar.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/commons/number_widget.h"
#include "screen/commons/tab_buttons.h"
#include "support/fake_paginator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds a tile's context menu: three actions, a separator, a submenu of six app actions, then a
// last action built with an extra `true`. The benchmark and the gallery both call it, so they time
// and picture the same menu.
QList<LumoContextMenuEntry> tileMenu() {
    QList<LumoContextMenuEntry> apps;
    for (int i = 0; i < 6; ++i) apps << LumoContextMenuEntry::action(QStringLiteral("应用%1").arg(i), [] {});
    return {LumoContextMenuEntry::action(QStringLiteral("重启云机"), [] {}),
            LumoContextMenuEntry::action(QStringLiteral("恢复出厂"), [] {}),
            LumoContextMenuEntry::action(QStringLiteral("修改名称"), [] {}),
            LumoContextMenuEntry::separator(),
            LumoContextMenuEntry::submenu(QStringLiteral("应用管理"), apps),
            LumoContextMenuEntry::action(
                QStringLiteral("更换云机"), [] {}, true)};
}

// QtTest runs each private slot as a test function. `QBENCHMARK` repeats its body and reports the
// time per pass.
class ContextMenuBench : public QObject {
    Q_OBJECT
  private slots:
    void buildTileMenu() {
        // The builder and the entries are made once, outside the measured block. That way each
        // pass times only building the menu and deleting it.
        const LumoDesktopMenuWidgetBuilder builder(450);
        const auto entries = tileMenu();
        QBENCHMARK {
            QMenu* menu = builder.buildMenu(entries);
            delete menu;
        }
    }
};

// Lays `widgets` out left to right with no margins and 16 px between them, centred vertically. The
// trailing stretch keeps them packed to the left, and the layout reparents each child to the new
// row.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (QWidget* child : widgets) layout->addWidget(child, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return w;
}

// Draws a 3 px antialiased rounded-square outline in `color` on a transparent 32 x 32 pixmap. Only
// the colour differs between calls, which is enough to tell menu icons apart in the picture.
QIcon glyph(QColor color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3));
    p.drawRoundedRect(QRectF(5, 5, 22, 22), 4, 4);
    return QIcon(pixmap);
}

// Builds the widgets, shows the window, opens the menus and grabs the window. It then paints the
// separately grabbed context menu into the image and writes it to `file`. Returns 0 when the save
// succeeds, 1 when it fails, and 2 when the window is never exposed.
int gallery(const QString& file) {
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(1200, 760);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(18);

    auto* bars = new QWidget(&window);
    auto* barRow = new QHBoxLayout(bars);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(4);
    // Children are created before their parents because `create` takes its children as a list.
    // `nested` and `top` are kept so their raw pointers can be passed to `popupOf` and
    // `showSubMenu` later.
    auto deep = TondoMenuItem::create(QStringLiteral("横屏"), glyph(QColor(0x266EFE)), {}, [] {});
    auto nested = TondoMenuItem::create(QStringLiteral("屏幕方向"), glyph(QColor(0x266EFE)),
                                        {deep, TondoMenuItem::create(QStringLiteral("竖屏"), {}, {}, [] {})});
    auto top = TondoMenuItem::create(
        QStringLiteral("批量管理"), glyph(QColor(0x333333)),
        {TondoMenuItem::create(QStringLiteral("批量重启"), glyph(QColor(0x666666)), {}, [] {}),
         TondoMenuItem::create(QStringLiteral("批量恢复出厂"), {}, {}, [] {}), nested});
    // Kept in a pointer, unlike the other two bars, because the cascade is opened on this bar once
    // the window is shown.
    auto* batchBar = new TondoMenuBar({top}, 92);
    barRow->addWidget(new TondoMenuBar(
        {TondoMenuItem::create(QStringLiteral("文件传输"), glyph(QColor(0x333333)),
                               {TondoMenuItem::create(QStringLiteral("上传"), {}, {}, [] {})})},
        92));
    barRow->addWidget(batchBar);
    barRow->addWidget(
        new TondoMenuBar({TondoMenuItem::create(QStringLiteral("竖屏"), glyph(QColor(0x333333)))}, 66));
    barRow->addSpacing(260);
    QList<LumoMenuItem> sortItems;
    for (const QString& title :
         {QStringLiteral("按名称"), QStringLiteral("按到期时间"), QStringLiteral("按创建时间")}) {
        auto* label = new QLabel(title);
        label->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
        sortItems << LumoMenuItem{label, true, [] {}};
    }
    auto* anchor = new QToolButton;
    anchor->setText(QStringLiteral("⇅"));
    anchor->setFixedSize(28, 28);
    auto* sortMenu = new LumoPopupMenu(anchor, sortItems, 1, QStringLiteral("gallery"));
    barRow->addWidget(sortMenu);
    barRow->addStretch(1);
    column->addWidget(bars);

    column->addSpacing(170);

    // The checkboxes and switches are built with `std::nullopt`, `false` and `true`, so every
    // state these controls take appears side by side.
    auto* checks = row(&window, {new LumoCheckbox(std::nullopt, QStringLiteral("自动登录"), true),
                                 new LumoCheckbox(false, QStringLiteral("记住密码")),
                                 new LumoCheckbox(true, QStringLiteral("不再提示")),
                                 new LumoCircleCheckbox(true, QStringLiteral("一个月")),
                                 new LumoCircleCheckbox(false, QStringLiteral("三个月")),
                                 new LumoSwitch(true, QStringLiteral("同步操作")),
                                 new LumoSwitch(std::nullopt, QStringLiteral("到期提醒"))});
    column->addWidget(checks);

    column->addWidget(new LumoBubbleContainer(
        QStringLiteral("预览图画质调节至普通时，同一页面有过多云机同时预览的情况下可能会导致客户端崩溃"),
        LumoBubbleOptions{420.0, 48, BubbleArrowPosition::leftCenter, 0, {}, {8, 0, 8, 0}}));
    column->addWidget(new LumoBubbleContainer(
        QStringLiteral(
            "追加授权的时长不能多于云手机可授权剩余的时长，否则追加时长会默认为最大可授权剩余时长。"),
        LumoBubbleOptions{520.0, 70, BubbleArrowPosition::topLeft, 20, {}, {8, 8, 8, 8}}));

    // A disabled gradient button sits beside an enabled one, so both looks appear in the same row.
    auto* disabled = new LinearGradientButton;
    disabled->setEnabled(false);
    auto* bar = new QScrollBar(Qt::Vertical);
    bar->setRange(0, 100);
    auto* scroller = new LumoScrollerButton(bar, QStringLiteral("↑↑ 回到顶部 ↑↑"));
    bar->setValue(50);
    column->addWidget(row(&window, {new NumberWidget(1, 1), new LinearGradientButton, disabled,
                                    new PageLeftTab(QStringLiteral("安全设置"), true),
                                    new PageLeftTab(QStringLiteral("登录日志"), false), scroller}));
    column->addWidget(new Line);

    // Parented to the window, so Qt deletes it together with the window.
    auto* table = new FakePaginator(500, 10);
    table->setParent(&window);
    column->addWidget(
        new LumoDataTablePager(table, {10, 20, 50, 100, 200},
                               new QLabel(QStringLiteral("提示：转移记录仅保存一年时间，到期自动清除"))));
    // The second pager gets 95 rows, a different size list and a position moved to row 40 before
    // the pager is built. It is shown under the first for comparison.
    auto* small = new FakePaginator(95, 20);
    small->setParent(&window);
    small->moveToRow(40);
    column->addWidget(new LumoDataTablePager(small, {5, 10, 20, 50}));
    column->addStretch(1);

    window.show();
    // Returns false if the window is not exposed within the default timeout. In that case nothing
    // is grabbed or saved.
    if (!QTest::qWaitForWindowExposed(&window)) return 2;
    // Opens the first menu of the batch bar, then lets pending events run so the popup exists
    // before the submenu of `nested` is opened from it.
    batchBar->menuWidgets().at(0)->openMenu();
    QCoreApplication::processEvents();
    TondoPopup* popup = batchBar->menuWidgets().at(0)->popupOf(top.get());
    batchBar->menuWidgets().at(0)->showSubMenu(nested.get());
    Q_UNUSED(popup);
    sortMenu->_showMenu(0);
    // The short wait lets the menus that were just opened lay out and paint before the window is
    // grabbed.
    QTest::qWait(50);

    QImage shot = window.grab().toImage();
    // The context menu is a window of its own; paint its picture into the corner.
    QMenu* menu = LumoDesktopMenuWidgetBuilder(450).buildMenu(tileMenu());
    menu->popup(window.mapToGlobal(QPoint(760, 60)));
    QTest::qWait(50);
    // Highlights the second entry so the picture shows an active item. The check guards against a
    // menu built with no actions.
    if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().at(1));
    QTest::qWait(50);
    QPainter painter(&shot);
    painter.drawImage(QPoint(760, 40), menu->grab().toImage());
    painter.end();
    menu->close();
    return shot.save(file) ? 0 : 1;
}

}  // namespace

// Passing `--gallery` followed by a file name draws the picture. Any other arguments, including
// `--gallery` with nothing after it, run the benchmark. `argc` and `argv` go to `qExec`, so
// QtTest's own options still apply.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--gallery"));
    if (at >= 0 && at + 1 < args.size()) return gallery(args.at(at + 1));
    ContextMenuBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "kit_gallery_bench.moc"
