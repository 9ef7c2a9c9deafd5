/*
 * Drives LumoComboBox in a real shown window. ComboWindow builds the control with callbacks that
 * record what they receive, and places it so a chosen number of pixels lies under its field. It
 * also has helpers that read rows back as plain text, find row buttons and sample painted colours.
 * Each test slot opens the list with the arrow, types, clicks or hovers, then checks the open
 * state, the panel's geometry, row text and highlight markup, and what onChanged and onRemove got.
 * Removal runs through a coroutine that can be held on a Gate, so the state can be checked while
 * the caller decides and again after it answers.
 */
#include "commons/widgets/lumo_combo_box.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QLineEdit>

namespace {

// Opens when the test says so: stands for a removal the caller is still deciding.
class Gate : public QObject {
    Q_OBJECT
  Q_SIGNALS:
    // Emitted only by the test; onRemove suspends on it when ComboWindow::gate is set and resumes
    // once it fires.
    void opened();
};

// A window with one combo box placed so that `freeBelow` pixels are left under its field.
struct ComboWindow {
    QWidget window;
    // Owned by window through the Qt parent given in the constructor; deleting it early detaches
    // it from window.
    LumoComboBox* combo;
    // Every item handed to onRemove, in call order, whether or not it was finally removed.
    QStringList removed;
    // Each text onChanged reported, in order; the bool argument is ignored.
    QList<QString> changes;
    std::optional<bool> answer;  // what the remove callback answers
    Gate* gate = nullptr;        // when set, the answer waits for it

    // With answer left empty and no gate, onRemove finishes at once with no answer, which the
    // removal table shows counts as a removal.
    explicit ComboWindow(QStringList items, int freeBelow = 300, std::optional<QString> initialText = {}) {
        LumoComboBox::Params params;
        params.items = std::move(items);
        params.initialText = std::move(initialText);
        params.onChanged = [this](bool, const QString& text) { changes.append(text); };
        params.onRemove = [this](const QString& item) -> QCoro::Task<std::optional<bool>> {
            removed.append(item);
            // The item is recorded before waiting, so a test can check removed while the gate is
            // still shut.
            if (gate) co_await qCoro(gate, &Gate::opened);
            co_return answer;
        };
        combo = new LumoComboBox(std::move(params), &window);
        combo->move(20, 40);
        combo->resize(300, combo->sizeHint().height());
        // The window is just tall enough for the field's 40-pixel offset, the field box and
        // freeBelow, so the free space under the field is exactly freeBelow.
        window.resize(400, 40 + combo->field()->box()->height() + freeBelow);
        window.show();
        // A failed exposure is only warned about; the checks in the test slots are what fail
        // afterwards.
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
        // Lets events queued by show() and the resizes run before a test starts clicking.
        QCoreApplication::processEvents();
    }

    void clickArrow() { QTest::mouseClick(combo->arrowButton(), Qt::LeftButton); }
    QLabel* label(int row) const {
        // Row parts are found by the objectName the control gives them; findChild yields null when
        // a row lacks that child.
        return combo->rows().at(row)->findChild<QLabel*>(QStringLiteral("comboItemText"));
    }
    QAbstractButton* removeButton(int row) const {
        return combo->rows().at(row)->findChild<QAbstractButton*>(QStringLiteral("comboItemRemove"));
    }
    // Labels hold rich text with highlight markup, so each is parsed through a QTextDocument to
    // compare only the visible characters, e.g. bold markup around Ab in Abc reads back as Abc.
    QStringList shownRows() const {
        QStringList texts;
        for (QWidget* row : combo->rows()) {
            QTextDocument doc;
            doc.setHtml(row->findChild<QLabel*>(QStringLiteral("comboItemText"))->text());
            texts.append(doc.toPlainText());
        }
        return texts;
    }
    // The colour the window shows a few pixels into a row.
    QColor rowColour(int row) {
        QWidget* r = combo->rows().at(row);
        const QPoint at = r->mapTo(&window, QPoint(3, 3));
        // grab() gives an image in device pixels, so the window point is scaled by the device
        // pixel ratio; at a ratio of 2, window point (23, 83) is read from pixel (46, 166).
        return window.grab().toImage().pixelColor(at * window.devicePixelRatioF());
    }
};

// Background expected behind a hovered row and behind the row matching the field's text; other
// rows stay white.
const QColor kHighlight(0xF4, 0xF3, 0xF8);

}  // namespace

class LumoComboBoxTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void arrowOpensAndClosesUnderTheField() {
        ComboWindow ui({"Abc", "xaB", "c"});
        QVERIFY(!ui.combo->isOpen());
        QVERIFY(!ui.combo->listPanel());
        ui.clickArrow();
        QVERIFY(ui.combo->isOpen());
        QWidget* panel = ui.combo->listPanel();
        QVERIFY(panel && panel->isVisible());
        QWidget* box = ui.combo->field()->box();
        const QPoint boxTopLeft = box->mapTo(&ui.window, QPoint(0, 0));
        // With 300 pixels free, three 34-pixel rows give a 102-pixel panel that starts at the
        // field box's bottom edge and matches its width.
        QCOMPARE(panel->geometry(),
                 QRect(boxTopLeft.x(), boxTopLeft.y() + box->height(), box->width(), 3 * 34));
        // The arrow icon flips to up while open and back to down once closed.
        QCOMPARE(static_cast<LumoFieldIconButton*>(ui.combo->arrowButton())->iconPath(),
                 LumoComboBox::arrowUp);

        ui.clickArrow();
        QVERIFY(!ui.combo->isOpen());
        QVERIFY(!ui.combo->listPanel());
        QCOMPARE(static_cast<LumoFieldIconButton*>(ui.combo->arrowButton())->iconPath(),
                 LumoComboBox::arrowDown);
    }

    // Typing while open keeps every row rather than filtering, and bolds each case-insensitive
    // match in the accent colour; the row with no match carries no bold markup.
    void typedTextIsHighlightedInEveryItem() {
        ComboWindow ui({"Abc", "xaB", "c"});
        ui.clickArrow();
        QTest::keyClicks(ui.combo->field()->editor(), QStringLiteral("ab"));
        QVERIFY(ui.combo->isOpen());
        QCOMPARE(ui.shownRows(), (QStringList{"Abc", "xaB", "c"}));
        QVERIFY(ui.label(0)->text().contains(QStringLiteral("<b style=\"color:#448aff;\">Ab</b>c")));
        QVERIFY(ui.label(1)->text().contains(QStringLiteral("x<b style=\"color:#448aff;\">aB</b>")));
        QVERIFY(!ui.label(2)->text().contains(QStringLiteral("<b")));

        // Every occurrence is marked separately and HTML in the item is escaped; the query is
        // matched as literal text, so a dot matches only a dot; an empty query just wraps the item
        // in the grey span.
        QCOMPARE(LumoComboBox::highlightedText(QStringLiteral("abAB<a>"), QStringLiteral("ab")),
                 QStringLiteral("<span style=\"color:#202020;\"><b style=\"color:#448aff;\">ab</b>"
                                "<b style=\"color:#448aff;\">AB</b>&lt;a&gt;</span>"));
        QCOMPARE(LumoComboBox::highlightedText(QStringLiteral("a.c"), QStringLiteral(".")),
                 QStringLiteral("<span style=\"color:#202020;\">a<b style=\"color:#448aff;\">.</b>c</span>"));
        QCOMPARE(LumoComboBox::highlightedText(QStringLiteral("abc"), QString()),
                 QStringLiteral("<span style=\"color:#202020;\">abc</span>"));
    }

    // Each keystroke reaches onChanged, but the list stays closed and no panel is created.
    void typingNeverOpensTheList() {
        ComboWindow ui({"Abc", "xaB"});
        QTest::keyClicks(ui.combo->field()->editor(), QStringLiteral("Ab"));
        QVERIFY(!ui.combo->isOpen());
        QVERIFY(!ui.combo->listPanel());
        QCOMPARE(ui.changes.last(), QStringLiteral("Ab"));
    }

    void selectingARowPutsItInTheField() {
        // The initial text need not be one of the items; it is shown as given.
        ComboWindow ui({"Abc", "xaB"}, 300, QStringLiteral("13800000000"));
        QCOMPARE(ui.combo->field()->text(), QStringLiteral("13800000000"));
        ui.clickArrow();
        QTest::mouseClick(ui.combo->rows().at(1), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(ui.combo->field()->text(), QStringLiteral("xaB"));
        QCOMPARE(ui.changes.last(), QStringLiteral("xaB"));
        QVERIFY(!ui.combo->isOpen());
        // Closing is immediate, but the panel may be deleted later from the event loop, so its
        // disappearance is polled.
        QTRY_VERIFY(!ui.window.findChild<QWidget*>(QStringLiteral("comboListPanel")));
    }

    void rowOfTheFieldTextStaysHighlighted() {
        ComboWindow ui({"Abc", "xaB", "c"}, 300, QStringLiteral("xaB"));
        ui.clickArrow();
        // Parking the pointer at the window corner, off the list, ensures no row is hovered before
        // colours are sampled.
        QTest::mouseMove(&ui.window, QPoint(5, 5));
        QCOMPARE(ui.combo->hoveredIndex(), std::nullopt);
        QCOMPARE(ui.rowColour(1), kHighlight);
        QCOMPARE(ui.rowColour(0), QColor(Qt::white));

        QTest::mouseMove(ui.combo->rows().at(2), QPoint(20, 10));
        // Hover follows mouse events, so it is polled; afterwards both the hovered row and the
        // field-text row are highlighted.
        QTRY_COMPARE(ui.combo->hoveredIndex(), std::optional<int>(2));
        QCOMPARE(ui.rowColour(2), kHighlight);
        QCOMPARE(ui.rowColour(1), kHighlight);
    }

    void removal_data() {
        QTest::addColumn<int>("answer");  // 0 false, 1 true, 2 nothing
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("fieldAfter");
        // False keeps the item and the field text; true and no answer both remove it, and because
        // it equals the field text the field is cleared.
        QTest::newRow("kept when the caller says false") << 0 << QStringList{"Abc", "xaB", "c"} << "xaB";
        QTest::newRow("removed on true") << 1 << QStringList{"Abc", "c"} << "";
        QTest::newRow("removed on no answer") << 2 << QStringList{"Abc", "c"} << "";
    }
    void removal() {
        QFETCH(int, answer);
        QFETCH(QStringList, after);
        QFETCH(QString, fieldAfter);
        ComboWindow ui({"Abc", "xaB", "c"}, 300, QStringLiteral("xaB"));
        Gate gate;
        ui.gate = &gate;
        ui.answer = answer == 2 ? std::nullopt : std::optional<bool>(answer == 1);
        ui.clickArrow();
        // Counts only changes made after the list was opened.
        ui.changes.clear();

        // The control closes the list on a remove click, while onRemove is parked on the gate with
        // the item already recorded.
        QTest::mouseClick(ui.removeButton(1), Qt::LeftButton);
        QCOMPARE(ui.removed, QStringList{"xaB"});
        QVERIFY(!ui.combo->isOpen());  // closed while the caller decides

        QSignalSpy reopened(ui.combo, &LumoComboBox::openChanged);
        // Releasing the gate lets onRemove return; the control then reopens the list, possibly on
        // a later event-loop turn, hence the polling.
        Q_EMIT gate.opened();
        QTRY_VERIFY(ui.combo->isOpen());
        QVERIFY(ui.combo->listPanel());
        QCOMPARE(ui.shownRows(), after);
        QCOMPARE(ui.combo->items(), after);
        QCOMPARE(ui.combo->field()->text(), fieldAfter);
        // Removing the field's text yields exactly one onChanged with an empty string; keeping it
        // yields none.
        QCOMPARE(ui.changes, fieldAfter.isEmpty() ? QList<QString>{QString()} : QList<QString>{});
    }

    // Removing an item other than the field text leaves the field as it was; with no gate the
    // answer comes at once, yet the reopening is still polled.
    void removingAnotherItemKeepsTheText() {
        ComboWindow ui({"Abc", "xaB"}, 300, QStringLiteral("xaB"));
        ui.answer = true;
        ui.clickArrow();
        QTest::mouseClick(ui.removeButton(0), Qt::LeftButton);
        QTRY_VERIFY(ui.combo->isOpen());
        QCOMPARE(ui.shownRows(), QStringList{"xaB"});
        QCOMPARE(ui.combo->field()->text(), QStringLiteral("xaB"));
    }

    void listHeightRule_data() {
        QTest::addColumn<int>("freeBelow");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("height");
        // Rows are 34 pixels. Per the table, with ten rows and up to 200 free the panel takes the
        // free space minus 16 (150 gives 134, 200 gives 184), and with 201 it is capped at 200. A
        // short list keeps its natural height (2 × 34 = 68), and with 10 free it collapses to 0.
        QTest::newRow("150 free") << 150 << 10 << 134;
        QTest::newRow("200 free") << 200 << 10 << 184;
        QTest::newRow("201 free") << 201 << 10 << 200;
        QTest::newRow("few rows") << 201 << 2 << 68;
        QTest::newRow("no room") << 10 << 3 << 0;
    }
    void listHeightRule() {
        QFETCH(int, freeBelow);
        QFETCH(int, items);
        QFETCH(int, height);
        QStringList list;
        // Names user0, user1 and so on keep every row's text distinct.
        for (int i = 0; i < items; ++i) list.append(QStringLiteral("user%1").arg(i));
        ComboWindow ui(list, freeBelow);
        ui.clickArrow();
        QCOMPARE(ui.combo->listPanel()->height(), height);
    }

    // Without a window there is nowhere to anchor the panel, so opening only flips the open state,
    // and closing still works.
    void unplacedFieldOpensAnEmptyList() {
        LumoComboBox::Params params;
        params.items = {"a"};
        params.onRemove = [](const QString&) -> QCoro::Task<std::optional<bool>> { co_return true; };
        LumoComboBox combo(params);  // never shown: no place to hang the list from
        combo.arrowButton()->click();
        QVERIFY(combo.isOpen());
        QVERIFY(!combo.listPanel());
        combo.arrowButton()->click();
        QVERIFY(!combo.isOpen());
    }

    // The panel's geometry is in window coordinates, yet deleting the combo must take it too; the
    // QPointer turns null once the panel is destroyed.
    void destroyingTheControlTakesItsListAlong() {
        auto ui = std::make_unique<ComboWindow>(QStringList{"a", "b"});
        ui->clickArrow();
        QPointer<QWidget> panel = ui->combo->listPanel();
        // Deleting the child detaches it from window, so the unique_ptr later destroys the window
        // without touching it again.
        delete ui->combo;
        QVERIFY(!panel);
    }
};

QTEST_MAIN(LumoComboBoxTest)
#include "lumo_combo_box_test.moc"
