/*
 * Builds the two dialogs that add third-party proxy lines, along with the agent_adding helpers
 * they share. Both send proxies to device_module::checkAgentServices through agent_adding::check,
 * keep only entries whose code is 1, merge them without duplicates using sameProxy, and save
 * through agent_adding::save. The batch dialog parses pasted lines with ProxyParser and keeps
 * usable rows in a MemoryRecordSource shown by a RecordTableView, where rows can be deleted before
 * saving. The single dialog builds one ProxyEntry from its form and loads its type choices from a
 * dictionary request. Each dialog closes through LumoDialog::dismiss with its own tag.
 */
#include "screen/proxy_lines/agent_add_dialogs.h"

#include "commons/async/hi_defend.h"
#include "commons/network/request/utils/proxy_module.h"
#include "commons/widgets/lumo_dialog.h"
#include "commons/widgets/lumo_palette.h"
#include "commons/widgets/lumo_sheet.h"
#include "commons/widgets/lumo_text_button.h"
#include "commons/widgets/lumo_text_field.h"
#include "commons/widgets/lumo_theme.h"
#include "provider/user_action.h"
#include "screen/proxy_lines/agent_palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shown for every password, whatever its length.
const QString kPasswordMask = u"******"_s;
// This key is shared by the operation column and its delete button's action, so the
// actionTriggered handler can tell a delete apart from other actions.
const QString kOperation = u"operation"_s;

// Every table column built here is unsortable; a nullopt width is passed through unchanged and is
// used only for the address column.
TableColumnConfig listColumn(const QString& key, const QString& name, std::optional<qreal> width,
                             Qt::Alignment alignment = Qt::AlignVCenter | Qt::AlignLeft) {
    TableColumnConfig config{key, name, width};
    config.alignment = alignment;
    config.sortable = false;
    return config;
}

// Copies the entries into one JSON array, which is the shape passed to saveAgentServices.
Json arrayOf(const QList<Json>& entries) {
    Json array = Json::array();
    for (const Json& entry : entries) array.push_back(entry);
    return array;
}

QLabel* heading(const QString& text, QWidget* parent) {
    return lumo_theme::plainLabel(text, parent, 16, true, lumo_palette::dialogTitle);
}

// Footer buttons share one fixed 98 by 36 size, so cancel and confirm line up.
LumoTextButton* footerButton(const QString& text, ButtonType type, QWidget* parent) {
    auto* button = new LumoTextButton(text, type, parent);
    button->setFixedSize(98, 36);
    return button;
}

}  // namespace

namespace agent_adding {

// An entry is usable only when it is an object whose "code" is a number equal to 1. A missing
// code, a string code or a non-object entry is not usable. find is called only on objects; for
// anything else the end iterator is used, so the comparison that follows stays valid.
bool isUsable(const Json& entry) {
    const auto code = entry.is_object() ? entry.find("code") : entry.end();
    return entry.is_object() && code != entry.end() && code->is_number() && code->get<double>() == 1;
}

// Two entries count as the same proxy when protocol, address, port, account and password are all
// equal. Other keys such as code are ignored. A missing key and a non-object entry both give a
// null Json, so two entries that both lack a key still match on it.
bool sameProxy(const Json& a, const Json& b) {
    for (const char* key : {"protocol", "proxyAddress", "proxyPort", "proxyAccount", "proxyPassword"}) {
        const Json left = a.is_object() ? a.value(key, Json()) : Json();
        const Json right = b.is_object() ? b.value(key, Json()) : Json();
        if (left != right) return false;
    }
    return true;
}

// Returns listed followed by each entry that sameProxy finds nowhere in the result so far. Because
// out grows as the loop runs, a duplicate inside entries is added only once. Example: listed [A]
// and entries [B, A, B] give [A, B].
QList<Json> appended(const QList<Json>& listed, const QList<Json>& entries) {
    QList<Json> out = listed;
    for (const Json& entry : entries) {
        const bool known = std::any_of(out.cbegin(), out.cend(),
                                       [&entry](const Json& kept) { return sameProxy(kept, entry); });
        if (!known) out << entry;
    }
    return out;
}

// Keeps the usable entries of an array answer and removes repeats by passing them through appended
// with an empty start list.
QList<Json> usableEntries(const BaseResponse& answer) {
    QList<Json> usable;
    if (answer.data && answer.data->is_array()) {
        for (const Json& entry : *answer.data) {
            if (isUsable(entry)) usable << entry;
        }
    }
    // The same proxy pasted twice is checked twice; it is still one proxy line.
    usable = appended({}, usable);
    // An empty result throws an AppException with noneUsableText instead of returning an empty
    // list. This covers no data, a non-array, or no usable entry.
    if (usable.isEmpty()) throw AppException(-1, noneUsableText);
    return usable;
}

// Runs the check as a user action labelled with loadingText, and its success handler stores the
// usable list. When run yields no answer, the caller gets nullopt and nothing more is shown here.
QCoro::Task<std::optional<QList<Json>>> check(QList<ProxyEntry> entries, QString loadingText) {
    // The list lives behind a shared pointer, so the handler coroutine and this coroutine see the
    // same value.
    auto shared = std::make_shared<QList<Json>>();
    auto checking = user_action::run<BaseResponse>(
        loadingText, [entries] { return device_module::checkAgentServices(entries); },
        [shared](const BaseResponse& answer) -> QCoro::Task<> {
            *shared = usableEntries(answer);
            co_return;
        });
    const std::optional<BaseResponse> answer = co_await std::move(checking);
    if (!answer) co_return std::nullopt;
    co_return *shared;
}

// Shows the saved toast only when the save produced an answer. Otherwise it returns false, and
// both callers then keep their dialog open.
QCoro::Task<bool> save(QList<Json> entries) {
    auto saving = user_action::run<BaseResponse>(
        savingText, [entries] { return device_module::saveAgentServices(arrayOf(entries)); });
    const std::optional<BaseResponse> answer = co_await std::move(saving);
    if (!answer) co_return false;
    LumoDialog::showToast(savedText, true);
    co_return true;
}

}  // namespace agent_adding

// The column list is built once on first use and reused by every batch dialog; its order is the
// table's column order.
const QList<TableColumnConfig>& BatchAddAgentServicesDialog::availableServicesColumns() {
    static const QList<TableColumnConfig> list{
        listColumn(u"protocol"_s, u"代理类型"_s, 72),
        listColumn(u"proxyAddress"_s, u"服务器地址"_s, std::nullopt),
        listColumn(u"proxyPort"_s, u"端口号"_s, 64),
        listColumn(u"proxyAccount"_s, u"账号"_s, 100),
        listColumn(u"proxyPassword"_s, u"密码"_s, 100),
        listColumn(u"code"_s, u"状态"_s, 56, Qt::AlignCenter),
        listColumn(kOperation, u"操作"_s, 56, Qt::AlignCenter),
    };
    return list;
}

// Renders one cell. code becomes a status word coloured by isUsable, and the operation column
// becomes a single delete button whose action is kOperation. The password is always shown as the
// mask. Any other key shows its field text at 12 px, or the word null when fieldText gives
// nothing.
RecordCell BatchAddAgentServicesDialog::cellOf(const CheckedProxyRow& proxy, const TableColumnConfig& column,
                                               const Json& row) {
    const QString& key = column.key;
    if (key == u"code") {
        if (agent_adding::isUsable(row)) return {u"正常"_s, agent_palette::statusWorking};
        return {u"异常"_s, agent_palette::statusFaulty};
    }
    if (key == kOperation) {
        RecordCell cell;
        cell.textPx = 12;
        RecordCellButton remove;
        remove.action = kOperation;
        remove.text = u"删除"_s;
        remove.colour = agent_palette::removeLink;
        cell.buttons = {remove};
        return cell;
    }
    if (key == u"proxyPassword") return {kPasswordMask};
    RecordCell cell{record_table::fieldText(proxy, key).value_or(u"null"_s)};
    cell.textPx = 12;
    return cell;
}

// The close control dismisses with false, which is the same result as cancel.
BatchAddAgentServicesDialog::BatchAddAgentServicesDialog(QWidget* parent)
    : LumoDialogBox({.title = u"批量添加第三方代理"_s,
                     .onClose = [] { LumoDialog::dismiss(tag, false); },
                     .width = 1000,
                     .height = 600},
                    new QWidget, parent) {
    // usable_ holds the checked proxies that a save will send. It is created first because the
    // table controller below reads from it.
    usable_ = new MemoryRecordSource(this);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(20);

    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(heading(u"填写代理信息"_s, body()));
    input_ = new QPlainTextEdit(body());
    input_->setPlaceholderText(u"请根据添加说明格式填写代理信息(一行一条代理)"_s);
    input_->setStyleSheet(u"QPlainTextEdit { border: 1px solid %1; border-radius: 4px; padding: 6px; }"_s.arg(
        lumo_palette::controlBorder.name()));
    // text_ mirrors the editor, so _checkAndAdd parses the latest paste and _redraw can enable the
    // check button.
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        text_ = input_->toPlainText();
        _redraw();
    });
    left->addWidget(input_, 1);
    check_ = new LumoTextButton(u"检查并添加"_s, ButtonType::primary, body());
    check_->setFixedHeight(36);
    check_->setOnTapAsync([this] { return _checkAndAdd(); });
    left->addWidget(check_);
    auto* leftPane = new QWidget(body());
    leftPane->setFixedWidth(340);
    leftPane->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    panes->addWidget(leftPane);

    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(heading(u"可用代理列表"_s, body()));
    auto* controller = new RecordTableController(usable_, std::numeric_limits<int>::max() / 2, this);
    auto* model = new RecordTableModel(controller, availableServicesColumns(),
                                       record_table::recordCells<CheckedProxyRow>(&cellOf), false, this);
    list_ = new RecordTableView(model,
                                {.rowHeight = 40,
                                 .headerHeight = 36,
                                 .minimumColumnWidth = 40,
                                 .emptyText = u"请在左侧填写代理信息"_s},
                                body());
    // A delete finds its row by value, and the first row equal to the clicked one is removed.
    connect(model, &RecordTableModel::actionTriggered, this, [this](const Json& row, const QString& action) {
        if (action != kOperation) return;
        const QList<Json>& rows = usable_->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i] == row) {
                _remove(i);
                return;
            }
        }
    });
    right->addWidget(list_, 1);

    auto* help = new QWidget(body());
    help->setObjectName(u"batchAddHelp"_s);
    help->setAttribute(Qt::WA_StyledBackground);
    help->setStyleSheet(lumo_sheet::box(u"#batchAddHelp"_s, lumo_palette::normalDisabledFill, 4));
    auto* helpLines = new QVBoxLayout(help);
    helpLines->setContentsMargins(12, 8, 12, 8);
    helpLines->setSpacing(2);
    for (const QString& line :
         {u"添加说明："_s, u"1、请确保一行只粘贴一条代理信息；"_s, u"2、每行代理的格式如下："_s,
          u"代理类型|服务器地址|服务端口|账号|密码"_s, u"或 代理类型/服务器地址/服务端口/账号/密码"_s,
          u"3、填写示例："_s, u"socks5|192.168.1.0|8000|user|password"_s,
          u"或 socks5/192.168.1.0/8000/user/password"_s})
        helpLines->addWidget(lumo_theme::plainLabel(line, help, 12, false, lumo_palette::normalLabel));
    right->addWidget(help);
    panes->addLayout(right, 1);
    column->addLayout(panes, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(16);
    footer->addStretch(1);
    cancel_ = footerButton(u"取消"_s, ButtonType::normal, body());
    cancel_->setOnTap([this] { _cancel(); });
    save_ = footerButton(u"保存"_s, ButtonType::primary, body());
    save_->setOnTapAsync([this] { return _confirm(); });
    footer->addWidget(cancel_);
    footer->addWidget(save_);
    column->addLayout(footer);
    // Calling _redraw before any input leaves both check and save disabled.
    _redraw();
    controller->reload();
}

// The dialog opens under its tag, and this returns the value it was dismissed with: true after a
// save, false on cancel or the close control.
QCoro::Task<std::optional<QVariant>> BatchAddAgentServicesDialog::show() {
    auto shown = LumoDialog::show([] { return static_cast<QWidget*>(new BatchAddAgentServicesDialog); }, tag);
    co_return co_await std::move(shown);
}

// Check is enabled for any non-empty text, even whitespace. Save is enabled only while the table
// holds a row.
void BatchAddAgentServicesDialog::_redraw() {
    check_->setEnabled(!text_.isEmpty());
    save_->setEnabled(!usable_->rows().isEmpty());
}

QCoro::Task<> BatchAddAgentServicesDialog::_checkAndAdd() {
    const QList<ProxyInfo> proxies = ProxyParser::parseProxyString(text_);
    // When the paste yields no valid proxy, only a toast is shown and no request is made.
    if (proxies.isEmpty()) {
        LumoDialog::showToast(u"未包含有效的代理信息"_s);
        co_return;
    }
    // self catches the dialog being closed while the check is awaited, and the coroutine stops
    // then.
    QPointer<BatchAddAgentServicesDialog> self(this);
    auto checking = agent_adding::check({proxies.cbegin(), proxies.cend()}, agent_adding::checkingText);
    const std::optional<QList<Json>> usable = co_await std::move(checking);
    if (!self || !usable) co_return;
    // A grown list is written back and redrawn. A paste whose proxies are all known leaves the
    // table as it is, but the added toast still appears.
    const QList<Json> grown = agent_adding::appended(usable_->rows(), *usable);
    if (grown.size() != usable_->rows().size()) {
        usable_->setRows(grown);
        _redraw();
    }
    LumoDialog::showToast(u"可用代理已添加到右侧列表"_s, true);
}

// Saves every row in the table. On success it empties the source and dismisses with true; on
// failure the rows stay so the user can try again.
QCoro::Task<> BatchAddAgentServicesDialog::_confirm() {
    QPointer<BatchAddAgentServicesDialog> self(this);
    auto saving = agent_adding::save(usable_->rows());
    const bool saved = co_await std::move(saving);
    if (!self || !saved) co_return;
    usable_->setRows({});
    LumoDialog::dismiss(tag, true);
}

void BatchAddAgentServicesDialog::_cancel() {
    LumoDialog::dismiss(tag, false);
}

// An out-of-range index is ignored. Deleting the last row disables save through _redraw.
void BatchAddAgentServicesDialog::_remove(int index) {
    QList<Json> rows = usable_->rows();
    if (index < 0 || index >= rows.size()) return;
    rows.removeAt(index);
    usable_->setRows(std::move(rows));
    _redraw();
}

// Unlike the batch dialog, both close and cancel here dismiss without a result value.
SingleAddAgentServicesDialog::SingleAddAgentServicesDialog(QWidget* parent)
    : LumoDialogBox(
          {.title = u"添加代理"_s, .onClose = [] { LumoDialog::dismiss(tag); }, .width = 380, .height = 430},
          new QWidget, parent) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    // Required-field label with a red asterisk. The text is HTML-escaped because the label renders
    // rich text.
    const auto required = [this](const QString& text) {
        auto* label = new QLabel(body());
        label->setTextFormat(Qt::RichText);
        label->setText(u"<span style=\"color:%1\">*</span> %2"_s.arg(agent_palette::statusFaulty.name(),
                                                                     text.toHtmlEscaped()));
        label->setFont(lumo_theme::font(14, true));
        return label;
    };
    // Shared parameters for the four text fields. Every edit re-runs _redraw, so confirm follows
    // the fields' contents.
    const auto field = [this](const QString& hint, std::optional<int> width) {
        LumoTextFieldParams params;
        params.hint = hint;
        params.width = width;
        params.height = 36;
        params.initialText = QString();
        params.clearIcon = LumoTextField::clearCross;
        params.onChanged = [this](bool, const QString&) { _redraw(); };
        return params;
    };

    column->addWidget(required(u"代理类型"_s));
    type_ = new QComboBox(body());
    type_->setFixedHeight(36);
    // QComboBox::activated fires only on a user pick. That is why _setTypes must set chosenType_
    // itself after setCurrentIndex.
    connect(type_, &QComboBox::activated, this, [this](int index) {
        chosenType_ = type_->itemText(index);
        _redraw();
    });
    column->addWidget(type_);
    // Until the dictionary answers, the box offers defaultType alone.
    _setTypes({}, defaultType);

    column->addSpacing(4);
    column->addWidget(required(u"服务器地址"_s));
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(4);
    address_ = new NormalLumoTextField(field(u"请输入服务器地址"_s, 236), body());
    LumoTextFieldParams portParams = field(u"端口"_s, 110);
    // The port field takes at most five characters of digits (positive integers or zero), with
    // 65535 passed as its limit. The empty builder hides the character counter.
    portParams.maxLength = 5;
    portParams.counterBuilder = [](int, int) { return QString(); };
    port_ = new NumericLumoTextField(portParams, {NumericType::positiveInteger, NumericType::zero}, 65535,
                                     body());
    addressRow->addWidget(address_);
    addressRow->addWidget(port_);
    addressRow->addStretch(1);
    column->addLayout(addressRow);
    auto* examples = new QHBoxLayout;
    auto* addressExample =
        lumo_theme::plainLabel(u"例如：192.168.1.1"_s, body(), 12, false, lumo_palette::secondaryText);
    addressExample->setFixedWidth(240);
    examples->addWidget(addressExample);
    examples->addWidget(
        lumo_theme::plainLabel(u"例如：8000"_s, body(), 12, false, lumo_palette::secondaryText));
    examples->addStretch(1);
    column->addLayout(examples);

    column->addSpacing(4);
    column->addWidget(required(u"代理账号密码"_s));
    account_ = new NormalLumoTextField(field(u"请输入账号"_s, std::nullopt), body());
    column->addWidget(account_);
    password_ = new PasswordLumoTextField(field(u"请输入密码"_s, std::nullopt), false, body());
    column->addWidget(password_);
    column->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(16);
    footer->addStretch(1);
    cancel_ = footerButton(u"取消"_s, ButtonType::normal, body());
    cancel_->setOnTap([this] { _cancel(); });
    confirm_ = footerButton(u"确认"_s, ButtonType::primary, body());
    confirm_->setOnTapAsync([this] { return _confirm(); });
    footer->addWidget(cancel_);
    footer->addWidget(confirm_);
    footer->addStretch(1);
    column->addLayout(footer);
    _redraw();
    // Loading the types is queued on the event loop, so the constructor finishes before the
    // request starts.
    QTimer::singleShot(0, this, [this] { spawn(this, _loadTypes()); });
}

QCoro::Task<> SingleAddAgentServicesDialog::show() {
    auto shown =
        LumoDialog::show([] { return static_cast<QWidget*>(new SingleAddAgentServicesDialog); }, tag);
    co_await std::move(shown);
}

QStringList SingleAddAgentServicesDialog::typeOptions() const {
    QStringList options;
    for (int i = 0; i < type_->count(); ++i) options << type_->itemText(i);
    return options;
}

void SingleAddAgentServicesDialog::_setTypes(QStringList options, const QString& chosen) {
    // The box shows what goes out: the chosen type is always one of its entries.
    if (!options.contains(chosen)) options.prepend(chosen);
    type_->clear();
    type_->addItems(options);
    chosenType_ = chosen;
    // After the prepend, chosen is always in options, so this index is never -1.
    type_->setCurrentIndex(int(options.indexOf(chosen)));
}

QCoro::Task<> SingleAddAgentServicesDialog::_loadTypes() {
    QPointer<SingleAddAgentServicesDialog> self(this);
    auto asking = device_module::getAgentServicesTypeDict();
    const ApiResponse<BaseResponse> answer = co_await std::move(asking);
    // typesLoaded_ is set once the dialog is still alive, whether or not the request succeeded.
    if (!self) co_return;
    typesLoaded_ = true;
    // envelope is null when the request did not complete or brought no data.
    const BaseResponse* envelope = answer.isCompleted() && answer.data ? &*answer.data : nullptr;
    if (answer.succeeded() && envelope->data && envelope->data->is_array()) {
        // An entry without a type offers nothing to choose; a first one without it leaves "socks5".
        QStringList options;
        for (const Json& entry : *envelope->data) {
            const QString type = record_table::textOf(entry, u"dictValue"_s);
            if (!type.isEmpty()) options << type;
        }
        // The default choice is the first entry's type, whether or not it is empty. Example: types
        // [A, "", B] give options [A, B] with A chosen. Types ["", A] give [defaultType, A] with
        // defaultType chosen, because _setTypes prepends it.
        const QString first = envelope->data->empty()
                                  ? QString()
                                  : record_table::textOf(envelope->data->front(), u"dictValue"_s);
        _setTypes(options, first.isEmpty() ? defaultType : first);
        co_return;
    }
    // Any failure falls back to defaultType alone and shows a failure toast. The server's trimmed
    // message is appended when there is one.
    _setTypes({}, defaultType);
    QString text = u"查询代理类型字典失败，"_s;
    if (envelope && envelope->msg && !envelope->msg->isEmpty()) text += u"："_s + envelope->msg->trimmed();
    LumoDialog::showToast(text, false);
}

// Confirm needs all four text fields filled; the type box always holds a value.
void SingleAddAgentServicesDialog::_redraw() {
    confirm_->setEnabled(!address_->text().isEmpty() && !port_->text().isEmpty() &&
                         !account_->text().isEmpty() && !password_->text().isEmpty());
}

ProxyEntry SingleAddAgentServicesDialog::formEntry() const {
    ProxyEntry entry;
    entry.proxyAddress = address_->text();
    // The port is parsed with toLongLong. Empty text would give 0, but confirm stays disabled in
    // that case.
    entry.proxyPort = port_->text().toLongLong();
    entry.proxyAccount = account_->text();
    entry.proxyPassword = password_->text();
    entry.protocol = chosenType_;
    return entry;
}

// Merges the form's usable result into pending_ with appended. Pressing confirm again after a
// failed save therefore does not duplicate the proxy.
QCoro::Task<> SingleAddAgentServicesDialog::_checkAndAdd() {
    QPointer<SingleAddAgentServicesDialog> self(this);
    auto checking = agent_adding::check({formEntry()}, agent_adding::checkingText);
    const std::optional<QList<Json>> usable = co_await std::move(checking);
    if (!self || !usable) co_return;
    pending_ = agent_adding::appended(pending_, *usable);
}

// Checks the form first, then checks every pending proxy a second time without a loading text.
// pending_ is saved only if that second check answered. A closed dialog or any missing answer
// stops here without dismissing, and pending_ is kept.
QCoro::Task<> SingleAddAgentServicesDialog::_confirm() {
    QPointer<SingleAddAgentServicesDialog> self(this);
    auto adding = _checkAndAdd();
    co_await std::move(adding);
    if (!self || pending_.isEmpty()) co_return;
    QList<ProxyEntry> recheck;
    for (const Json& entry : pending_) {
        ProxyEntry proxy;
        proxy.proxyAddress = record_table::textOf(entry, u"proxyAddress"_s);
        // The port is copied only when it is a JSON integer; anything else sends 0.
        proxy.proxyPort =
            entry.value("proxyPort", Json()).is_number_integer() ? entry["proxyPort"].get<qint64>() : 0;
        proxy.proxyAccount = record_table::textOf(entry, u"proxyAccount"_s);
        proxy.proxyPassword = record_table::textOf(entry, u"proxyPassword"_s);
        proxy.protocol = record_table::textOf(entry, u"protocol"_s);
        recheck << proxy;
    }
    auto checking = agent_adding::check(recheck, QString());
    const std::optional<QList<Json>> usable = co_await std::move(checking);
    if (!self || !usable) co_return;
    auto saving = agent_adding::save(pending_);
    const bool saved = co_await std::move(saving);
    if (!self || !saved) co_return;
    // pending_ is emptied before dismissing, so nothing carries over if this dialog object is
    // shown again.
    pending_.clear();
    LumoDialog::dismiss(tag);
}

void SingleAddAgentServicesDialog::_cancel() {
    LumoDialog::dismiss(tag);
}
