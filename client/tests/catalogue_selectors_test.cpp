/*
 * Checks the shop's catalogue selector widgets against a test device bench. Ladder range texts and
 * card background colours are tested as plain functions through data rows. The card row, arrow
 * scroller, category note, supplier tabs, feature list and ladder list are each placed in the
 * bench window after openOn has switched to the purchase or bulk-purchase page. Selections are
 * read back through the DevicePurchaseNotifier or DeviceBulkPurchaseNotifier held in the
 * container, and every tap goes through clickWhereShown, whose result is verified. init and
 * cleanup set the bench up and tear it down around each test function.
 */
#include "screen/shop_kit/catalogue_selectors.h"
#include "commons/methods.h"
#include "commons/timings.h"
#include "provider/device_bulk_purchase_notifier.h"
#include "provider/device_purchase_notifier.h"
#include "screen/shop_kit/arrow_scroll_row.h"
#include "screen/shop_kit/spaced_text.h"
#include "support/screenshot.h"
#include "support/test_client_device_state.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using test_client::DeviceState;
using namespace Qt::StringLiterals;

// The shop's catalogue selectors over the demo catalogue, served by the stand-in with its pictures.
class CatalogueSelectorsTest : public QObject {
    Q_OBJECT

    DeviceState b_;
    // Polls the page controller every 5 ms and gives up after 50 ms while this object lives, so
    // the page switches in these tests finish quickly.
    ScopedTimings<methods::PageControllerTimings> pageTimings_{
        methods::PageControllerTimings{.pollMs = 5, .giveUpMs = 50}};

    // Looked up in the container on each call rather than held, because init sets the bench up
    // again before every test.
    DevicePurchaseNotifier& purchase() { return b_.container->get<DevicePurchaseNotifier>(); }
    DeviceBulkPurchaseNotifier& bulk() { return b_.container->get<DeviceBulkPurchaseNotifier>(); }
    // The shop on `key` with its catalogue loaded; no view attaches, so the switch does not wait.
    void openOn(const QString& key) {
        // runTask drives the page switch to completion, and the QTRY then waits for the loading
        // indicator to go, which is the sign that the catalogue is in.
        test_support::runTask(purchase().switchActivePage(key));
        QTRY_VERIFY(!b_.loadingShown());
    }
    // The widget is parented to the bench window, so it goes when the window does. Its width is
    // fixed so the layout is the same on every run. adjustSize runs after show so the height fits
    // the content laid out at that width.
    template <class W>
    W* place(W* widget, int width) {
        widget->setParent(b_.window.get());
        widget->setFixedWidth(width);
        widget->move(10, 10);
        widget->show();
        widget->adjustSize();
        return widget;
    }

  private Q_SLOTS:
    void init() { b_.setUp(); }
    void cleanup() { b_.tearDown(); }

    // Each row gives a ladder as raw JSON. A bound with no symbol code is left out, and a lower
    // bound that stands alone is written after 台数. Numbers keep the form they were sent in, so
    // 10.0 is not shortened to 10.
    void ladderDescriptions_data() {
        QTest::addColumn<QString>("ladder");  // as the service writes it
        QTest::addColumn<QString>("text");
        QTest::newRow("both bounds") << R"({"ladderStartNumber":1,"ladderStartNumberSymbol":3,
            "ladderEndNumber":9,"ladderEndNumberSymbol":4})"
                                     << u"1≤台数≤9"_s;
        QTest::newRow("upper bound only")
            << R"({"ladderEndNumber":100,"ladderEndNumberSymbol":2})" << u"台数<100"_s;
        QTest::newRow("lone lower bound") << R"({"ladderStartNumber":50,"ladderStartNumberSymbol":1,
            "ladderEndNumber":null,"ladderEndNumberSymbol":null})"
                                          << u"台数>50"_s;
        QTest::newRow("no codes") << R"({"ladderStartNumber":1,"ladderEndNumber":9})" << u"台数"_s;
        QTest::newRow("lower code missing") << R"({"ladderStartNumber":1,"ladderEndNumber":9,
            "ladderEndNumberSymbol":4})" << u"台数≤9"_s;
        QTest::newRow("turned around") << R"({"ladderStartNumber":2,"ladderStartNumberSymbol":1,
            "ladderEndNumber":8,"ladderEndNumberSymbol":2})"
                                       << u"2<台数<8"_s;
        QTest::newRow("equal and unknown") << R"({"ladderStartNumber":5,"ladderStartNumberSymbol":5,
            "ladderEndNumber":6,"ladderEndNumberSymbol":9})"
                                           << u"5=台数≠6"_s;
        QTest::newRow("reals as sent") << R"({"ladderStartNumber":10.0,"ladderStartNumberSymbol":4,
            "ladderEndNumber":49.5,"ladderEndNumberSymbol":3})"
                                       << u"10.0≥台数≥49.5"_s;
    }
    void ladderDescriptions() {
        QFETCH(QString, ladder);
        QFETCH(QString, text);
        // Parsing through BulkLadder::fromJson means each row covers both the reading of the JSON
        // and the formatting of the text.
        const BulkLadder read = BulkLadder::fromJson(Json::parse(ladder.toStdString()));
        QCOMPARE(ladder_list::getLadderDescription(read), text);
    }

    // Six hex digits give an opaque colour, and eight digits put the leading pair into alpha.
    // Plain text, an empty string, a missing value and an over-long hex string all fall back to
    // the blue 0x266EFE.
    void spuColours_data() {
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QColor>("colour");
        const QColor blue(0x26, 0x6E, 0xFE);
        QTest::newRow("#12AB34") << QVariant(u"#12AB34"_s) << QColor(0x12, 0xAB, 0x34);
        QTest::newRow("#3366cc") << QVariant(u"#3366cc"_s) << QColor(0x33, 0x66, 0xCC);
        QTest::newRow("a text") << QVariant(u"blue"_s) << blue;
        QTest::newRow("empty") << QVariant(u""_s) << blue;
        QTest::newRow("missing") << QVariant() << blue;
        QTest::newRow("eight digits keep the low 32 bits")
            << QVariant(u"#8012AB34"_s) << QColor(0x12, 0xAB, 0x34, 0x80);
        QTest::newRow("too long") << QVariant(u"#1234567890ABCDEF"_s) << blue;
    }
    void spuColours() {
        QFETCH(QVariant, text);
        QFETCH(QColor, colour);
        // An invalid QVariant becomes nullopt, so the "missing" row reaches backgroundColour with
        // no text at all, which is a different case from the empty string.
        const auto given = text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt;
        QCOMPARE(SpuItem::backgroundColour(given), colour);
    }

    // The cards show the supplier's series; the selected one the selected category's games and the
    // frame, another the games of its first category; a tap selects a card.
    void spuCards() {
        openOn(u"purchase"_s);
        purchase().setGoodIndex(2);  // the series painted #12AB34
        auto* list = place(new SpuList(*b_.container), 700);
        // The cards are built after the list reads the loaded state, so the count has to be waited
        // for.
        QTRY_COMPARE(list->cards().size(), 2);
        SpuItem* first = list->cards()[0];
        QVERIFY(first->isSelectedCard());
        QCOMPARE(first->background(), QColor(0x12, 0xAB, 0x34));
        // Reading a pixel from the grabbed image checks that the colour is actually painted, not
        // only stored on the card.
        QCOMPARE(first->grab().toImage().pixelColor(3, 60), QColor(0x12, 0xAB, 0x34));
        QCOMPARE(first->gameNames(), (QStringList{u"王者荣耀"_s, u"原神"_s}));
        QVERIFY(!list->cards()[1]->isSelectedCard());
        QVERIFY(test_support::clickWhereShown(list->cards()[1]));
        // The tap updates spuIndex at once. The cards are rebuilt afterwards, so the next check
        // waits until the second card reports itself selected.
        QCOMPARE(purchase().state().spuIndex, 1);
        QTRY_VERIFY(list->cards().size() == 2 && list->cards()[1]->isSelectedCard());
        // Saves an image of the list for later inspection.
        test_support::keepPicture(*list, u"spu_cards.png"_s);
    }

    // The arrows show where the row can scroll; each tap moves half the visible width.
    void spuArrows() {
        openOn(u"purchase"_s);
        auto* list = place(new SpuList(*b_.container), 700);
        ArrowScrollRow* row = list->row();
        QTRY_COMPARE(list->cards().size(), 2);
        // At 700 wide both cards fit, so there is nothing to scroll and neither arrow is shown or
        // visible.
        QTRY_VERIFY(!row->leftArrowShown() && !row->rightArrowShown());
        QVERIFY(!row->leftArrow()->isVisible() && !row->rightArrow()->isVisible());

        // Narrowing to 300 makes the cards overflow. maxScrollExtent turns positive and only the
        // right arrow appears.
        list->setFixedWidth(300);
        QTRY_VERIFY(row->maxScrollExtent() > 0);
        QTRY_VERIFY(!row->leftArrowShown() && row->rightArrowShown());
        QVERIFY(row->rightArrow()->isVisible());
        while (row->rightArrowShown()) {
            // Each step adds half the row's width and stops at the extent. For example, a row 280
            // wide with an extent of 200 goes 0 → 140 → min(280, 200) = 200, and then the right
            // arrow hides and the loop ends.
            const int expected = std::min(row->scrollPosition() + row->width() / 2, row->maxScrollExtent());
            QVERIFY(test_support::clickWhereShown(row->rightArrow()));
            QTRY_COMPARE(row->scrollPosition(), expected);
        }
        QCOMPARE(row->scrollPosition(), row->maxScrollExtent());
        QVERIFY(row->leftArrowShown());
        QVERIFY(row->leftArrow()->isVisible());
        QVERIFY(test_support::clickWhereShown(row->leftArrow()));
        // One left tap from the end goes back half the width, so the row is in the middle and both
        // arrows show.
        QTRY_COMPARE(row->scrollPosition(), row->maxScrollExtent() - row->width() / 2);
        QVERIFY(row->leftArrowShown() && row->rightArrowShown());
    }

    // A long note shows one line and "更多"; a tap shows it all and "收起"; a short note has no toggle.
    void categoryNote() {
        openOn(u"purchase"_s);
        auto* list = place(new CategoryList(*b_.container), 600);
        QTRY_COMPARE(list->items().size(), 2);
        // The first category's note is long, so the toggle must show with one line.
        QVERIFY(list->note());
        QLabel* toggle = list->noteToggle();
        QTRY_VERIFY(toggle->isVisible());
        QCOMPARE(toggle->text(), u"更多"_s);
        QCOMPARE(list->note()->lineCount(), 1);
        // The collapsed height is kept so the expanded note can be shown to be taller after
        // relayout.
        const int collapsed = list->note()->height();

        QVERIFY(test_support::clickWhereShown(toggle));
        QCOMPARE(toggle->text(), u"收起"_s);
        // The line count and height change only after the label is laid out again, hence the
        // waits.
        QTRY_VERIFY(list->note()->lineCount() > 1);
        QTRY_VERIFY(list->note()->height() > collapsed);
        test_support::keepPicture(*list, u"category_note_expanded.png"_s);
        QVERIFY(test_support::clickWhereShown(toggle));
        QCOMPARE(toggle->text(), u"更多"_s);
        QTRY_COMPARE(list->note()->lineCount(), 1);

        // Selecting the second category swaps in its short note. noteToggle() is asked again, and
        // the toggle has to hide.
        QVERIFY(test_support::clickWhereShown(list->items()[1]));
        QTRY_VERIFY(list->note() && list->note()->text() == u"高清分辨率，适合直播"_s);
        QTRY_VERIFY(!list->noteToggle()->isVisible());
    }

    // Supplier tabs show a slogan picture only for isSlogan "0"; a tap on any tab reports its index.
    void supplierSlogans() {
        openOn(u"purchase"_s);
        QList<int> tapped;
        // goods[1] has isSlogan "1" and a non-empty slogan picture, so the checks below show the
        // flag alone decides, not whether a picture exists.
        const auto goods = *purchase().state().goods;
        QCOMPARE(goods[1].isSlogan, u"1"_s);
        QVERIFY(goods[1].sloganPc && !goods[1].sloganPc->isEmpty());
        auto* tabs = place(new DeviceTypeTabList(goods, 0, [&](int i) { tapped << i; }), 700);
        // Waits until tab 0's slogan picture has loaded before checking which tabs show one.
        QTRY_VERIFY(tabs->sloganLoaded(0));
        QVERIFY(tabs->showsSlogan(2));
        QVERIFY(!tabs->showsSlogan(1));
        // The hidden tab's slogan picture is never requested from the server.
        QCOMPARE(b_.server.recorder().count("/shop_pictures/slogan-huaweiyun.svg"), std::size_t(0));
        // Taps the centres of tab 1 and then tab 0. Tab 0 is the current tab, and it still has to
        // report its index.
        for (int i : {1, 0}) QVERIFY(test_support::clickWhereShown(tabs, tabs->tabRect(i).center()));
        QCOMPARE(tapped, (QList<int>{1, 0}));
        test_support::keepPicture(*tabs, u"supplier_tabs.png"_s);
    }

    // On the bulk page the features follow the bulk selection's category.
    void bulkFeatures() {
        openOn(u"bulkPurchase"_s);
        auto* features = place(new FeatureList(*b_.container), 600);
        // The features are read straight after placing, with no wait, because the bulk category's
        // features are already in the loaded state.
        QCOMPARE(features->names(), (QStringList{u"7×24小时在线"_s, u"独享IP"_s}));
        // The height with two features is 72. With none, the test below expects 16.
        QCOMPARE(features->height(), 72);
        const auto categories = bulk().state().categories();
        QVERIFY(categories.size() > 1);
        // entries()[1].first is the id of the second category, whose features are empty.
        bulk().setCategoryId(categories.entries()[1].first);
        QTRY_VERIFY(features->names().isEmpty());
        QCOMPARE(features->height(), 16);
    }

    // The bulk page's ladders: the range and price of each; a tap applies it.
    void bulkLadders() {
        openOn(u"bulkPurchase"_s);
        auto* ladders = place(new LadderList(*b_.container), 600);
        QCOMPARE(ladders->title(), u"请选择购买数量"_s);
        // The three ladders arrive after placing, so the count is waited for.
        QTRY_COMPARE(ladders->items().size(), 3);
        QCOMPARE(ladders->items()[1]->text(), u"10≤台数≤49"_s);
        QVERIFY(test_support::clickWhereShown(ladders->items()[1]));
        // The tap stores the chosen ladder's id, and it sets the purchase number to that ladder's
        // lower bound, 10 from 10≤台数≤49.
        QCOMPARE(bulk().state().ladderId, bulk().state().ladders()[1].ladderId.value());
        QCOMPARE(bulk().state().purchaseNumber, 10);
        // Back on the ordinary purchase page, the ladder list has to empty.
        openOn(u"purchase"_s);
        QTRY_VERIFY(ladders->items().isEmpty());
    }
};

// QTEST_MAIN supplies main, and the moc include supplies the Q_OBJECT code for this class.
QTEST_MAIN(CatalogueSelectorsTest)
#include "catalogue_selectors_test.moc"
