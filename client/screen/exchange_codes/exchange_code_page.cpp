/*
 * Shows a card with three tabs for exchanging codes: new phones, renewal of the selected phones,
 * and the codes already exchanged. ExchangeCodePage holds one ExchangeCodePanel at a time and
 * rebuilds it on each tab change; the panel's index picks its layout and what confirming does. The
 * first two tabs collect one code per non-blank line and a local captcha answer, check them in a
 * fixed order, then call the payment service with the codes alone or with the selected phones' ids
 * as well. The third tab loads its records into a table once, when its panel is built. install
 * plugs the screen into the home page's exchange-code slot.
 */
#include "screen/exchange_codes/exchange_code_page.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/payment_module.h"
#include "commons/state/state_container.h"
#include "commons/timings.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_local_captcha.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/record_table.h"
#include "provider/device_tree_notifier.h"
#include "provider/frame_plugs.h"
#include "provider/home_page_notifier.h"
#include "provider/user_action.h"
#include "screen/exchange_codes/exchange_devices_tree.h"
#include "screen/exchange_codes/exchange_palette.h"
#include "screen/exchange_codes/exchange_result_dialog.h"
#include "screen/exchange_codes/exchange_tables.h"
#include "screen/shop_kit/purchase_tips_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Matches the limit the instructions give.
constexpr int kMaxCodes = 100;
// The answer code _buyNew handles as a stock shortage.
constexpr qint64 kStockShortage = 700;
constexpr QSize kTabBar{494, 48};
// Three tabs of 162 in a 494-wide bar leave 4 pixels on each side.
constexpr int kTabWidth = 162;
constexpr int kCardPadding = 20;

const QString kCodeHint = u"请在这个输入框内输入你的兑换码，一行一个！"_s;

const QString kInstructions =
    QStringList{
        u"使用说明："_s,
        u"1.在上方输入框内输入兑换码时请注意区分大小写;"_s,
        u"2.每一行输入一个兑换码，输入完成后敲击回车键在下面输入第二个兑换码；"_s,
        u"3.每一次最多输入100个兑换码，如果您的兑换码数量大于100个，请分次数兑换;"_s,
        u"4.批量兑换时部分通过验证的可以兑换成功，验证不通过的将兑换失败;"_s,
        u"5.兑换成功后，请到设备栏内刷新查看。"_s,
    }
        .join(u'\n');

// Keys match ExchangeRecordRow's fields and the keys recordCell checks.
QList<TableColumnConfig> recordColumns() {
    return {{.key = u"exchangeType"_s, .name = u"兑换类型"_s, .size = TableColumnSize::small},
            {.key = u"codeNo"_s, .name = u"兑换订单号"_s},
            {.key = u"exchangeCode"_s, .name = u"兑换码"_s},
            {.key = u"goodsName"_s, .name = u"兑换设备套餐"_s, .size = TableColumnSize::large},
            {.key = u"exchangeTime"_s, .name = u"兑换时间"_s, .size = TableColumnSize::large}};
}

// An exchanged code as its row shows it.
struct ExchangeRecordRow {
    // The type stays raw JSON for the badge; the other fields are read as text.
    Json exchangeType;
    QString codeNo, exchangeCode, goodsName, exchangeTime;

    template <class Self, class Io>
    static void fields(Self& r, Io& io) {
        io.value("exchangeType", r.exchangeType);
        io.text("codeNo", r.codeNo);
        io.text("exchangeCode", r.exchangeCode);
        io.text("goodsName", r.goodsName);
        io.text("exchangeTime", r.exchangeTime);
    }
};

exchange_tables::Cell recordCell(const ExchangeRecordRow& row, const QString& key) {
    using exchange_tables::Cell;
    // The type column gets a badge, the time is shown in local time, and the code itself is bold.
    if (key == u"exchangeType") return exchange_tables::typeBadge(row.exchangeType);
    const QString text = record_table::textAt(row, key);
    if (key == u"exchangeTime")
        return Cell{.text = text.isEmpty() ? text : exchange_tables::localTime(text),
                    .colour = exchange_palette::cellText};
    return Cell{.text = text, .colour = exchange_palette::cellText, .bold = key == u"exchangeCode"};
}

// "访问异常" when the service was not reached, "兑换失败" otherwise, each with the reason given.
QString exchangeFailure(std::exception_ptr error) {
    // Built once, on the first failure.
    static const auto texts = exchange_tables::failureText(
        {.transport = u"访问异常"_s, .refusal = u"兑换失败"_s, .error = u"兑换失败: "_s});
    return texts(error);
}

QLabel* noteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    label->setStyleSheet(lumo_sheet::text(exchange_palette::note));
    return label;
}

// The records start marked as sorted by their first column, ascending, in the service's order.
class RecordSource : public MemoryRecordSource {
  public:
    // Only marks the sort; the rows are not reordered.
    explicit RecordSource(QObject* parent) : MemoryRecordSource(parent) { markSort(u"exchangeType"_s, true); }
};

}  // namespace

ExchangeCodePanel::ExchangeCodePanel(StateContainer& container, int index, QWidget* parent)
    : QWidget(parent), container_(container), index_(index) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Index 2 is the record table, 1 the renewal form with the phone tree beside it, anything else
    // the new-phone form.
    if (index_ == 2) {
        buildRecords();
        column->addWidget(records_, 1);
        // Records are fetched once per panel, and a panel is rebuilt each time its tab is opened.
        spawn(this, _exchangedRecord());
        return;
    }
    if (index_ == 1) {
        auto* columns = new QHBoxLayout;
        columns->setSpacing(28);
        columns->addWidget(buildCodeColumn(), 1);
        tree_ = new ExchangeDevicesTree(container_, this);
        columns->addWidget(tree_, 1);
        column->addLayout(columns, 1);
    } else {
        column->addWidget(buildCodeColumn(), 1);
    }
    column->addSpacing(25);
    column->addWidget(buildInstructionsRow());
}

QWidget* ExchangeCodePanel::buildCodeColumn() {
    auto* host = new QWidget(this);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    editor_ = new QPlainTextEdit(host);
    editor_->setObjectName(u"exchangeCodes"_s);
    editor_->setPlaceholderText(kCodeHint);
    editor_->setStyleSheet(
        u"QPlainTextEdit{border:1px solid %1;border-radius:4px;padding:6px;color:%2;}"_s.arg(
            lumo_palette::css(lumo_palette::controlBorder), lumo_palette::css(exchange_palette::text)));
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        // Rebuilt on every edit, and lines are kept as typed: "AB12\n\n  \nCD34 " gives "AB12" and
        // "CD34 " with its trailing space.
        codes_.clear();
        for (const QString& line : editor_->toPlainText().split(u'\n'))
            if (!line.trimmed().isEmpty()) codes_ << line;
    });
    column->addWidget(editor_, 1);

    auto* captchaRow = new QHBoxLayout;
    captchaRow->setSpacing(10);
    LumoTextFieldParams params;
    params.height = 46;
    params.hint = u"请输入4位验证码"_s;
    params.clearIcon = LumoTextField::clearCross;
    params.onChanged = [this](bool, const QString& text) { answerText_ = text; };
    answer_ = new NormalLumoTextField(params, host);
    answer_->setObjectName(u"captchaAnswer"_s);
    captchaRow->addWidget(answer_, 1);
    const ExchangeTimings& seams = timings<ExchangeTimings>();
    // The clock and the codes come from the exchange timings, so both can be replaced as one.
    captchaController_ = new CaptchaController(this, seams.captchaClock, seams.captchaCodes);
    captcha_ = new LumoLocalCaptcha(captchaController_, host);
    captcha_->setCursor(Qt::PointingHandCursor);
    // The filter turns a click on the picture into a new captcha.
    captcha_->installEventFilter(this);
    captchaRow->addWidget(captcha_);
    column->addLayout(captchaRow);
    column->addWidget(noteLabel(u"看不清？点击重新换一张试试！"_s, host), 0, Qt::AlignRight);
    return host;
}

QWidget* ExchangeCodePanel::buildInstructionsRow() {
    auto* host = new QWidget(this);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(noteLabel(kInstructions, host), 1, Qt::AlignLeft | Qt::AlignBottom);
    submit_ = new LumoTextButton(u"确认兑换"_s, ButtonType::primary, host);
    submit_->setObjectName(u"confirmExchange"_s);
    submit_->setFixedSize(160, 40);
    // Each tap starts its own exchange without awaiting it.
    submit_->setOnTap([this] { spawn(this, _exchange()); });
    row->addWidget(submit_, 0, Qt::AlignRight | Qt::AlignBottom);
    return host;
}

void ExchangeCodePanel::buildRecords() {
    recordSource_ = new RecordSource(this);
    records_ = exchange_tables::makeTable(recordSource_, recordColumns(), &recordCell, this);
    // The table starts with no rows until the fetch fills it.
    recordSource_->setRows({});
}

QList<Json> ExchangeCodePanel::recordRows() const {
    // Empty for the two form tabs, which have no record source.
    return recordSource_ ? recordSource_->rows() : QList<Json>();
}

bool ExchangeCodePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == captcha_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        captchaController_->refresh();
        // Consumed, so the captcha widget does not also handle the release.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> ExchangeCodePanel::_exchange() {
    QPointer<ExchangeCodePanel> self(this);
    // finished is raised on every way out, the early returns included, as long as the panel is
    // still alive.
    const auto done = qScopeGuard([self] {
        if (self) Q_EMIT self->finished();
    });
    // A copy, so edits made while the request runs do not change what is sent.
    const QStringList codes = codes_;
    // The checks run in order and the first that fails shows its toast: codes present, at most 100
    // codes, captcha typed, phones selected when renewing, then the captcha itself.
    if (codes.isEmpty()) {
        LumoDialog::showToast(u"兑换码不能为空"_s, false);
        co_return;
    }
    if (codes.size() > kMaxCodes) {
        LumoDialog::showToast(u"单次兑换不超过100个"_s, false);
        co_return;
    }
    if (answerText_.trimmed().isEmpty()) {
        LumoDialog::showToast(u"验证码不能为空"_s, false);
        co_return;
    }
    if (index_ == 1 && container_.get<DeviceTreeNotifier>().state().selectedDevices.isEmpty()) {
        LumoDialog::showToast(u"请选择要续费的设备"_s, false);
        co_return;
    }
    // Compared as typed: the kit ignores letter case only.
    switch (captchaController_->validate(answerText_)) {
        case CaptchaResult::codeExpired:
            LumoDialog::showToast(u"验证码已过期"_s, false);
            co_return;
        case CaptchaResult::invalidCode:
            LumoDialog::showToast(u"验证码错误"_s, false);
            co_return;
        case CaptchaResult::valid:
            break;
    }
    // The overlay stays up for the rest of the exchange, service call included.
    const user_action::LoadingGuard loading(u"正在验证..."_s);
    if (index_ == 1) {
        auto renewing = _renew(codes);
        co_await std::move(renewing);
    } else {
        auto buying = _buyNew(codes);
        co_await std::move(buying);
    }
}

QCoro::Task<> ExchangeCodePanel::_renew(QStringList codes) {
    QStringList productIds;
    // Ids are gathered in the order of the selection.
    for (const Device& device : container_.get<DeviceTreeNotifier>().state().selectedDevices) {
        // A phone granted to this account only for viewing cannot be renewed by it.
        if (device.authType == 2 && device.isAuthorizedOperate == 0) continue;
        productIds << device.id.value_or(QString());
    }
    // Exactly one code per renewable phone: three renewable phones with two codes are refused
    // before any request.
    if (productIds.size() != codes.size()) {
        LumoDialog::showToast(u"兑换码与云机数量不一致！"_s, false);
        co_return;
    }
    QPointer<ExchangeCodePanel> self(this);
    // The overlay is the caller's.
    auto renewing = user_action::run<BaseResponse>(
        QString(), [productIds, codes] { return payment_module::exchangeList(productIds, codes); }, {},
        exchangeFailure);
    const std::optional<BaseResponse> answer = co_await std::move(renewing);
    // No answer means run did not succeed; nothing more is done here.
    if (!answer) co_return;
    const Json batch = answer->data.value_or(Json());
    // The batch number must be a JSON string; anything else counts as empty.
    const QString number = batch.is_string() ? json_kind::toQString(batch.get<std::string>()) : QString();
    // An empty number is toasted even if the panel is gone; the result dialog needs the panel to
    // still exist.
    if (number.isEmpty())
        LumoDialog::showToast(u"续费兑换业务ID为空！"_s, false);
    else if (self)
        ExchangeResultDialog::show(container_, number);
}

QCoro::Task<> ExchangeCodePanel::_buyNew(QStringList codes) {
    // A stock shortage is no failure to toast: the purchase tips say what to do instead.
    try {
        auto asking = payment_module::exchange(codes);
        ApiResponse<BaseResponse> answer = co_await std::move(asking);
        // Only a completed answer carrying code 700 goes to the purchase tips, with the service's
        // message.
        if (answer.isCompleted() && answer.data && user_action::answerCode(*answer.data) == kStockShortage) {
            HiDefend::spawn(PurchaseTipsDialog::show(answer.data->msg.value_or(QString())));
            co_return;
        }
        // Anything thrown in this block, by the request or by accepted, becomes a failure toast.
        user_action::accepted(std::move(answer));
    } catch (...) {
        LumoDialog::showToast(exchangeFailure(std::current_exception()), false);
        co_return;
    }
    // Reached only when nothing threw and there was no shortage.
    LumoDialog::showToast(u"兑换成功"_s, true);
}

QCoro::Task<> ExchangeCodePanel::_exchangedRecord() {
    QPointer<ExchangeCodePanel> self(this);
    auto loading = exchange_tables::loadRows(u"正在查询已兑换记录..."_s, &payment_module::getExchangedRecord,
                                             u"查询失败"_s, u"查询失败: "_s);
    const std::optional<QList<Json>> rows = co_await std::move(loading);
    if (!self) co_return;
    // A failed load leaves the table empty; finished is raised either way.
    if (rows) recordSource_->setRows(*rows);
    Q_EMIT finished();
}

const QStringList& ExchangeCodePage::tabLabels() {
    // The order is the panel index: 0 new phones, 1 renewal, 2 records.
    static const QStringList labels{u"新机兑换"_s, u"续费兑换"_s, u"已兑换记录"_s};
    return labels;
}

ExchangeCodePage::ExchangeCodePage(StateContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(20);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"exchangeTabBar"_s);
    bar->setFixedSize(kTabBar);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        u"#exchangeTabBar{background:%1;border-radius:10px;}"
        u"QPushButton{border:none;border-radius:8px;background:transparent;color:%2;font-size:14px;}"
        u"QPushButton:checked{background:%3;color:%4;font-weight:bold;}"_s.arg(
            lumo_palette::css(exchange_palette::ground), lumo_palette::css(exchange_palette::tabIdleText),
            lumo_palette::css(exchange_palette::card), lumo_palette::css(exchange_palette::tabText)));
    auto* barRow = new QHBoxLayout(bar);
    const int side = (kTabBar.width() - 3 * kTabWidth) / 2;
    barRow->setContentsMargins(side, 4, side, 4);
    barRow->setSpacing(0);
    for (int i = 0; i < tabLabels().size(); ++i) {
        auto* tab = new QPushButton(tabLabels().at(i), bar);
        tab->setCheckable(true);
        // 48 - 8 = 40 high, filling the bar inside its 4-pixel top and bottom margins.
        tab->setFixedSize(kTabWidth, kTabBar.height() - 8);
        tab->setCursor(Qt::PointingHandCursor);
        connect(tab, &QPushButton::clicked, this, [this, i] { setCurrentIndex(i); });
        barRow->addWidget(tab);
        tabs_ << tab;
    }
    column->addWidget(bar, 0, Qt::AlignLeft);

    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content_, 1);
    // -1, so the first call below is not taken as a repeat and does build the first panel.
    current_ = -1;
    setCurrentIndex(0);
}

void ExchangeCodePage::setCurrentIndex(int index) {
    // The ticks are set before the early return, so clicking the current tab does not leave it
    // unchecked.
    for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setChecked(i == index);
    if (index == current_) return;
    current_ = index;
    // Each tab starts afresh: what was typed on another tab is gone.
    if (panel_) delete panel_.data();
    // The panel goes into the content column, which holds only this one panel.
    panel_ = new ExchangeCodePanel(container_, index, content_);
    content_->layout()->addWidget(panel_);
}

void ExchangeCodePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The card is a rounded rectangle over the whole page; the corners outside it stay unpainted.
    card.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(card, exchange_palette::card);
}

ExchangeCodeScreen::ExchangeCodeScreen(StateContainer& container, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // Margins only on the top and left.
    layout->setContentsMargins(16, 16, 0, 0);
    page_ = new ExchangeCodePage(container, this);
    layout->addWidget(page_);
}

void ExchangeCodeScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), exchange_palette::ground);
}

namespace exchange_code_screen {

// The registration comes from plugging a builder for this screen into the exchange-code page slot.
Registration install(StateContainer& container) {
    return container.get<FramePlugs>()
        .pageBuilder(HomePage::exchangeCodes)
        .plug(
            [&container](QWidget* parent) -> QWidget* { return new ExchangeCodeScreen(container, parent); });
}

}  // namespace exchange_code_screen
