/*
 * Builds a popup menu or a combo box inside a LumoDialog on a visible host window and drives it
 * with the screen pointer. Each test opens the list and checks that it shows below the control,
 * then closes it by choosing an entry, pressing Esc or clicking elsewhere. Dropping hides the
 * differences between the two controls behind button, list, firstEntry and firstEntryRan. init
 * shortens the dialog and menu timings and makes the window the dialog host. cleanup undoes those
 * steps and cancels the menu's pending show and hide debouncer entries for this tag.
 */
#include "commons/async/hi_defend.h"
#include "commons/state/debouncer.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_combo_box.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_popup_menu.h"
#include "support/screen_pointer.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

enum class Kind { menu, combo };

// The dialog uses this tag, and the same literal names the popup menu and the debouncer keys
// cancelled in cleanup.
const QString kTag = u"popupLayerTest"_s;

// One control of the kit that drops a list, as the user meets it.
struct Dropping {
    // Points to whichever of menu or combo was built; the other of those two stays null.
    QWidget* control = nullptr;
    LumoPopupMenu* menu = nullptr;
    LumoComboBox* combo = nullptr;
    // Indexes of the menu entries whose action ran, in order.
    QList<int> pressed;

    explicit Dropping(Kind kind) {
        if (kind == Kind::menu) {
            QList<LumoMenuItem> items;
            for (int i = 0; i < 3; ++i)
                items << LumoMenuItem{new QLabel(u"项%1"_s.arg(i)), true, [this, i] { pressed << i; }};
            auto* anchor = new QToolButton;
            anchor->setFixedSize(28, 28);
            menu = new LumoPopupMenu(anchor, items, -1, u"popupLayerTest"_s);
            control = menu;
        } else {
            LumoComboBox::Params params;
            params.items = {u"甲"_s, u"乙"_s, u"丙"_s};
            // A removal callback is supplied that always finishes with false.
            params.onRemove = [](const QString&) -> QCoro::Task<std::optional<bool>> { co_return false; };
            combo = new LumoComboBox(std::move(params));
            combo->setFixedWidth(240);
            control = combo;
        }
    }

    // Where the user points to open it.
    QWidget* button() const { return menu ? static_cast<QWidget*>(menu) : combo->arrowButton(); }
    QWidget* list() const {
        // A menu's popup counts only while isShowing is true. The combo's list panel is returned
        // as it is, so the close checks expect it to be null once the list has closed.
        return menu ? (menu->isShowing() ? menu->popup() : nullptr) : combo->listPanel();
    }
    QWidget* firstEntry() const {
        // value(0) returns null while there are no entries, which lets openByPointer poll until
        // the list is filled.
        if (menu) return menu->entryButtons().value(0);
        return combo->rows().value(0);
    }
    // A menu entry is proven to have run by the recorded index 0, and a combo entry by the field
    // showing the first item.
    bool firstEntryRan() const { return menu ? pressed == QList<int>{0} : combo->field()->text() == u"甲"_s; }
};

}  // namespace

// Registers Kind so that QTest data columns can hold it.
Q_DECLARE_METATYPE(Kind)

// Where a dropped list shows and what closes it, for the kit's controls inside a dialog.
class PopupLayerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;
    // Kept as members so that cleanup decides when each timing override ends, and in which order.
    std::unique_ptr<ScopedTimings<LumoDialogTimings>> dialogTimings_;
    std::unique_ptr<ScopedTimings<PopupMenuTimings>> menuTimings_;

    // A dialog holding the control at its top left, with room under it; the control once shown.
    void openDialogWith(Dropping& dropping) {
        QWidget* control = dropping.control;
        // The dialog's show task is spawned rather than awaited, and the test only waits until the
        // control is visible.
        HiDefend::spawn(LumoDialog::show(
            [control] {
                auto* content = new QWidget;
                content->setAutoFillBackground(true);
                content->setFixedSize(420, 320);
                auto* column = new QVBoxLayout(content);
                column->setContentsMargins(20, 20, 20, 20);
                column->addWidget(control, 0, Qt::AlignLeft);
                column->addStretch(1);
                return content;
            },
            kTag));
        QTRY_VERIFY(control->isVisible());
    }

    // Opens the list with the pointer and checks that the screen shows it at its first entry.
    static void openByPointer(const Dropping& dropping) {
        // Moves the pointer onto the button first, then clicks, as a user would.
        screen_pointer::approach(dropping.button());
        screen_pointer::click(dropping.button());
        QTRY_VERIFY(dropping.list() && dropping.firstEntry());
        // showsAt asks what the screen shows at the first entry's place, so a list covered by the
        // dialog would fail here.
        QVERIFY2(screen_pointer::showsAt(dropping.list(), dropping.firstEntry()),
                 "the list does not show where it was dropped");
    }

  public:
    // QTEST_MAIN calls initMain before the application object exists, so the wide screen applies
    // to the whole run.
    static void initMain() { screen_pointer::useWideScreen(); }

  private slots:
    void init() {
        dialogTimings_ = std::make_unique<ScopedTimings<LumoDialogTimings>>(
            LumoDialogTimings{.toastMs = 30, .noticeMs = 30, .dialogOpenMs = 0, .fadeMs = 0});
        menuTimings_ = std::make_unique<ScopedTimings<PopupMenuTimings>>(PopupMenuTimings{40, 120, 120, 40});
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 700);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Dialogs open inside this window until cleanup clears the host.
        LumoDialog::setHost(window_.get());
    }
    void cleanup() {
        LumoDialog::setHost(nullptr);
        window_.reset();
        // Cancelled so that no pending show or hide for this tag fires after the window is gone.
        Debouncer::instance().cancel(u"popup-menu-popupLayerTest-show"_s);
        Debouncer::instance().cancel(u"popup-menu-popupLayerTest-hide"_s);
        menuTimings_.reset();
        dialogTimings_.reset();
    }

    void listShowsOverItsDialogAndRunsTheEntry_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("popup menu") << Kind::menu;
        QTest::newRow("combo box") << Kind::combo;
    }
    void listShowsOverItsDialogAndRunsTheEntry() {
        QFETCH(Kind, kind);
        Dropping dropping(kind);
        openDialogWith(dropping);
        openByPointer(dropping);
        // Below the control, not somewhere else in the dialog.
        const QRect control(dropping.control->mapToGlobal(QPoint(0, 0)), dropping.control->size());
        const QRect list(dropping.list()->mapToGlobal(QPoint(0, 0)), dropping.list()->size());
        // The check allows 8 pixels of slack. With the control's bottom at y 100, a list whose top
        // is at y 92 or lower still passes.
        QVERIFY(list.top() >= control.bottom() - 8 && list.left() >= control.left() - 8);

        screen_pointer::click(dropping.firstEntry());
        QVERIFY(dropping.firstEntryRan());
        // Choosing an entry must also close the list.
        QTRY_VERIFY(!dropping.list());
    }

    void escAndAPressOutsideCloseTheList_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("escape");
        QTest::newRow("popup menu, Esc") << Kind::menu << true;
        QTest::newRow("popup menu, press outside") << Kind::menu << false;
        QTest::newRow("combo box, Esc") << Kind::combo << true;
        QTest::newRow("combo box, press outside") << Kind::combo << false;
    }
    void escAndAPressOutsideCloseTheList() {
        QFETCH(Kind, kind);
        QFETCH(bool, escape);
        Dropping dropping(kind);
        openDialogWith(dropping);
        openByPointer(dropping);
        // The list may delete its entries once it closes.
        QPointer<QWidget> entry = dropping.firstEntry();
        // The entry's place is captured while the list is open, so the test can ask afterwards
        // what the screen shows there.
        const QPoint entryPlace = entry->mapToGlobal(entry->rect().center());
        if (escape) {
            screen_pointer::key(dropping.control, Qt::Key_Escape);
        } else {
            QWidget* content = dropping.control->parentWidget();
            // The click lands 10 pixels in from the content's bottom-right corner, in the stretch
            // under the control. That is outside the list but still inside the dialog.
            screen_pointer::click(content, QPoint(content->width() - 10, content->height() - 10));
        }
        QTRY_VERIFY(!dropping.list());
        // Whatever now sits at the entry's old place must be neither the entry nor a part of it.
        QVERIFY(!screen_pointer::belongsTo(QApplication::widgetAt(entryPlace), entry.data()));
        // Closing the list must run no entry's action.
        QVERIFY(dropping.pressed.isEmpty());
        // The dialog itself stays.
        QVERIFY(dropping.control->isVisible());
    }
};

QTEST_MAIN(PopupLayerTest)
#include "popup_layer_test.moc"
