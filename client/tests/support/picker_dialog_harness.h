#pragma once

// What the tests of the grant and transfer dialogs share: opening a dialog with phones handed over,
// typing into its fields, clicking the picker's rows and reading what the stand-in received.

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_text_field.h"
#include "provider/device_tree_notifier.h"
#include "screen/commons/devices_tree_common.h"
#include "screen/commons/picker_tabs_dialog.h"
#include "support/test_client_device_state.h"

#include <QLineEdit>
#include <QTest>

namespace picker_dialog_harness {

inline const QString kPartnerMobile = QStringLiteral("13900139000");
inline const QString kDemoCode = QStringLiteral("246810");

// Replaces a field's text as a user does: select all, then type.
inline void typeInto(LumoTextField* field, const QString& text) {
    QLineEdit* editor = field->editor();
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    if (!text.isEmpty()) QTest::keyClicks(editor, text);
}

inline void click(QWidget* widget) {
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// Up to `count` cached phones of a line that the mode lets the picker pick, in cache order.
inline QSet<QString> pickablePhones(test_client::DeviceState& bench, DeviceTreeType mode, int count,
                                    SupplierLine line = SupplierLine::baiduyun) {
    QSet<QString> ids;
    for (const Device& d : bench.cachedOn(line)) {
        if (int(ids.size()) < count && device_item_status::getDeviceItemCheckableAttribute(d, mode).checkable)
            ids.insert(*d.id);
    }
    return ids;
}

// Clicks a phone's row in the picker (or its box), opening its group first.
inline void clickPhone(DevicesTreeCommon* picker, const QString& id, bool onBox = false) {
    DevicePickerModel* model = picker->model();
    DevicePickerView* tree = picker->tree();
    for (int g = 0; g < model->groupCount(); ++g) {
        const QModelIndex group = model->groupIndex(g);
        for (int r = 0; r < model->rowCount(group); ++r) {
            const QModelIndex phone = model->index(r, 0, group);
            if (phone.data(DevicePickerModel::IdRole).toString() != id) continue;
            tree->doItemsLayout();
            if (!tree->isExpanded(group)) {
                tree->scrollTo(group);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(group).center());
                tree->doItemsLayout();
            }
            tree->scrollTo(phone);
            const QPoint at = onBox ? tree->boxRect(phone).center() : tree->visualRect(phone).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    }
    QFAIL("the phone is not in the picker");
}

// The dialog of type D once its opening sequence has run.
template <class D>
D* shownDialog(QWidget& window) {
    D* dialog = nullptr;
    [&] {
        QTRY_VERIFY((dialog = test_support::visible<D>(window).value(0)));
        QTRY_VERIFY(dialog->isReady());
    }();
    return dialog;
}

inline std::vector<standin::Request> sent(test_client::DeviceState& bench, const std::string& path) {
    return bench.server.recorder().requests(path);
}

// What was shown of one kind ("toast", "notice", "loading"), in order.
inline QStringList shownOf(const test_client::DeviceState& bench, const QString& kind) {
    QStringList out;
    for (const QString& s : bench.shown)
        if (s.startsWith(kind + u' ')) out << s.mid(kind.size() + 1);
    return out;
}

}  // namespace picker_dialog_harness
