#include "commons/state/debouncer.h"
#include "provider/device_manager_notifier.h"
#include "provider/home_page_notifier.h"
#include "screen/device/device_screen.h"
#include "screen/device/devices_control.h"
#include "screen/device/grid/preview_grid_view.h"
#include "support/stream_entries.h"
#include "support/test_client_device_state.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(SupplierLine)

using test_client::DeviceState;
using namespace Qt::StringLiterals;
using test_support::runTask;

namespace {

const QString kGroupControl = u"TLR-Native_SetGroupCtrlInfo"_s;

}  // namespace

// The preview area over the demo account's phones: which visible phones it hands over for playing and
// when, and what the rubber band does to the control selection and the host's group control.
class DeviceGridPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    DevicesControl* control_ = nullptr;
    // Every hand-over: the ids, and "force" when the area emptied the set.
    QList<QSet<QString>> handedOver_;
    QList<bool> forced_;
    QList<QSet<QString>> startHandOvers_;  // those made while the area started
    Registration handOverPlug_;
    qint64 now_ = 0;

    DeviceState& b() { return *bench_; }
    DeviceManagerNotifier& manager() { return b().container->get<DeviceManagerNotifier>(); }
    PreviewGridView* grid() { return control_->grid(); }
    QWidget* viewport() { return grid()->viewport(); }

    // Previews the first `count` previewable phones of `line` and shows the area 1000 x 700 on them.
    void showArea(SupplierLine line, int count) {
        runTask(b().devices().syncDevicesData());
        if (b().state().supplierCode != line) runTask(b().devices().filterDevices(line));
        QList<Device> chosen;
        for (const Device& d : runTask(b().state().getDevicesInGroup(u"all"_s))) {
            const bool previewable =
                d.freezeStatus != 1 && !(line == SupplierLine::huaweiyun && d.authType == 1);
            if (previewable && d.cloudId && chosen.size() < count) chosen << d;
        }
        QCOMPARE(chosen.size(), count);
        runTask(b().devices().selectDevices(chosen, true));
        // Zoom 1: five columns in the area's grid.
        b().container->get<GlobalDataNotifier>().set(settings::zoomLevel, u"100%"_s);
        control_ = new DevicesControl(*b().container, b().window.get());
        handOverPlug_ = control_->visiblePreviewHandOver.plug([this](QSet<QString> ids, bool force) {
            handedOver_ << ids;
            forced_ << force;
        });
        control_->resize(1000, 700);
        control_->show();
        grid()->setClock([this] { return now_; });
        QTRY_COMPARE(control_->orderedDevices().size(), qsizetype(count));
        QTRY_VERIFY(!grid()->gridSize().isEmpty());
        QTRY_VERIFY(control_->schedulingIdle());
        startHandOvers_ = handedOver_;
        handedOver_.clear();
        forced_.clear();
        b().host->clearCalls();
    }
    // What the grid shows at `offset`, by the grid's own rule.
    QSet<QString> visibleAt(double offset) {
        const PreviewGridLayout layout = grid()->currentLayout();
        QSet<QString> out;
        for (int i : layout.indicesInViewport(int(control_->orderedDevices().size()), offset,
                                              grid()->gridSize().height()))
            out.insert(idAt(i));
        return out;
    }

    QString idAt(int index) const { return *control_->orderedDevices().at(index).id; }
    QSet<QString> idsAt(const QList<int>& indices) const {
        QSet<QString> out;
        for (int i : indices) out.insert(idAt(i));
        return out;
    }
    QPointF centreOf(int index) {
        return grid()->currentLayout().tileRect(index).center() - QPointF(0, grid()->scrollOffset());
    }
    // A drag with the clock set for each step: press at `from`, one move per point, release.
    void drag(QPointF from, const QList<std::pair<QPointF, qint64>>& moves,
              Qt::MouseButton button = Qt::LeftButton) {
        now_ = 1000;
        QTest::mousePress(viewport(), button, {}, from.toPoint());
        for (const auto& [at, elapsed] : moves) {
            now_ = 1000 + elapsed;
            QTest::mouseMove(viewport(), at.toPoint());
        }
        QTest::mouseRelease(viewport(), button, {},
                            moves.isEmpty() ? from.toPoint() : moves.last().first.toPoint());
    }
    QStringList groupControlCalls() const {
        QStringList out;
        for (const auto& call : bench_->host->callsOf(kGroupControl)) {
            const QVariantMap arguments = call.arguments.toMap();
            out << arguments.value(u"ids"_s).toStringList().join(u',') +
                       (arguments.value(u"sync"_s).toBool() ? u" sync"_s : u" alone"_s);
        }
        return out;
    }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() {
        b().setUp();
        handedOver_.clear();
        forced_.clear();
        now_ = 0;
    }
    void cleanup() {
        handOverPlug_.reset();
        delete control_;
        control_ = nullptr;
        b().tearDown();
    }

    void handOverPerLine_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<bool>("lazy");
        QTest::newRow("baiduyun") << SupplierLine::baiduyun << true;
        QTest::newRow("zebyun") << SupplierLine::zebyun << true;
        QTest::newRow("huaweiyun") << SupplierLine::huaweiyun << false;
        QTest::newRow("zijieyun") << SupplierLine::zijieyun << false;
        QTest::newRow("aliyun") << SupplierLine::aliyun << false;
    }
    // The first rows are handed over once two computations agree, and the rows scrolled to after;
    // the lines without lazy previews get nothing however the grid scrolls.
    void handOverPerLine() {
        QFETCH(SupplierLine, line);
        QFETCH(bool, lazy);
        showArea(line, 40);
        QSignalSpy spy(control_, &DevicesControl::visiblePreviewsComputed);
        if (lazy) {
            QVERIFY(!startHandOvers_.isEmpty());
            QCOMPARE(startHandOvers_.last(), visibleAt(0));
            QVERIFY(visibleAt(0).contains(idAt(0)));
        } else {
            QVERIFY(startHandOvers_.isEmpty());
        }
        const double offset = grid()->currentLayout().mainAxisStride() * 2 + 3;
        grid()->setScrollOffset(offset);
        QVERIFY(!control_->schedulingIdle());
        QTRY_VERIFY(control_->schedulingIdle());
        if (lazy) {
            QCOMPARE(handedOver_, QList<QSet<QString>>{visibleAt(offset)});
            QVERIFY(!visibleAt(offset).contains(idAt(0)));
            QCOMPARE(forced_, QList<bool>{false});
            QVERIFY(!control_->pendingVisibleIds_);
        } else {
            QVERIFY(handedOver_.isEmpty());
            QCOMPARE(spy.count(), 0);
        }
        // Leaving the area stops every preview it had started, on every line.
        control_->dispose();
        QCOMPARE(forced_.last(), true);
        QCOMPARE(handedOver_.last(), QSet<QString>());
    }

    // Fewer phones than fit: every one of them.
    void shortGridHandsOverEveryPhone() {
        showArea(SupplierLine::baiduyun, 5);
        QVERIFY(!startHandOvers_.isEmpty());
        QCOMPARE(startHandOvers_.last(), idsAt({0, 1, 2, 3, 4}));
    }

    // A fling that changes the set at every computation hands nothing over until the set holds for
    // two computations in a row; then exactly that set.
    void flingHandsOverOnlyTheSettledSet() {
        showArea(SupplierLine::baiduyun, 80);
        const double stride = grid()->currentLayout().mainAxisStride();
        int steps = 0;
        connect(control_, &DevicesControl::visiblePreviewsComputed, this, [&](const QSet<QString>&, bool) {
            if (++steps <= 5) grid()->setScrollOffset(grid()->scrollOffset() + stride);
        });
        grid()->setScrollOffset(stride);
        QTRY_VERIFY(control_->schedulingIdle());
        QVERIFY(steps >= 7);
        QCOMPARE(handedOver_, QList<QSet<QString>>{visibleAt(6 * stride)});
    }

    // Stream entries and the visible and playing sets change all the time while previews start; they
    // repaint tiles and never run the ordered query again. A changed control selection does.
    void onlyChangesThatMatterQueryAgain() {
        showArea(SupplierLine::baiduyun, 40);
        const quint64 before = control_->orderedQueries();
        QHash<QString, StreamEntry> entries = manager().state().tokensCacheMap;
        entries[idAt(3)].state = 2;
        entries[idAt(3)].textureId = 77;
        DeviceManagerNotifier::Testing::setTokensCacheMap(manager(), entries);
        QCoreApplication::processEvents();
        QCOMPARE(control_->orderedQueries(), before);
        QCOMPARE(grid()->tileModel(3).state, CloudPhoneState::success);

        manager().updateSelectedDevices({idAt(0)}, {});
        QCOMPARE(control_->orderedQueries(), before + 1);
    }

    // A changed sort leads to one computation once the layout settled, confirmed by the next; a changed
    // control selection alone leads to none.
    void layoutChangesAndSelectionChanges() {
        showArea(SupplierLine::baiduyun, 40);
        QSignalSpy computed(control_, &DevicesControl::visiblePreviewsComputed);

        manager().updateSelectedDevices({idAt(0), idAt(1)}, {});
        QCoreApplication::processEvents();
        QVERIFY(control_->schedulingIdle());
        QCOMPARE(computed.count(), 0);
        QCOMPARE(control_->findChild<QLabel*>(u"selectedCount"_s)->text(), u"已选中 2 台"_s);

        const QString before = control_->layoutSignature_.value_or(QString());
        runTask(b().devices().sortDeviceList(0, DeviceSortOption::nameDesc));
        QTRY_VERIFY(Debouncer::instance().isPending(DevicesControl::viewportRecalcTag));
        QVERIFY(control_->layoutSignature_.value_or(QString()) != before);
        QTRY_VERIFY(control_->schedulingIdle());
        QCOMPARE(computed.count(), 2);
        QCOMPARE(handedOver_, QList<QSet<QString>>{visibleAt(0)});
    }

    void countLeavesOutPhonesNoLongerPreviewed_data() {
        QTest::addColumn<int>("previewed");  // chosen phones that are tiles
        QTest::addColumn<int>("gone");       // chosen ids whose phone left the preview (replaced, unticked)
        QTest::newRow("all previewed") << 2 << 0;
        QTest::newRow("some gone") << 2 << 2;
        QTest::newRow("all gone") << 0 << 2;
    }
    // The count under the grid is of the chosen phones that are tiles.
    void countLeavesOutPhonesNoLongerPreviewed() {
        QFETCH(int, previewed);
        QFETCH(int, gone);
        showArea(SupplierLine::baiduyun, 5);
        QSet<QString> chosen;
        for (int i = 0; i < previewed; ++i) chosen << idAt(i);
        const QSet<QString> tiles = b().state().selectedDeviceIds();
        for (const Device& d : b().cachedOn(SupplierLine::baiduyun))
            if (chosen.size() < previewed + gone && !tiles.contains(*d.id)) chosen << *d.id;
        QCOMPARE(chosen.size(), previewed + gone);
        manager().updateSelectedDevices(chosen, {});
        QCOMPARE(control_->findChild<QLabel*>(u"selectedCount"_s)->text(), u"已选中 %1 台"_s.arg(previewed));
    }

    // A resize computes after the next frame, without waiting for the layout to settle.
    void resizeComputesAtOnce() {
        showArea(SupplierLine::baiduyun, 40);
        QSignalSpy computed(control_, &DevicesControl::visiblePreviewsComputed);
        const QString before = control_->layoutSignature_.value_or(QString());
        control_->resize(1400, 900);
        QVERIFY(computed.wait());
        QCOMPARE(control_->layoutSignature_.value_or(QString()), before);
        QVERIFY(!Debouncer::instance().isPending(DevicesControl::viewportRecalcTag));
        QTRY_VERIFY(control_->schedulingIdle());
        QCOMPARE(handedOver_, QList<QSet<QString>>{visibleAt(0)});
        QVERIFY(handedOver_.last().size() > startHandOvers_.last().size());
    }

    void bandActivation_data() {
        QTest::addColumn<QList<QPointF>>("offsets");  // from the press, one per move
        QTest::addColumn<QList<qint64>>("times");     // ms after the press, one per move
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("applied");
        QTest::newRow("a click") << QList<QPointF>{} << QList<qint64>{} << int(Qt::LeftButton) << false;
        QTest::newRow("held still") << QList<QPointF>{{0, 0}} << QList<qint64>{2000} << int(Qt::LeftButton)
                                    << false;
        QTest::newRow("far but early")
            << QList<QPointF>{{250, 40}} << QList<qint64>{279} << int(Qt::LeftButton) << false;
        QTest::newRow("late but near")
            << QList<QPointF>{{12, 12}} << QList<qint64>{2000} << int(Qt::LeftButton) << false;
        QTest::newRow("18 away at 280 ms")
            << QList<QPointF>{{18, 0}} << QList<qint64>{280} << int(Qt::LeftButton)
            << false;  // activates, but the band has no height
        QTest::newRow("far and late")
            << QList<QPointF>{{250, 40}} << QList<qint64>{280} << int(Qt::LeftButton) << true;
        QTest::newRow("early, then late while far from the start")
            << QList<QPointF>{{250, 30}, {251, 40}} << QList<qint64>{100, 300} << int(Qt::LeftButton) << true;
        QTest::newRow("right button")
            << QList<QPointF>{{250, 40}} << QList<qint64>{1000} << int(Qt::RightButton) << false;
    }
    void bandActivation() {
        QFETCH(QList<QPointF>, offsets);
        QFETCH(QList<qint64>, times);
        QFETCH(int, button);
        QFETCH(bool, applied);
        showArea(SupplierLine::baiduyun, 12);
        QSignalSpy released(grid(), &PreviewGridView::bandReleased);
        const QPointF start = centreOf(0);
        QList<std::pair<QPointF, qint64>> moves;
        for (qsizetype i = 0; i < offsets.size(); ++i) moves << std::pair{start + offsets[i], times[i]};
        QSignalSpy appliedSpy(control_, &DevicesControl::bandApplied);
        drag(start, moves, Qt::MouseButton(button));
        QVERIFY(!grid()->bandActive_);
        QVERIFY(!grid()->bandRect_);
        QCOMPARE(released.count(), applied ? 1 : 0);
        if (applied) {
            QVERIFY(appliedSpy.wait());
            QCOMPARE(manager().state().selectedDeviceIds, idsAt({0, 1}));
        } else {
            QVERIFY(manager().state().selectedDeviceIds.isEmpty());
            QVERIFY(b().host->callsOf(kGroupControl).isEmpty());
        }
    }

    // While the band is shown it is drawn and the wheel does not scroll.
    void activeBandHoldsTheGrid() {
        showArea(SupplierLine::baiduyun, 40);
        now_ = 0;
        const QPointF start = centreOf(0);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, start.toPoint());
        now_ = 400;
        QTest::mouseMove(viewport(), (start + QPointF(100, 60)).toPoint());
        QVERIFY(grid()->bandActive_);
        QCOMPARE(grid()->bandRect_->size(), QSizeF(100, 60));
        QWheelEvent wheel(QPointF(50, 50), viewport()->mapToGlobal(QPointF(50, 50)), {}, {0, -480},
                          Qt::LeftButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport(), &wheel);
        QCOMPARE(grid()->scrollOffset(), 0.0);
        QSignalSpy applied(control_, &DevicesControl::bandApplied);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, (start + QPointF(100, 60)).toPoint());
        QVERIFY(!grid()->bandRect_);
        QVERIFY(applied.wait());
        // Without the band the wheel scrolls again.
        QCoreApplication::sendEvent(viewport(), &wheel);
        QVERIFY(grid()->scrollOffset() > 0);
    }

    void bandPerLine_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QList<int>>("before");  // tiles in the control selection before the drag
        QTest::addColumn<QStringList>("told");   // "tN,tM sync|alone"; cN: the tile's cloud id
        QTest::addColumn<QList<int>>("after");
        // The drag covers tiles 0, 1, 5 and 6 (five columns).
        QTest::newRow("huaweiyun, adding only")
            << SupplierLine::huaweiyun << QList<int>{} << QStringList{u"t0,t1,t5,t6 sync"_s}
            << QList<int>{0, 1, 5, 6};
        QTest::newRow("huaweiyun, toggling")
            << SupplierLine::huaweiyun << QList<int>{1, 5} << QStringList{u"t1,t5 alone"_s, u"t0,t6 sync"_s}
            << QList<int>{0, 6};
        QTest::newRow("aliyun, removing only") << SupplierLine::aliyun << QList<int>{0, 1, 5, 6, 9}
                                               << QStringList{u"t0,t1,t5,t6 alone"_s} << QList<int>{9};
        QTest::newRow("baiduyun, toggling") << SupplierLine::baiduyun << QList<int>{1, 9}
                                            << QStringList{u"t0,t5,t6,t9 sync"_s} << QList<int>{0, 5, 6, 9};
        QTest::newRow("zebyun, adding") << SupplierLine::zebyun << QList<int>{}
                                        << QStringList{u"t0,t1,t5,t6 sync"_s} << QList<int>{0, 1, 5, 6};
        QTest::newRow("zijieyun, toggling") << SupplierLine::zijieyun << QList<int>{1, 9}
                                            << QStringList{u"c0,c5,c6,c9 sync"_s} << QList<int>{0, 5, 6, 9};
    }
    void bandPerLine() {
        QFETCH(SupplierLine, line);
        QFETCH(QList<int>, before);
        QFETCH(QStringList, told);
        QFETCH(QList<int>, after);
        showArea(line, 15);
        QCOMPARE(grid()->currentLayout().columnCount, 5);
        QSet<QString> ids, cloudIds;
        for (int i : before) {
            ids.insert(idAt(i));
            cloudIds.insert(*control_->orderedDevices().at(i).cloudId);
        }
        manager().updateSelectedDevices(ids, cloudIds);
        b().host->clearCalls();

        QSignalSpy applied(control_, &DevicesControl::bandApplied);
        drag(centreOf(0), {{centreOf(6), 300}});
        QVERIFY(applied.wait());

        // "t1,t5 alone": tiles by their place in a five-column grid; cN: the tile's cloud id.
        QStringList expected;
        for (const QString& call : told) {
            const QStringList parts = call.split(u' ');
            QStringList ids;
            for (const QString& token : parts.first().split(u',')) {
                const Device& d = control_->orderedDevices().at(token.mid(1).toInt());
                ids << (token.startsWith(u'c') ? *d.cloudId : *d.id);
            }
            expected << ids.join(u',') + u' ' + parts.last();
        }
        QCOMPARE(groupControlCalls(), expected);
        QCOMPARE(manager().state().selectedDeviceIds, idsAt(after));
        QSet<QString> afterCloud;
        for (int i : after) afterCloud.insert(*control_->orderedDevices().at(i).cloudId);
        QCOMPARE(manager().state().selectedDeviceCloudIds, afterCloud);
    }

    // Two drags released before the first is stored: both toggles land, and the host's last group
    // control is the stored selection.
    void twoQuickDragsLoseNothing() {
        showArea(SupplierLine::baiduyun, 15);
        QSignalSpy applied(control_, &DevicesControl::bandApplied);
        drag(centreOf(0), {{centreOf(1) + QPointF(0, 10), 300}});
        drag(centreOf(1), {{centreOf(7), 300}});
        QCOMPARE(applied.count(), 0);
        QTRY_COMPARE(applied.count(), 2);
        QCOMPARE(manager().state().selectedDeviceIds, idsAt({0, 2, 6, 7}));
        const QString stored = QStringList{idAt(0), idAt(2), idAt(6), idAt(7)}.join(u',') + u" sync"_s;
        QCOMPARE(groupControlCalls().last(), stored);
    }
};

QTEST_MAIN(DeviceGridPageTest)
#include "device_grid_page_test.moc"
