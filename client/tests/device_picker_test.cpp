#include "commons/state/debouncer.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/devices_tree_common.h"
#include "support/test_client_device_state.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

Q_DECLARE_METATYPE(PickBox)

using test_client::DeviceState;
using test_support::runTask;
using namespace Qt::StringLiterals;

namespace {

QSet<QString> idsOf(const QList<Device>& phones) {
    QSet<QString> ids;
    for (const Device& d : phones) ids.insert(*d.id);
    return ids;
}

}  // namespace

// The phone picker that operation dialogs embed, driven by clicks on the real control over the device
// cache filled from the service stand-in; what it changes is read back from its picker holder.
class DevicePickerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DeviceState> bench_;
    std::unique_ptr<StateContainer> scope_;
    std::unique_ptr<DevicesTreeCommon> picker_;

    DeviceState& b() { return *bench_; }
    DeviceTreeNotifier& holder() { return scope_->get<DeviceTreeNotifier>(); }

    // A picker of its own dialog scope in `type`'s mode over the synchronised phones.
    DevicesTreeCommon& open(DeviceTreeType type, bool filterTabs = false,
                            AgentBindFilterType filter = AgentBindFilterType::all, bool allowBound = false) {
        scope_ = device_tree::createDialogScope(*b().container);
        holder().init(type, filter, allowBound);
        runTask(holder().syncDevicesData());
        picker_ = std::make_unique<DevicesTreeCommon>(holder(), filterTabs, b().window.get());
        picker_->resize(360, 600);
        picker_->show();
        return *picker_;
    }

    int groupRow(const QString& groupId) const {
        for (int g = 0; g < picker_->model()->groupCount(); ++g)
            if (picker_->model()->groupIndex(g).data(DevicePickerModel::IdRole).toString() == groupId)
                return g;
        return -1;
    }
    PickBox groupBox(int row) const {
        return PickBox(picker_->model()->groupIndex(row).data(DevicePickerModel::BoxRole).toInt());
    }
    void clickBox(const QModelIndex& index) {
        // The view lays rows out lazily; a click must land on where the row is now.
        picker_->tree()->doItemsLayout();
        picker_->tree()->scrollTo(index);
        QTest::mouseClick(picker_->tree()->viewport(), Qt::LeftButton, {},
                          picker_->tree()->boxRect(index).center());
    }
    void clickRow(const QModelIndex& index) {
        picker_->tree()->doItemsLayout();
        picker_->tree()->scrollTo(index);
        const QRect r = picker_->tree()->visualRect(index);
        QTest::mouseClick(picker_->tree()->viewport(), Qt::LeftButton, {},
                          QPoint(r.center().x(), r.center().y()));
    }
    QSet<QString> picked() { return holder().state().selectedDeviceIds(); }

  private Q_SLOTS:
    void initTestCase() { bench_ = std::make_unique<DeviceState>(); }
    void cleanupTestCase() { bench_.reset(); }
    void init() { b().setUp(); }
    void cleanup() {
        picker_.reset();
        scope_.reset();
        b().tearDown();
    }

    // A group box cycles empty → ticked → mixed → empty; phones the mode may not pick stay out, so a group
    // holding one ends up mixed after the first click and the next click unpicks the whole group.
    void groupBoxCycle_data() {
        QTest::addColumn<bool>("withFrozen");
        QTest::addColumn<PickBox>("afterFirst");
        QTest::addColumn<PickBox>("afterSecond");
        QTest::addColumn<PickBox>("afterThird");
        QTest::newRow("all pickable") << false << PickBox::ticked << PickBox::empty << PickBox::ticked;
        QTest::newRow("one frozen") << true << PickBox::mixed << PickBox::empty << PickBox::mixed;
    }
    void groupBoxCycle() {
        QFETCH(bool, withFrozen);
        QFETCH(PickBox, afterFirst);
        QFETCH(PickBox, afterSecond);
        QFETCH(PickBox, afterThird);
        open(DeviceTreeType::transfer);
        QTRY_VERIFY(picker_->isLoaded() && picker_->model()->groupCount() > 0);
        const auto checkable = [](const Device& d) {
            return device_item_status::getDeviceItemCheckableAttribute(d, DeviceTreeType::transfer).checkable;
        };
        QString groupId;
        for (int g = 0; g < picker_->model()->groupCount() && groupId.isEmpty(); ++g) {
            const QList<Device>& phones = picker_->model()->groupPhones(g);
            if (phones.size() > 2 && std::all_of(phones.begin(), phones.end(), checkable))
                groupId = picker_->model()->groupIndex(g).data(DevicePickerModel::IdRole).toString();
        }
        QVERIFY(!groupId.isEmpty());
        if (withFrozen) {
            b().changePhone(*picker_->model()->groupPhones(groupRow(groupId)).first().id,
                            [](Json& phone) { phone["freezeStatus"] = 1; });
            runTask(holder().syncDevicesData());
            QTRY_VERIFY(groupRow(groupId) >= 0 &&
                        !std::all_of(picker_->model()->groupPhones(groupRow(groupId)).begin(),
                                     picker_->model()->groupPhones(groupRow(groupId)).end(), checkable));
        }
        const int row = groupRow(groupId);
        const QList<Device> shown = picker_->model()->groupPhones(row);
        QSet<QString> pickable;
        for (const Device& d : shown)
            if (checkable(d)) pickable.insert(*d.id);
        QCOMPARE(pickable.size() < shown.size(), withFrozen);
        QCOMPARE(groupBox(row), PickBox::empty);

        clickBox(picker_->model()->groupIndex(row));
        QTRY_COMPARE(groupBox(row), afterFirst);
        QCOMPARE(picked(), pickable);
        QCOMPARE(picker_->selectAllLabel()->text().contains(u">%1<"_s.arg(pickable.size())), true);

        clickBox(picker_->model()->groupIndex(row));
        QTRY_COMPARE(groupBox(row), afterSecond);
        QVERIFY(picked().isEmpty());

        clickBox(picker_->model()->groupIndex(row));
        QTRY_COMPARE(groupBox(row), afterThird);
        QCOMPARE(picked(), pickable);
    }

    // A phone row toggles its phone; a frozen phone's row ignores clicks. Groups start folded and open on a
    // click of their header, also after the content was read again.
    void rowsToggleAndGroupsFold() {
        open(DeviceTreeType::transfer);
        QTRY_VERIFY(picker_->isLoaded() && picker_->model()->groupCount() > 0);
        const QModelIndex group = picker_->model()->groupIndex(0);
        QVERIFY(!picker_->tree()->isExpanded(group));
        clickRow(group);
        QVERIFY(picker_->tree()->isExpanded(group));
        const QModelIndex first = picker_->model()->index(0, 0, group);
        const QString id = first.data(DevicePickerModel::IdRole).toString();
        clickRow(first);
        QTRY_COMPARE(picked(), QSet<QString>{id});
        const QString folder = qEnvironmentVariable("TLR_DIALOG_SHOTS");
        QCoreApplication::processEvents();
        if (!folder.isEmpty()) QVERIFY(picker_->grab().save(folder + u"/device_picker.png"_s));
        clickBox(first);
        QTRY_VERIFY(picked().isEmpty());

        b().changePhone(id, [](Json& phone) { phone["freezeStatus"] = 1; });
        runTask(holder().syncDevicesData());
        QTRY_COMPARE(PickBox(picker_->model()
                                 ->index(0, 0, picker_->model()->groupIndex(0))
                                 .data(DevicePickerModel::BoxRole)
                                 .toInt()),
                     PickBox::disabled);
        QVERIFY(picker_->tree()->isExpanded(picker_->model()->groupIndex(0)));
        clickRow(picker_->model()->index(0, 0, picker_->model()->groupIndex(0)));
        QCoreApplication::processEvents();
        QVERIFY(picked().isEmpty());
    }

    // With "未绑定" the select-all box covers only phones without a proxy, while the total still counts every
    // phone of the line's groups; another tab empties the picks.
    void noAgentFilter() {
        runTask(b().devices().syncDevicesData());
        QList<Device> line = b().cachedOn(SupplierLine::baiduyun);
        QVERIFY(line.size() > 4);
        // The demo phones that have a proxy already, and four more.
        QSet<QString> proxied;
        for (const Device& d : line)
            if (d.isProxy.value_or(0) == 1) proxied.insert(*d.id);
        for (int i = 0; i < 4; ++i) {
            proxied.insert(*line[i].id);
            b().changePhone(*line[i].id, [](Json& phone) { phone["isProxy"] = 1; });
        }
        open(DeviceTreeType::bindAgent, true, AgentBindFilterType::noAgent, true);
        QCOMPARE(picker_->filterTabs().size(), 3);
        QTRY_VERIFY(picker_->isLoaded() && !picker_->shownPhones().isEmpty());
        QVERIFY(picker_->filterTabs()[1]->isChecked());
        const QSet<QString> shown = idsOf(picker_->shownPhones());
        QVERIFY(!shown.intersects(proxied));

        qint64 inGroups = 0;
        for (const Device& d : b().cachedOn(SupplierLine::baiduyun))
            if (d.groupId && !d.groupId->isEmpty()) ++inGroups;
        QVERIFY(picker_->selectAllLabel()->text().startsWith(u"全选（共%1台"_s.arg(inGroups)));

        QTest::mouseClick(picker_->selectAllBox(), Qt::LeftButton);
        QTRY_VERIFY(!picked().isEmpty());
        QVERIFY(picked().size() <= shown.size());
        QVERIFY(shown.contains(picked()));

        QTest::mouseClick(picker_->filterTabs()[2], Qt::LeftButton);
        QTRY_COMPARE(holder().state().agentBindFilterType, AgentBindFilterType::hasAgent);
        QVERIFY(picked().isEmpty());
        QTRY_COMPARE(idsOf(picker_->shownPhones()), proxied);
        QVERIFY(picker_->selectAllLabel()->text().startsWith(u"全选（共%1台"_s.arg(inGroups)));
    }

    // A keyword narrows the tree and keeps the picks, even those it hides; a keyword without a match shows
    // the not-found view; another line empties the picks and keeps the keyword. The search waits under the
    // tag the device page's search uses.
    void keywordKeepsPicksLineEmptiesThem() {
        open(DeviceTreeType::transfer);
        QTRY_VERIFY(picker_->isLoaded() && picker_->shownPhones().size() > 3);
        const QList<Device> all = picker_->shownPhones();
        QList<Device> chosen{all[0], all[1]};
        runTask(holder().selectDevices(chosen, {.init = false, .status = true}));
        QCOMPARE(picked(), idsOf(chosen));

        const QString keyword = all[2].name->right(3);
        QTest::keyClicks(picker_->searchField()->editor(), keyword);
        QVERIFY(Debouncer::instance().isPending(u"filterDevices"_s));
        QTRY_COMPARE(holder().state().searchKeyword, keyword);
        QTRY_VERIFY(picker_->isLoaded());
        QTRY_VERIFY(!picker_->shownPhones().isEmpty());
        for (const Device& d : picker_->shownPhones()) QVERIFY(d.name->contains(keyword));
        QCOMPARE(picked(), idsOf(chosen));

        picker_->searchField()->setText(u"无此名称的云机"_s);
        QTRY_VERIFY(picker_->notFoundLabel()->isVisible());
        QVERIFY(picker_->notFoundLabel()->text().contains(u"无此名称的云机"_s));
        QVERIFY(picker_->notFoundLabel()->text().contains(u"您可修改或缩短搜索词重新搜索"_s));
        QCOMPARE(picker_->selectAllBox()->value(), PickBox::disabled);
        QCOMPARE(picked(), idsOf(chosen));

        QComboBox* lines = picker_->lineBox();
        QVERIFY(lines->count() > 1);
        const int other = lines->currentIndex() == 0 ? 1 : 0;
        Q_EMIT lines->activated(other);
        QTRY_COMPARE(supplierCodeOf(holder().state().supplierCode), lines->itemData(other).toString());
        QVERIFY(picked().isEmpty());
        QCOMPARE(holder().state().searchKeyword, u"无此名称的云机"_s);
        QVERIFY(lines->itemText(lines->currentIndex()).endsWith(u")"_s));
    }

    // A phone's icon is loaded once from its address and drawn in its row; a failed address keeps the
    // placeholder without asking again.
    void phoneIconsLoadOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("served") << u"/files/icons/phone.png"_s << true;
        QTest::newRow("missing") << u"/files/clip/none.png"_s << false;
    }
    void phoneIconsLoadOnce() {
        QFETCH(QString, path);
        QFETCH(bool, drawn);
        runTask(b().devices().syncDevicesData());
        const Device phone = b().cachedOn(SupplierLine::baiduyun).first();
        const QString address = QString::fromStdString(b().server.baseUrl()) + path;
        b().changePhone(*phone.id, [&](Json& record) { record["icon"] = address.toStdString(); });
        open(DeviceTreeType::transfer);
        QTRY_VERIFY(picker_->isLoaded() && groupRow(*phone.groupId) >= 0);
        const QModelIndex group = picker_->model()->groupIndex(groupRow(*phone.groupId));
        clickRow(group);
        QTRY_VERIFY(picker_->phoneIcon(address).has_value());
        QCOMPARE(!picker_->phoneIcon(address)->isNull(), drawn);
        picker_->tree()->viewport()->repaint();
        picker_->tree()->viewport()->repaint();
        QCOMPARE(b().server.recorder().count(path.toStdString()), 1u);
    }

    // A dialog's own scope leaves the shared picker as it was.
    void scopedHolderLeavesTheSharedOneAlone() {
        DeviceTreeNotifier& shared = b().container->get<DeviceTreeNotifier>();
        shared.init(DeviceTreeType::authorize);
        const DeviceTreeState before = shared.state();
        open(DeviceTreeType::transfer);
        QVERIFY(&holder() != &shared);
        QTRY_VERIFY(picker_->isLoaded() && !picker_->shownPhones().isEmpty());
        QTest::mouseClick(picker_->selectAllBox(), Qt::LeftButton);
        QTRY_VERIFY(!picked().isEmpty());
        QCOMPARE(shared.state().selectedDevices, before.selectedDevices);
        QCOMPARE(shared.state().deviceTreeType, DeviceTreeType::authorize);
    }
};

QTEST_MAIN(DevicePickerTest)
#include "device_picker_test.moc"
