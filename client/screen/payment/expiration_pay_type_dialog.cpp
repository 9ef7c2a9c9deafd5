/*
 * Builds the pay-type picker of a renewal and runs it as a modal LumoDialog. The widget lays
 * pay-type tiles in a grid above a row of cancel and next buttons. It rebuilds the tiles whenever
 * DevicePayTypeNotifier changes and keeps the chosen code in chosen_ across rebuilds, so the
 * selection is redrawn from it each time. expiration_pay_type::choose shows the dialog under a
 * fixed tag and turns the value the dialog is dismissed with into the awaited result.
 */
#include "screen/payment/expiration_pay_type_dialog.h"

#include "commons/state/state_container.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_dialog_box.h"
#include "commons/widgets/lumo_text_button.h"
#include "provider/device_pay_type_notifier.h"
#include "screen/shop_kit/pay_type_items.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kTileGap = 12;
constexpr int kPaddingX = 24;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 32;
constexpr int kButtonGap = 20;

// The show and every dismiss use this same tag, so a dismiss ends this dialog and not another one.
QString tagText() {
    return QString::fromLatin1(ExpirationPayTypeDialog::tag);
}

}  // namespace

ExpirationPayTypeDialog::ExpirationPayTypeDialog(StateContainer& container, int initialCode, QWidget* parent)
    : QWidget(parent), container_(container), chosen_(initialCode) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPaddingX, 24, kPaddingX, 20);
    column->setSpacing(0);
    grid_ = new QGridLayout;
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kTileGap);
    grid_->setVerticalSpacing(kTileGap);
    column->addLayout(grid_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addStretch(1);
    cancel_ = new LumoTextButton(QStringLiteral("取消"), ButtonType::normal, this);
    cancel_->setFixedSize(kButtonWidth, kButtonHeight);
    // Dismissing with no value makes choose() complete with none.
    cancel_->setOnTap([] { LumoDialog::dismiss(tagText()); });
    buttons->addWidget(cancel_);
    buttons->addSpacing(kButtonGap);
    next_ = new LumoTextButton(QStringLiteral("下一步"), ButtonType::primary, this);
    next_->setFixedSize(kButtonWidth, kButtonHeight);
    // Passes chosen_ as the dialog's value, which choose() reads back with toInt().
    next_->setOnTap([this] { LumoDialog::dismiss(tagText(), chosen_); });
    buttons->addWidget(next_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    rebuild();
    // With this widget as the context object, the connection ends when the widget is destroyed.
    connect(&container_.get<DevicePayTypeNotifier>(), &NotifierBase::changed, this, [this] { rebuild(); });
}

void ExpirationPayTypeDialog::rebuild() {
    // Old tiles are taken out of the grid and hidden at once, but deleteLater leaves their
    // deletion to the event loop.
    for (PayTypeTile* tile : tiles_) {
        grid_->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    codes_.clear();

    const QList<PayTypeData>& offered = container_.get<DevicePayTypeNotifier>().state().payTypes;
    if (!offered.isEmpty()) {
        // A row fits n tiles when n·tileWidth + (n−1)·gap ≤ width − 2·padding; adding one gap to
        // both sides turns that test into this division. qMax keeps at least one column, so the
        // row and column arithmetic below never divides by zero.
        const int perRow =
            qMax(1, (width - 2 * kPaddingX + kTileGap) / (PayTypeItemNet::tileWidth + kTileGap));
        for (const PayTypeData& type : offered) {
            // A pay type without a code falls back to 1.
            const int code = int(type.payType.value_or(1));
            auto* tile = new PayTypeItemNet(
                type.pcIcon, code == chosen_, [this, code] { choose(code); }, this);
            tile->setAccessibleName(type.payName.value_or(QString()));
            // Tile k goes to row k / perRow and column k % perRow; with three per row, the fifth
            // tile (k = 4) lands at row 1, column 1.
            grid_->addWidget(tile, int(tiles_.size()) / perRow, int(tiles_.size()) % perRow);
            tiles_ << tile;
            codes_ << code;
        }
        grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        // When the service offers no types, every built-in type goes side by side in row 0 and the
        // row is centred.
        for (const PayType& type : PayType::builtIns()) {
            auto* tile = new PayTypeItem(
                type, type.code == chosen_, [this, code = type.code] { choose(code); }, this);
            tile->setFixedWidth(PayTypeItemNet::tileWidth);
            grid_->addWidget(tile, 0, int(tiles_.size()));
            tiles_ << tile;
            codes_ << type.code;
        }
        grid_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
}

void ExpirationPayTypeDialog::choose(int code) {
    chosen_ = code;
    // tiles_ and codes_ are filled in step, so index i pairs a tile with its code.
    for (int i = 0; i < tiles_.size(); ++i) tiles_[i]->setSelected(codes_[i] == code);
}

namespace expiration_pay_type {

QCoro::Task<std::optional<int>> choose(StateContainer& container, int initialCode) {
    const QString tag = tagText();
    // The builder captures container by reference, so the container must outlive the dialog.
    LumoDialog::Builder builder = [&container, initialCode, tag] {
        LumoDialogBox::Options options;
        options.title = QStringLiteral("请选择支付方式");
        options.width = ExpirationPayTypeDialog::width;
        options.height = ExpirationPayTypeDialog::height;
        options.onClose = [tag] { LumoDialog::dismiss(tag); };
        return new LumoDialogBox(options, new ExpirationPayTypeDialog(container, initialCode));
    };
    auto shown = LumoDialog::show(std::move(builder), tag, /*clickMaskDismiss=*/false);
    const std::optional<QVariant> result = co_await std::move(shown);
    // An absent or invalid value, from cancel or from the close button, means none.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toInt();
}

}  // namespace expiration_pay_type
