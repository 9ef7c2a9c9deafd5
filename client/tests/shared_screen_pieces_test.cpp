/*
 * Exercises shared screen widgets: the NumberWidget stepper, the tab buttons, the gradient submit
 * button and the check-box style rule. Tests drive real widgets with mouse and key events and the
 * kit_events helpers, then inspect emitted signals, field text and grabbed pixels. paintedBox
 * finds how far a colour reaches in a grab, which checks sizes and spacing without reading layout
 * code. The check-box tests compare what the style sheet draws for each state against what
 * CheckBoxDefaultOverlay::resolve returns.
 */
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_theme.h"
#include "screen/commons/check_box_default_overlay.h"
#include "screen/commons/linear_gradient_button.h"
#include "screen/commons/number_widget.h"
#include "screen/commons/tab_buttons.h"
#include "support/kit_events.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>

using namespace kit_events;
using namespace Qt::StringLiterals;

class SharedScreenPiecesTest : public QObject {
    Q_OBJECT

  private slots:
    void numberWidget_data();
    void numberWidget();
    void numberWidgetTyping_data();
    void numberWidgetTyping();
    void numberWidgetRebuild();
    void tabsReportTapsAndShowSelection();
    void gradientButtonDisabled();
    void standardCheckBoxFollowsTheRule_data();
    void standardCheckBoxFollowsTheRule();
    void checkBoxOverlay_data();
    void checkBoxOverlay();
};

// A step past a bound is still reported, with the clamped value. Text too large clamps to 99999,
// an empty or below-minimum field is reported only when Enter ends editing, a letter or unparsable
// text restores the last value silently, and " 0x10 " is read as hex 16.
void SharedScreenPiecesTest::numberWidget_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");  // "-", "+", or text typed into the field
    QTest::addColumn<bool>("enter");      // Enter ends the editing afterwards
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<QString>("shown");
    QTest::newRow("minus at the minimum") << 1 << 1 << "-" << false << QList<int>{1} << "1";
    QTest::newRow("plus at the maximum") << 1 << 99999 << "+" << false << QList<int>{99999} << "99999";
    QTest::newRow("plus") << 0 << 4 << "+" << false << QList<int>{5} << "5";
    QTest::newRow("typed past the maximum") << 1 << 1 << "123456" << false << QList<int>{99999} << "99999";
    QTest::newRow("cleared, still editing") << 1 << 8 << "" << false << QList<int>{} << "";
    QTest::newRow("cleared, then Enter") << 1 << 8 << "" << true << QList<int>{1} << "1";
    QTest::newRow("0, then Enter") << 1 << 8 << "0" << true << QList<int>{1} << "1";
    QTest::newRow("letter restores") << 1 << 5 << "5a" << false << QList<int>{} << "5";
    QTest::newRow("negative below minimum") << 0 << 2 << "-3" << false << QList<int>{} << "-3";
    QTest::newRow("negative, then Enter") << 0 << 2 << "-3" << true << QList<int>{0} << "0";
    QTest::newRow("blanks and hex") << 0 << 2 << " 0x10 " << false << QList<int>{16} << "16";
    QTest::newRow("too long to parse") << 0 << 2 << "99999999999999999999999" << false << QList<int>{} << "2";
}

void SharedScreenPiecesTest::numberWidget() {
    QFETCH(int, minimum);
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(bool, enter);
    QFETCH(QList<int>, reports);
    QFETCH(QString, shown);
    // Built with start and minimum only; the rows rely on an upper limit of 99999.
    NumberWidget box(start, minimum);
    QSignalSpy spy(&box, &NumberWidget::changed);
    if (action == QLatin1String("-"))
        QTest::mouseClick(box.minusButton(), Qt::LeftButton);
    else if (action == QLatin1String("+"))
        QTest::mouseClick(box.plusButton(), Qt::LeftButton);
    else
        userEdit(box.field(), action);
    if (enter) QTest::keyClick(box.field(), Qt::Key_Return);
    QList<int> got;
    // Collects the value each changed emission carried, in order.
    for (const auto& args : spy) got << args.at(0).toInt();
    QCOMPARE(got, reports);
    QCOMPARE(box.field()->text(), shown);
}

// Intermediate values are reported as typed, for example ⌫ then 5 and 0 reports 5, then 50. A 0
// below the minimum is held back: "07" reports only 7, and 0 alone becomes 1 when focus leaves.
void SharedScreenPiecesTest::numberWidgetTyping_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");  // typed with the field's text selected; ⌫ Backspace, ⏎ Enter, ⇥ Tab
    QTest::addColumn<QList<int>>("reports");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Backspace, then 5") << 1 << u"⌫5"_s << QList<int>{5} << "5";
    QTest::newRow("Backspace, then 5 and 0") << 3 << u"⌫50"_s << QList<int>{5, 50} << "50";
    QTest::newRow("cleared, then Enter") << 3 << u"⌫⏎"_s << QList<int>{1} << "1";
    QTest::newRow("cleared, then focus leaves") << 3 << u"⌫⇥"_s << QList<int>{1} << "1";
    QTest::newRow("0, then focus leaves") << 3 << u"0⇥"_s << QList<int>{1} << "1";
    QTest::newRow("0 on the way to 7") << 3 << u"07⏎"_s << QList<int>{7} << "7";
}

// Typed key by key into a stepper with minimum 1: the field may be empty, or 0, while the user types; it
// becomes 1 only when editing ends.
void SharedScreenPiecesTest::numberWidgetTyping() {
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(QList<int>, reports);
    QFETCH(QString, shown);
    // Window provides the root widget and its layout.
    Window w;
    auto* box = new NumberWidget(start, 1, 99999, &w.root);
    w.layout->addWidget(box);
    // Gives Tab a focus target, so ⇥ really ends the stepper's editing.
    w.layout->addWidget(new QLineEdit(&w.root));  // where Tab takes the focus
    w.root.show();
    w.root.activateWindow();
    // Focus and key handling only behave as in real use once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&w.root));
    QSignalSpy spy(box, &NumberWidget::changed);
    box->field()->setFocus();
    QTRY_VERIFY(box->field()->hasFocus());
    // With the text selected, the first key replaces it, so ⌫ leaves an empty field.
    box->field()->selectAll();
    for (const QChar key : keys) {
        if (key == u'⌫')
            QTest::keyClick(box->field(), Qt::Key_Backspace);
        else if (key == u'⏎')
            QTest::keyClick(box->field(), Qt::Key_Return);
        else if (key == u'⇥')
            QTest::keyClick(box->field(), Qt::Key_Tab);
        else
            QTest::keyClicks(box->field(), QString(key));
    }
    // Focus loss can arrive after the key event, so the test waits for it before reading the
    // reports.
    if (keys.endsWith(u'⇥')) QTRY_VERIFY(!box->field()->hasFocus());
    QList<int> got;
    for (const auto& args : spy) got << args.at(0).toInt();
    QCOMPARE(got, reports);
    QCOMPARE(box->field()->text(), shown);
    // current() must agree with the last report, or keep start when nothing was reported.
    QCOMPARE(box->current(), reports.isEmpty() ? start : reports.last());
}

// Only the click emits changed. setValue with the value the widget was built with keeps the
// clicked 4, while a different value replaces it without emitting.
void SharedScreenPiecesTest::numberWidgetRebuild() {
    NumberWidget box(3, 1);
    QSignalSpy spy(&box, &NumberWidget::changed);
    QTest::mouseClick(box.plusButton(), Qt::LeftButton);
    box.setValue(3);  // same value as the previous build: the 4 stays
    QCOMPARE(box.field()->text(), QStringLiteral("4"));
    box.setValue(10);
    QCOMPARE(box.field()->text(), QStringLiteral("10"));
    QCOMPARE(box.current(), 10);
    QCOMPARE(spy.size(), 1);
}

namespace {

// The bounding box of the pixels a control paints in the colours that pass the test.
QRect paintedBox(QWidget* w, const std::function<bool(const QColor&)>& painted) {
    // Grabs the rendered widget and unions a 1×1 rect for each matching pixel; if none match, the
    // result is an empty QRect.
    const QImage image = w->grab().toImage();
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (painted(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

bool reddish(const QColor& c) {
    // Strong red, not saturated green, and clearly redder than blue; it matches both ends of the
    // enabled gradient.
    return c.red() > 0xE0 && c.green() < 0xE0 && c.red() - c.blue() > 0x30;
}

}  // namespace

void SharedScreenPiecesTest::tabsReportTapsAndShowSelection() {
    TextTabList list({"设备购买", "大客户购买", "设备续费", "兑换管理"}, 0);
    list.show();
    QSignalSpy tapped(&list, &TextTabList::tapped);
    QTest::mouseClick(list.tabs().at(2), Qt::LeftButton);
    QCOMPARE(tapped.size(), 1);
    QCOMPARE(tapped.at(0).at(0).toInt(), 2);
    const QColor selected = list.tabs().at(0)->background();
    // A tap only reports its index; selection moves when the owner calls setSelectedIndex, so tab
    // 2 still looks like unselected tab 1.
    QCOMPARE(list.tabs().at(2)->background(), list.tabs().at(1)->background());  // the owner moves it
    list.setSelectedIndex(2);
    QCOMPARE(list.tabs().at(2)->background(), selected);
    QCOMPARE(list.tabs().at(0)->background(), list.tabs().at(1)->background());
    QVERIFY(list.tabs().at(0)->background() != selected);
    QCOMPARE(list.tabs().at(2)->textColor(), lumo_palette::white);
    QVERIFY(list.tabs().at(0)->textColor() != lumo_palette::white);

    // Each tab paints a 120 × 40 box (its shadow lies outside), 16 px of space between boxes.
    QList<QRect> boxes;
    for (TextSelectTab* tab : list.tabs()) {
        const QColor fill = tab->background();
        const QRect box = paintedBox(tab, [&](const QColor& c) { return c == fill; });
        QCOMPARE(box.size(), QSize(120, 40));
        boxes << box.translated(tab->pos());
    }
    // bottom() is top + height − 1, hence the extra 1 when measuring the gap.
    QCOMPARE(boxes.at(1).top() - boxes.at(0).bottom() - 1, 16);

    // A single page tab also emits clicked, and selecting it paints a 120 × 40 box in the accent
    // colour.
    PageLeftTab tab(QStringLiteral("安全设置"), false);
    QSignalSpy pressed(&tab, &QAbstractButton::clicked);
    QTest::mouseClick(&tab, Qt::LeftButton);
    QCOMPARE(pressed.size(), 1);
    const QColor idle = tab.background();
    tab.setSelected(true);
    QCOMPARE(tab.background(), lumo_palette::accent);
    QVERIFY(idle != lumo_palette::accent);
    QCOMPARE(paintedBox(&tab, [&](const QColor& c) { return c == lumo_palette::accent; }).size(),
             QSize(120, 40));
}

void SharedScreenPiecesTest::gradientButtonDisabled() {
    LinearGradientButton button;
    QCOMPARE(button.text(), QStringLiteral("提交订单"));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // The reddish area gives the painted button size; pixels 30 px in from each side compare the
    // two ends of the gradient.
    QCOMPARE(paintedBox(&button, reddish).size(), QSize(182, 40));
    const QColor enabledLeft = pixelAt(&button, QPoint(30, 20));
    const QColor enabledRight = pixelAt(&button, QPoint(button.width() - 30, 20));
    QVERIFY(enabledLeft.green() < enabledRight.green());  // red at the left, orange at the right

    button.setEnabled(false);
    // A disabled button swallows the click.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 0);
    // The pale gradient: same direction, every channel lighter.
    const QColor paleLeft = pixelAt(&button, QPoint(30, 20));
    QVERIFY(paleLeft.green() > enabledLeft.green() && paleLeft.blue() > enabledLeft.blue());
    QVERIFY(paleLeft.lightness() > enabledLeft.lightness());
    QVERIFY(paleLeft.green() < pixelAt(&button, QPoint(button.width() - 30, 20)).green());

    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);

    Line line;
    // A Line counts as thin if its size hint is at most 1 px tall or its height is capped at 1.
    QCOMPARE(line.sizeHint().height() <= 1 || line.maximumHeight() == 1, true);
}

void SharedScreenPiecesTest::standardCheckBoxFollowsTheRule_data() {
    using O = CheckBoxDefaultOverlay;
    QTest::addColumn<int>("states");
    QTest::newRow("unticked") << 0;
    QTest::newRow("ticked") << int(O::selected);
    QTest::newRow("ticked under the pointer") << int(O::selected | O::hovered);
    QTest::newRow("ticked with the focus") << int(O::selected | O::focused);
    QTest::newRow("ticked and pressed") << int(O::selected | O::pressed);
    QTest::newRow("unticked under the pointer") << int(O::hovered);
    QTest::newRow("unticked with the focus") << int(O::focused);
}

// Builds a style option carrying exactly the row's states and checks that statesOf reads them
// back, then paints the indicator with the app style sheet.
void SharedScreenPiecesTest::standardCheckBoxFollowsTheRule() {
    QFETCH(int, states);
    const auto wanted = CheckBoxDefaultOverlay::States::fromInt(states);
    QCheckBox box(QStringLiteral("退出程序"));
    box.setStyleSheet(lumo_theme::styleSheet());
    box.resize(box.sizeHint());
    QStyleOptionButton option;
    option.initFrom(&box);
    option.rect = QRect(0, 0, 16, 16);
    // initFrom may copy hover, focus or pressed from the live widget; clearing them leaves only
    // the row's states.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Sunken);
    option.state |= (wanted & CheckBoxDefaultOverlay::selected) ? QStyle::State_On : QStyle::State_Off;
    if (wanted & CheckBoxDefaultOverlay::hovered) option.state |= QStyle::State_MouseOver;
    if (wanted & CheckBoxDefaultOverlay::focused) option.state |= QStyle::State_HasFocus;
    if (wanted & CheckBoxDefaultOverlay::pressed) option.state |= QStyle::State_Sunken;
    QCOMPARE(CheckBoxDefaultOverlay::statesOf(option), wanted);

    // Painted on white so a translucent fill can be compared with its blend over white.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(lumo_palette::white);
    {
        QPainter painter(&image);
        box.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &box);
    }
    const QColor inside = image.pixelColor(8, 2);   // inside the outline, above the tick
    const QColor outline = image.pixelColor(0, 8);  // the left edge of the outline
    // The rule's colour fills a ticked box; an unticked one keeps its outline whatever the pointer does.
    const auto fill =
        (wanted & CheckBoxDefaultOverlay::selected) ? CheckBoxDefaultOverlay().resolve(wanted) : std::nullopt;
    // Blends a colour over white: with alpha 0.8, a red channel of 0.5 becomes 0.5 × 0.8 + 0.2 =
    // 0.6.
    auto overWhite = [](const QColor& c) {
        const qreal a = c.alphaF();
        return QColor::fromRgbF(c.redF() * a + (1 - a), c.greenF() * a + (1 - a), c.blueF() * a + (1 - a));
    };
    // Allows 2 units per channel for rounding in the blend and painting.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    if (!fill) {
        QCOMPARE(inside, lumo_palette::white);
        QCOMPARE(outline, lumo_palette::checkBoxOutline);
    } else {
        QVERIFY2(near(inside, overWhite(*fill)),
                 qPrintable(inside.name() + QStringLiteral(" for ") + overWhite(*fill).name()));
    }
}

void SharedScreenPiecesTest::checkBoxOverlay_data() {
    QTest::addColumn<int>("states");
    // Rows expect no fill when idle, one shared value for checked and pressed, and another shared
    // by checked-under-pointer and focused alone.
    QTest::addColumn<QRgb>("fill");  // 0: none
    using O = CheckBoxDefaultOverlay;
    QTest::newRow("idle") << 0 << QRgb(0);
    QTest::newRow("checked") << int(O::selected) << QRgb(0xFF266EFE);
    QTest::newRow("checked under the pointer") << int(O::selected | O::hovered) << QRgb(0xCC266EFE);
    QTest::newRow("focused") << int(O::focused) << QRgb(0xCC266EFE);
    QTest::newRow("pressed") << int(O::pressed) << QRgb(0xFF266EFE);
}

void SharedScreenPiecesTest::checkBoxOverlay() {
    QFETCH(int, states);
    QFETCH(QRgb, fill);
    const auto got = CheckBoxDefaultOverlay().resolve(CheckBoxDefaultOverlay::States::fromInt(states));
    if (fill == 0) {
        QVERIFY(!got);
    } else {
        QVERIFY(got);
        QCOMPARE(got->rgba(), fill);
    }
}

QTEST_MAIN(SharedScreenPiecesTest)
#include "shared_screen_pieces_test.moc"
