/*
 * Tests LumoDesktopMenuWidgetBuilder, which turns lists of LumoContextMenuEntry (actions,
 * separators, submenus and deferred entries filled by a coroutine) into QMenus, together with its
 * static look helpers: entry colours per state, container radii, separator margins and the parts
 * an entry shows. The pure helpers are checked directly. Built menus are checked through their
 * QActions, through a grabbed image of a popped-up menu, and through synthetic pointer events sent
 * to a shown menu. Tests that pop up menus first show and expose a host window to open them over.
 */
#include "commons/widgets/lumo_desktop_menu.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidgetAction>

class DesktopMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void contextEntryLook_data();
    void contextEntryLook();
    void contextContainerAndSeparator();
    void separatorLineKeepsItsMargins();
    void contextMenuEntriesAndDeferred();
    void separatorGivesMenuTheFocus_data();
    void separatorGivesMenuTheFocus();
};

void DesktopMenuTest::contextEntryLook_data() {
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("fill");
    // While a submenu holds the focus, the highlight is this blue at 30 % opacity.
    QColor blue = QColor::fromRgba(0xFF2196F3);
    blue.setAlphaF(0.3);
    QTest::newRow("idle") << false << false << true << QColor::fromRgba(0xFF333333)
                          << QColor(Qt::transparent);
    // Selected while the menu itself has the focus gives black text on a light fill.
    QTest::newRow("selected, focused")
        << false << true << true << QColor(Qt::black) << QColor::fromRgba(0xFFF4F3F8);
    QTest::newRow("selected, submenu has focus")
        << false << true << false << QColor::fromRgba(0xFF333333) << blue;
    QTest::newRow("disabled") << true << false << true << QColor::fromRgba(0xFF9E9E9E)
                              << QColor(Qt::transparent);
}

void DesktopMenuTest::contextEntryLook() {
    QFETCH(bool, disabled);
    QFETCH(bool, selected);
    QFETCH(bool, focused);
    QFETCH(QColor, text);
    QFETCH(QColor, fill);
    // The second field is false in every row; the fill is compared by rgba, so its alpha counts
    // too.
    const LumoMenuEntryState state{disabled, false, selected, focused};
    QCOMPARE(LumoDesktopMenuWidgetBuilder::entryTextColor(state), text);
    QCOMPARE(LumoDesktopMenuWidgetBuilder::entryFill(state).rgba(), fill.rgba());
}

void DesktopMenuTest::contextContainerAndSeparator() {
    const auto look2 = LumoDesktopMenuWidgetBuilder::containerLook(2);
    // With 2 the outer radius is 6.5 with a frame of 0.5, and with 1 the radius is 7.
    QCOMPARE(look2.outerRadius, 6.5);
    QCOMPARE(look2.frameWidth, 0.5);
    QCOMPARE(LumoDesktopMenuWidgetBuilder::containerLook(1).outerRadius, 7.0);
    QCOMPARE(LumoDesktopMenuWidgetBuilder::separatorMargins(false), QMargins(10, 5, 10, 6));
    // Passing true widens the left margin from 10 to 32, while the top and bottom stay 5 and 6.
    QCOMPARE(LumoDesktopMenuWidgetBuilder::separatorMargins(true), QMargins(32, 5, 10, 6));
    // There is one look whatever the brightness.
    const auto& dark = LumoDesktopMenuTheme::themeForBrightness(LumoBrightness::dark);
    const auto& light = LumoDesktopMenuTheme::themeForBrightness(LumoBrightness::light);
    // Comparing addresses shows that both brightnesses return the same theme object, not merely
    // equal values.
    QCOMPARE(&dark, &light);

    // A deferred entry shows a spinner and no label.
    const auto deferred = LumoDesktopMenuWidgetBuilder::entryParts(LumoContextMenuEntry::deferred({}), false);
    QVERIFY(deferred.spinner);
    QVERIFY(deferred.label.isEmpty());
    const auto sub = LumoDesktopMenuWidgetBuilder::entryParts(
        LumoContextMenuEntry::submenu(QStringLiteral("分组"),
                                      {LumoContextMenuEntry::action(QStringLiteral("a"), {})}),
        true);
    // Passing true gives the submenu entry a check slot as well as its chevron.
    QVERIFY(sub.chevron && sub.checkSlot && !sub.spinner);
    QCOMPARE(sub.label, QStringLiteral("分组"));
}

void DesktopMenuTest::separatorLineKeepsItsMargins() {
    QWidget host;
    host.resize(600, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const LumoDesktopMenuWidgetBuilder builder(450);
    std::unique_ptr<QMenu> menu(builder.buildMenu(
        {LumoContextMenuEntry::action(QStringLiteral("重启云机"), {}), LumoContextMenuEntry::separator(),
         LumoContextMenuEntry::action(QStringLiteral("修改名称"), {})},
        &host));
    menu->popup(host.mapToGlobal(QPoint(20, 20)));
    QTRY_VERIFY(menu->isVisible());
    const QImage image = menu->grab().toImage();
    const QRect row = menu->actionGeometry(menu->actions().at(1));
    const QMargins margins = LumoDesktopMenuWidgetBuilder::separatorMargins(false);
    const auto& theme = builder.theme();
    // One line in the separator colour, its margins inside the entries' 4-px side space, on the menu's fill.
    const int y = row.top() + margins.top();
    const int from = row.left() + 4 + margins.left(), to = row.right() - 4 - margins.right();
    for (int x = from; x <= to; ++x) QCOMPARE(image.pixelColor(x, y), theme.separatorColor);
    // One pixel past each end and one pixel above and below the line must show the inner fill,
    // which pins the line's extent to the margins.
    QCOMPARE(image.pixelColor(from - 1, y), theme.innerFill);
    QCOMPARE(image.pixelColor(to + 1, y), theme.innerFill);
    QCOMPARE(image.pixelColor(from, y - 1), theme.innerFill);
    QCOMPARE(image.pixelColor(from, y + 1), theme.innerFill);
    QCOMPARE(row.height(), margins.top() + 1 + margins.bottom());
    menu->close();
}

void DesktopMenuTest::contextMenuEntriesAndDeferred() {
    int restarted = 0;
    auto loader = []() -> QCoro::Task<QList<LumoContextMenuEntry>> {
        co_return QList<LumoContextMenuEntry>{LumoContextMenuEntry::action(QStringLiteral("应用A"), {}),
                                              LumoContextMenuEntry::action(QStringLiteral("应用B"), {})};
    };
    const LumoDesktopMenuWidgetBuilder builder(450);
    std::unique_ptr<QMenu> menu(builder.buildMenu({
        LumoContextMenuEntry::action(QStringLiteral("重启"), [&] { ++restarted; }),
        LumoContextMenuEntry::action(QStringLiteral("恢复出厂"), {}, true),
        LumoContextMenuEntry::separator(),
        LumoContextMenuEntry::submenu(QStringLiteral("应用"), {LumoContextMenuEntry::deferred(loader)}),
    }));
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0]->text(), QStringLiteral("重启"));
    QVERIFY(!actions[1]->isEnabled());
    QVERIFY(actions[2]->isSeparator());
    QMenu* sub = actions[3]->menu();
    QVERIFY(sub);
    actions[0]->trigger();
    QCOMPARE(restarted, 1);
    // The menu's maximum width is at least the 450 given to the builder.
    QVERIFY(menu->maximumWidth() >= 450);

    // The deferred loader is a coroutine, so the submenu holds its two entries only after the
    // event loop has run; QTRY waits for them.
    QTRY_COMPARE(sub->actions().size(), 2);
    QCOMPARE(sub->actions().at(0)->text(), QStringLiteral("应用A"));
    // The second loaded entry is checked to be a plain action, not a QWidgetAction.
    QVERIFY(!qobject_cast<QWidgetAction*>(sub->actions().at(1)));
}

void DesktopMenuTest::separatorGivesMenuTheFocus_data() {
    QTest::addColumn<bool>("entering");
    QTest::newRow("pointer moving over it") << false;
    QTest::newRow("pointer entering on it") << true;
}

void DesktopMenuTest::separatorGivesMenuTheFocus() {
    QFETCH(bool, entering);
    QWidget host;
    host.resize(600, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const LumoDesktopMenuWidgetBuilder builder(450);
    // popup returns a menu the test does not own, so a QPointer tracks it and reads null if the
    // menu is destroyed.
    QPointer<QMenu> menu = builder.popup(
        {
            LumoContextMenuEntry::submenu(QStringLiteral("分组"),
                                          {LumoContextMenuEntry::action(QStringLiteral("默认分组"), {})}),
            LumoContextMenuEntry::separator(),
            LumoContextMenuEntry::action(QStringLiteral("重启"), {}),
        },
        host.mapToGlobal(QPoint(20, 20)), &host);
    QTRY_VERIFY(menu->isVisible());
    QAction* groups = menu->actions().at(0);
    QAction* separator = menu->actions().at(1);
    QVERIFY(separator->isSeparator());

    // Opening the sub-menu hands it the focus.
    menu->setActiveAction(groups);
    QTRY_VERIFY(groups->menu()->isVisible());
    QTRY_COMPARE(QApplication::activePopupWidget(), groups->menu());

    const QPoint overSeparator = menu->actionGeometry(separator).center();
    const QPointF global(menu->mapToGlobal(overSeparator));
    // The pointer can reach the separator by entering the menu on it or by moving over it, so each
    // way is tested.
    if (entering) {
        QEnterEvent enter(QPointF(overSeparator), global, global);
        QCoreApplication::sendEvent(menu, &enter);
    } else {
        QMouseEvent move(QEvent::MouseMove, QPointF(overSeparator), global, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &move);
    }
    // Hovering the separator hands the focus back to the parent menu and closes the open submenu.
    QTRY_COMPARE(QApplication::activePopupWidget(), menu.data());
    QVERIFY(!groups->menu()->isVisible());
    menu->close();
}

QTEST_MAIN(DesktopMenuTest)
#include "desktop_menu_test.moc"
