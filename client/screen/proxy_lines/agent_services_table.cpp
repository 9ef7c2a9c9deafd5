/*
 * Turns proxy-line rows into table cells and builds the panel that shows them. cellOf chooses each
 * cell's text, and a colour for the status column. The panel stacks a title line over a
 * RecordTableView whose model reads the columns from AgentServicesDataSource and the cells from
 * cellOf. Its controller starts at the first page size, 10. showFirstPage is the call that brings
 * the table to row 0 and loads its data.
 */
#include "screen/proxy_lines/agent_services_table.h"

#include "commons/widgets/lumo_theme.h"
#include "provider/device_agent_notifier.h"
#include "screen/proxy_lines/agent_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace agent_services_table {

// Three cases by column key: status becomes a coloured word, cloudNum is counted from the raw JSON
// row, and any other key is the row's text for that key.
RecordCell cellOf(const ProxyLineRow& line, const TableColumnConfig& column, const Json& row) {
    const QString& key = column.key;
    if (key == u"proxyStatus") {
        // Unlike the manager's list, a status not yet known counts as faulty here.
        if (line.working()) return {u"正常"_s, agent_palette::statusWorking};
        return {u"异常"_s, agent_palette::statusFaulty};
    }
    if (key == u"cloudNum") return {QString::number(AgentServicesDataSource::_getBoundCloudCount(row))};
    return {record_table::textAt(line, key)};
}

}  // namespace agent_services_table

AgentServicesTablePanel::AgentServicesTablePanel(AgentServicesDataSource* source, QWidget* titleEnd,
                                                 QWidget* parent)
    : QWidget(parent), source_(source) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* title = new QHBoxLayout;
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(8);
    auto* bar = new QWidget(this);
    bar->setFixedSize(4, 16);
    bar->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(agent_palette::link.name()));
    title->addWidget(bar);
    title->addWidget(lumo_theme::plainLabel(u"代理IP列表"_s, this, 16, true));
    title->addStretch(1);
    if (titleEnd) title->addWidget(titleEnd);
    column->addLayout(title);

    // The initial page size is pageSizes.first(), which is 10. The view later offers the whole
    // list from 10 to 200.
    auto* controller = new RecordTableController(source, agent_services_table::pageSizes.first(), this);
    auto* model = new RecordTableModel(controller, AgentServicesDataSource::columns(),
                                       record_table::recordCells<ProxyLineRow>(&agent_services_table::cellOf),
                                       true, this);
    view_ = new RecordTableView(model, {.pageSizes = agent_services_table::pageSizes}, this);
    column->addWidget(view_, 1);
}

// With 10 rows per page, a firstRowIndex of 20 means the third page, so the table moves back to
// row 0. Already at 0, the table is reloaded instead.
void AgentServicesTablePanel::showFirstPage() {
    // A new table stands on its first page already; a reload is all it takes.
    if (controller()->firstRowIndex() != 0) {
        controller()->moveToRow(0);
    } else {
        controller()->reload();
    }
}
