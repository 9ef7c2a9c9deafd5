#pragma once

#include "commons/widgets/record_table.h"
#include "commons/widgets/table_records.h"
#include "screen/proxy_lines/proxy_line_row.h"

#include <QWidget>

class AgentServicesDataSource;

namespace agent_services_table {

inline const QList<int> pageSizes{10, 20, 50, 100, 200};

RecordCell cellOf(const ProxyLineRow& line, const TableColumnConfig& column, const Json& row);

}  // namespace agent_services_table

// "代理IP列表" beside the picker of a binding dialog: its title line (with the dialog's widget at the
// end, when it gives one), the ticked table of proxy lines, its pager and the scroll buttons. It loads
// nothing until the dialog shows its first page.
class AgentServicesTablePanel : public QWidget {
    Q_OBJECT
  public:
    AgentServicesTablePanel(AgentServicesDataSource* source, QWidget* titleEnd = nullptr,
                            QWidget* parent = nullptr);

    AgentServicesDataSource* source() const { return source_; }
    RecordTableView* view() const { return view_; }
    RecordTableController* controller() const { return view_->controller(); }

    void showFirstPage();

  private:
    AgentServicesDataSource* source_;
    RecordTableView* view_ = nullptr;
};
