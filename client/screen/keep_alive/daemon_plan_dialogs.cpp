/*
 * Builds the keep-alive screens' small widgets: an icon-and-text link, the add-or-edit-app dialog,
 * the removal confirmation and the instructions box. The app dialog keeps each field's text and
 * validity in members fed by the fields' change callbacks. "确认" is enabled only while both fields
 * are valid, and confirming writes straight into the plan notifier taken from the container before
 * the dialog dismisses its own tag with true. The removal dialog changes nothing itself: it
 * dismisses with true, and ask turns the dismissal value into a bool for the caller, which does
 * the removal.
 */
#include "screen/keep_alive/daemon_plan_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_svg.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "screen/keep_alive/daemon_palette.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

// The icon is a 16-pixel square at the left edge and the text starts 4 pixels after it, so the
// text area begins at x = 20.
constexpr int kIconSize = 16;
constexpr int kIconGap = 4;

// Copies the widget's own font and changes only its pixel size, so family and weight still follow
// the base font.
QFont linkFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(14);
    return font;
}

}  // namespace

DaemonIconLink::DaemonIconLink(const QString& icon, const QString& text, QColor color, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), color_(color) {
    // Text and font are set before setFixedSize because sizeHint measures the text with the
    // current font; the size is fixed here, so a later setText would not resize the link.
    setText(text);
    setFont(linkFont(font()));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

// Icon, gap and measured text plus 2 spare pixels, at a fixed height of 24; text advancing 28
// pixels gives 16 + 4 + 28 + 2 = 50 by 24.
QSize DaemonIconLink::sizeHint() const {
    return {kIconSize + kIconGap + fontMetrics().horizontalAdvance(text()) + 2, 24};
}

void DaemonIconLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centres the icon vertically: at the fixed height of 24 its top is (24 − 16) / 2 = 4.
    const QRect iconRect(0, (height() - kIconSize) / 2, kIconSize, kIconSize);
    // The SVG is rendered at the device pixel ratio and in the link colour, which the text below
    // is also drawn in.
    painter.drawPixmap(iconRect, lumo_svg::render(icon_, iconRect.size(), devicePixelRatioF(), color_));
    painter.setPen(color_);
    painter.drawText(rect().adjusted(kIconSize + kIconGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

// In edit mode the old package name is kept apart from the edited one, so updateApp can still find
// the row after the package is changed; in add mode all three names start empty, whatever was
// passed.
DaemonPlanConfigApp::DaemonPlanConfigApp(StateContainer& container, bool add, QString packageName,
                                         QString appName, QWidget* parent)
    : OperationDialog(container, {.tag = tag, .title = add ? u"新增应用"_s : u"修改应用"_s, .height = 260},
                      parent),
      add_(add),
      oldPackageName_(add ? QString() : packageName),
      packageName_(add ? QString() : packageName),
      appName_(add ? QString() : appName) {
    // The dialog shows two fields instead of a message.
    messageLabel()->hide();
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // Each field demands at least one character through the ^.+$ rule and reports its validity and
    // text through onChanged; the fields are parented to body().
    const auto field = [this](const QString& hint, const QString& initial, const QString& message,
                              std::function<void(bool, const QString&)> onChanged) {
        LumoTextFieldParams params;
        params.hint = hint;
        params.initialText = initial;
        params.validationRules = {ValidationRule{{}, QRegularExpression(u"^.+$"_s), message}};
        params.clearIcon = LumoTextField::clearCross;
        params.onChanged = std::move(onChanged);
        return new NormalLumoTextField(std::move(params), body());
    };
    // The callbacks store the text in the member before calling _refresh, so _confirm reads the
    // last typed value.
    appNameField_ =
        field(u"请输入应用名称"_s, appName_, u"应用名称不能为空"_s, [this](bool valid, const QString& text) {
            appNameValid_ = valid;
            appName_ = text;
            _refresh();
        });
    packageNameField_ = field(u"请输入应用包名"_s, packageName_, u"应用包名不能为空"_s,
                              [this](bool valid, const QString& text) {
                                  packageNameValid_ = valid;
                                  packageName_ = text;
                                  _refresh();
                              });
    const QList<std::pair<QString, NormalLumoTextField*>> rows{{u"应用名称"_s, appNameField_},
                                                               {u"应用包名"_s, packageNameField_}};
    // Labels go in column 0 and fields in column 1, one row per field; each label is top-aligned
    // with a fixed height of 36.
    for (int i = 0; i < rows.size(); ++i) {
        auto* label = new QLabel(rows[i].first, body());
        grid->addWidget(label, i, 0, Qt::AlignTop | Qt::AlignLeft);
        label->setFixedHeight(36);
        grid->addWidget(rows[i].second, i, 1);
    }
    content()->addLayout(grid);
    addButtons(true, u"确认"_s);
    // Confirming sends no request here; it only changes the plan held by the notifier.
    confirmButton()->setOnTap([this] { _confirm(); });
    // Both validity flags start empty and value_or(false) reads empty as invalid, so the button
    // stays disabled until each field's onChanged has reported valid.
    _refresh();
}

QCoro::Task<std::optional<QVariant>> DaemonPlanConfigApp::show(StateContainer& container, bool add,
                                                               QString packageName, QString appName) {
    StateContainer* scope = &container;
    // The builder copies the strings and holds the container by pointer, so it does not depend on
    // this function's arguments once the coroutine suspends.
    LumoDialog::Builder builder = [scope, add, packageName, appName] {
        return static_cast<QWidget*>(new DaemonPlanConfigApp(*scope, add, packageName, appName));
    };
    // Passing true for clickMaskDismiss lets a tap outside close the dialog.
    auto shown = LumoDialog::show(std::move(builder), tag, /*clickMaskDismiss=*/true);
    co_return co_await std::move(shown);
}

void DaemonPlanConfigApp::_refresh() {
    confirmButton()->setEnabled(appNameValid_.value_or(false) && packageNameValid_.value_or(false));
}

// In edit mode the old package name is the key and the new names are the values; dismissing with
// true completes the show task with that value.
void DaemonPlanConfigApp::_confirm() {
    DaemonPlanNotifier& plans = daemon_plan::daemonPlanProvider(container_);
    if (add_) {
        plans.addApp(packageName_, appName_);
    } else {
        plans.updateApp(oldPackageName_, packageName_, appName_);
    }
    LumoDialog::dismiss(tag, true);
}

QString DaemonPlanRemove::textOf(DaemonPlanRemoveType type) {
    switch (type) {
        case DaemonPlanRemoveType::plan:
            return u"一旦删除，类型信息无法找回，是否删除该类型吗?"_s;
        case DaemonPlanRemoveType::app:
            return u"一旦删除，应用信息无法找回，是否删除该应用吗?"_s;
        case DaemonPlanRemoveType::all:
            return u"一旦删除，计划数据将无法找回，是否删除该计划?"_s;
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

DaemonPlanRemove::DaemonPlanRemove(StateContainer& container, DaemonPlanRemoveType type, QString customText,
                                   QWidget* parent)
    : OperationDialog(container, {.tag = tag, .title = u"确认删除"_s, .height = 210}, parent) {
    // A custom text quotes names from the service; they show as they are, never as markup.
    messageLabel()->setTextFormat(Qt::PlainText);
    // An empty custom text falls back to the stock text of the type.
    setMessage(customText.isEmpty() ? textOf(type) : customText);
    addButtons(true, u"确认"_s);
    // Confirm only closes the dialog with true; the caller performs the removal after ask returns.
    confirmButton()->setOnTap([] { LumoDialog::dismiss(tag, true); });
}

QCoro::Task<bool> DaemonPlanRemove::ask(StateContainer& container, DaemonPlanRemoveType type,
                                        QString customText) {
    auto shown = open(
        [&container, type, customText] { return new DaemonPlanRemove(container, type, customText); }, tag);
    const std::optional<QVariant> result = co_await std::move(shown);
    // A missing result, as after closing without confirming, and any value that is not true both
    // give false.
    co_return result && result->toBool();
}

DaemonPlanInstructionsDialog::DaemonPlanInstructionsDialog(QWidget* parent)
    : LumoDialogBox(
          [] {
              Options options;
              options.title = u"场景说明"_s;
              options.width = 700;
              options.height = 226;
              options.headerHeight = 60;
              options.onClose = [] { LumoDialog::dismiss(tag); };
              return options;
          }(),
          new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 16, 24, 16);
    // Both notes go into one word-wrapped label, separated by line breaks and coloured as
    // secondary text through the palette's WindowText; the stretch after it keeps the text at the
    // top.
    auto* text = new QLabel(keepAliveNote + u"\n"_s + restartNote + u"\n"_s, body());
    text->setWordWrap(true);
    QPalette colours = text->palette();
    colours.setColor(QPalette::WindowText, daemon_palette::secondaryText);
    text->setPalette(colours);
    column->addWidget(text);
    column->addStretch(1);
}

void DaemonPlanInstructionsDialog::open() {
    LumoDialog::Builder builder = [] { return static_cast<QWidget*>(new DaemonPlanInstructionsDialog); };
    // The show task is passed to HiDefend::spawn rather than awaited, so open returns at once.
    HiDefend::spawn(LumoDialog::show(std::move(builder), tag));
}
